#include "Sha512Avx512.h"

// In Sha512Avx512.S.
extern "C" void orvanta_sha512_blocks_avx512(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

namespace orvanta::x86 {

void Sha512BlockAvx512(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    // The run routine copies its input through a block buffer and zeroes it after; the
    // caller's Block is read-only here, so a scratch copy plays that part.
    alignas(16) std::uint8_t Scratch[128];
    orvanta_sha512_blocks_avx512(State, Scratch, Block, 1);
}

void Sha512BlocksAvx512(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    orvanta_sha512_blocks_avx512(State, Block, Input, Count);
}

} // namespace orvanta::x86
