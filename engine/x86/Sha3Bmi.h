#pragma once

// Built on x86-64 Linux only (ORVANTA_ENGINE_ASM); elsewhere this function does not
// exist, so no dispatch can reach it by mistake.

#include <array>
#include <cstdint>

namespace orvanta::x86 {

// Keccak-f[1600] in hand-written x86-64 (Sha3Bmi.S): RORX for the rotations, ANDN for
// chi. Call it only when CpuFeatures() has both Bmi1 and Bmi2.
void KeccakF1600Bmi(std::array<std::uint64_t, 25>& Lanes) noexcept;

} // namespace orvanta::x86
