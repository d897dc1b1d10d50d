#pragma once

// Built on arm64 Linux only (ORVANTA_ENGINE_ARMV8); elsewhere this function does not
// exist, so no dispatch can reach it by mistake.

#include <cstddef>
#include <cstdint>

namespace orvanta::arm {

// Four inputs side by side in Advanced SIMD registers (every arm64 processor has them),
// with the signature of blake3::TManyFunction.
void Blake3ManyNeon(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept;

} // namespace orvanta::arm
