#pragma once

// Built on x86-64 only (ORVANTA_ENGINE_X86); elsewhere these functions do not exist, so
// no dispatch can reach them by mistake. Both have the signature of blake3::TManyFunction.

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// Eight inputs side by side in YMM registers; only when CpuFeatures().Avx2.
void Blake3ManyAvx2(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept;

// Thirty-two inputs side by side in ZMM registers, two groups of sixteen interleaved;
// sixteen or fewer in one group, fewer than nine through the AVX2 ones; only when
// CpuFeatures().Avx512Vl.
void Blake3ManyAvx512(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks,
    const std::uint32_t* Key, std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags,
    std::uint8_t FlagsStart, std::uint8_t FlagsEnd, std::uint8_t* Out) noexcept;

} // namespace orvanta::x86
