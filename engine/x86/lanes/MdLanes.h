#pragma once

// Lane kernels of the MD family (MD4, MD5, RIPEMD-128, RIPEMD-160), built on x86-64
// only (ORVANTA_ENGINE_SHANI), each to the lane kernel contract (../../lanes/LaneKernel.h).
// Call an AVX-512 kernel only when CpuFeatures().Avx512Vl is true, an AVX2 kernel only
// when CpuFeatures().Avx2 is.

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// 16 lanes of 32-bit words in the ZMM registers.
void Ripemd128LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Ripemd160LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;

// 32 lanes: two ZMM registers per word, stepped together.
void Md4LanesAvx512x2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Md5LanesAvx512x2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;

// 8 lanes in the YMM registers.
void Md4LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Md5LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Ripemd128LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Ripemd160LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;

} // namespace orvanta::x86
