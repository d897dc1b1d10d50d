#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvanta {

// The loop behind a framing's CompressBlocks: each whole block of Input passes through
// Block, is compressed there, and Block is zeroed again, exactly as one Compress per
// block would do. BlockFunction is inlined where the caller allows it.
template <std::size_t BlockSize, class TWord, class TBlockFunction>
[[gnu::always_inline]] inline void CompressThroughBlock(TWord* State, std::uint8_t* Block,
    const std::uint8_t* Input, std::size_t Count, TBlockFunction BlockFunction) noexcept
{
    for (; Count > 0; --Count, Input += BlockSize) {
        std::memcpy(Block, Input, BlockSize);
        BlockFunction(State, Block);
        std::memset(Block, 0, BlockSize);
    }
}

// One code path of an engine: its block function and its run-of-blocks function.
template <class TWord>
struct TBlockPath {
    void (*Block)(TWord* State, const std::uint8_t* Block) noexcept;
    void (*Blocks)(TWord* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
};

// The portable path of an engine: its plain C++ block function, and runs of blocks
// through Block with that function inlined into the loop.
template <std::size_t BlockSize, class TWord, void (*BlockFunction)(TWord*, const std::uint8_t*) noexcept>
constexpr TBlockPath<TWord> PortablePath() noexcept
{
    return {BlockFunction, [](TWord* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept {
                CompressThroughBlock<BlockSize>(State, Block, Input, Count, BlockFunction);
            }};
}

} // namespace orvanta
