#pragma once

// SHA-1, SHA-256 and SHA-384/512 lane kernels for x86-64 (see engine/lanes/LaneKernel.h
// for what a kernel does). Built on x86-64 only (ORVANTA_ENGINE_SHANI), each function
// compiled for its own instruction set: call an AVX-512 kernel only when CpuFeatures()
// has Avx512Bw, an AVX2 kernel only when it has Avx2.

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// 16 lanes of 32-bit words (AVX-512), 8 lanes (AVX2).
void Sha1LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Sha1LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Sha256LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Sha256LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
// The SHA-512 block function, which SHA-384 shares: 8 lanes of 64-bit words (AVX-512),
// 4 lanes (AVX2).
void Sha512LanesAvx512(std::uint64_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;
void Sha512LanesAvx2(std::uint64_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;

inline constexpr std::size_t kSha32LanesAvx512 = 16, kSha32LanesAvx2 = 8, kSha64LanesAvx512 = 8, kSha64LanesAvx2 = 4;

} // namespace orvanta::x86
