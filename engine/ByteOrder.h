#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvanta {

// Message-word loads and rotations for the block functions. memcpy plus a byte swap
// compiles to a single load (and bswap/movbe) on x86-64 and never reads unaligned.

inline std::uint32_t LoadLE32(const std::uint8_t* P) noexcept
{
    std::uint32_t V;
    std::memcpy(&V, P, sizeof V);
    if constexpr (std::endian::native == std::endian::big)
        V = __builtin_bswap32(V);
    return V;
}

inline std::uint32_t LoadBE32(const std::uint8_t* P) noexcept
{
    std::uint32_t V;
    std::memcpy(&V, P, sizeof V);
    if constexpr (std::endian::native == std::endian::little)
        V = __builtin_bswap32(V);
    return V;
}

inline std::uint64_t LoadLE64(const std::uint8_t* P) noexcept
{
    std::uint64_t V;
    std::memcpy(&V, P, sizeof V);
    if constexpr (std::endian::native == std::endian::big)
        V = __builtin_bswap64(V);
    return V;
}

inline std::uint64_t LoadBE64(const std::uint8_t* P) noexcept
{
    std::uint64_t V;
    std::memcpy(&V, P, sizeof V);
    if constexpr (std::endian::native == std::endian::little)
        V = __builtin_bswap64(V);
    return V;
}

template <int N>
inline std::uint32_t Rol(std::uint32_t X) noexcept
{
    return std::rotl(X, N);
}

template <int N>
inline std::uint64_t Ror64(std::uint64_t X) noexcept
{
    return std::rotr(X, N);
}

} // namespace orvanta
