#pragma once

// Built on x86-64 Linux only (ORVANTA_ENGINE_ASM); elsewhere this function does not
// exist, so no dispatch can reach it by mistake.

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// SHA-3's absorbing in hand-written x86-64 (Sha3Bmi.S): Count blocks of RateWords
// little-endian words from Input, each XORed into the first lanes and Keccak-f[1600] run
// after it, with RORX for the rotations and ANDN for chi. Call it only when
// CpuFeatures() has both Bmi1 and Bmi2.
void Sha3AbsorbBmi(std::array<std::uint64_t, 25>& Lanes, const std::uint8_t* Input, std::size_t Count,
    std::size_t RateWords) noexcept;

} // namespace orvanta::x86
