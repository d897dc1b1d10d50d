#pragma once

// Built on x86-64 Linux only (ORVANTA_ENGINE_ASM); elsewhere these functions do not
// exist, so no dispatch can reach them by mistake.

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// SHA-512 blocks in hand-scheduled x86-64 assembly: BMI2 rotates for the steps, the
// message schedule in AVX-512VL registers beside them, for two blocks at once where a
// run has two. Call them only when CpuFeatures() has both Bmi2 and Avx512Vl.
void Sha512BlockAvx512(std::uint64_t* State, const std::uint8_t* Block) noexcept;
// Count whole blocks of Input, each copied through Block and Block zeroed after each.
void Sha512BlocksAvx512(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

} // namespace orvanta::x86
