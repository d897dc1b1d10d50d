#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "../platform/SecureZero.h"

namespace orvanta {

// The loop behind a framing's CompressBlocks: each whole block of Input passes through
// Block, is compressed there, and Block is zeroed again, exactly as one Compress per
// block would do. BlockFunction is inlined where the caller allows it. The chaining
// value is kept in a local copy for the run: Block may alias State as far as the
// compiler knows, so each block's stores to Block would otherwise send the state
// through memory, on the steps' dependency chain.
template <std::size_t BlockSize, std::size_t StateWords, class TWord, class TBlockFunction>
[[gnu::always_inline]] inline void CompressThroughBlock(TWord* State, std::uint8_t* Block,
    const std::uint8_t* Input, std::size_t Count, TBlockFunction BlockFunction) noexcept
{
    TWord Chain[StateWords];
    std::memcpy(Chain, State, sizeof Chain);
    for (; Count > 0; --Count, Input += BlockSize) {
        std::memcpy(Block, Input, BlockSize);
        BlockFunction(Chain, Block);
        std::memset(Block, 0, BlockSize);
    }
    std::memcpy(State, Chain, sizeof Chain);
    SecureZeroObject(Chain);
}

// One code path of an engine: its block function, its run-of-blocks function, and the
// name it reports (--self-test, bug reports), so that no caller needs to know which
// hardware paths exist on which architecture.
template <class TWord>
struct TBlockPath {
    void (*Block)(TWord* State, const std::uint8_t* Block) noexcept;
    void (*Blocks)(TWord* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
    const char* Name;
};

// The portable path of an engine with framing Traits: its plain C++ block function, and
// runs of blocks through Block with that function inlined into the loop.
template <class Traits, void (*BlockFunction)(typename Traits::TWord*, const std::uint8_t*) noexcept>
constexpr TBlockPath<typename Traits::TWord> PortablePath() noexcept
{
    using TWord = typename Traits::TWord;
    return {BlockFunction, [](TWord* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept {
                CompressThroughBlock<Traits::kBlockSize, Traits::kStateWords>(State, Block, Input, Count, BlockFunction);
            },
        "portable"};
}

// The paths an engine can run here, best first and the portable one last: the engine
// runs the first; tests run every other one against the last. Capacity is the most
// paths any build of the engine has.
template <class TWord, std::size_t Capacity>
class TBlockPathList {
public:
    constexpr void Add(const TBlockPath<TWord>& Path) noexcept { Paths.at(Count++) = Path; }
    std::span<const TBlockPath<TWord>> View() const noexcept { return {Paths.data(), Count}; }

private:
    std::array<TBlockPath<TWord>, Capacity> Paths{};
    std::size_t Count = 0;
};

} // namespace orvanta
