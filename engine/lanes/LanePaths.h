#pragma once

// Which lane path each algorithm runs, chosen once like the single-stream paths: the
// widest vector kernel the processor offers (AVX-512, else AVX2), else the portable
// lanes. ORVANTA_CPU=avx2 and =portable reach the narrower ones on any machine.
//
// The lane algorithms: MD4, MD5, SHA-1, SHA-256, SHA-384/512 (one path, one block
// function), RIPEMD-128 and RIPEMD-160. Tiger stays single-stream: its table lookups
// do not spread over vector lanes, so it has no lane path, and asking for one does
// not compile.

#include "../BlockRun.h"
#include "../Hashmd4.h"
#include "../Hashmd5.h"
#include "../Hashripemd128.h"
#include "../Hashripemd160.h"
#include "../Hashsha1.h"
#include "../Hashsha256.h"
#include "../Hashsha512.h"
#include "../../platform/SecureZero.h"
#include "LaneKernel.h"

#include <cstddef>
#include <cstdint>

namespace orvanta {

// The lane path of the algorithm with framing Traits.
template <class Traits>
const TLanePath<typename Traits::TWord>& LanePathFor() noexcept;

template <>
const TLanePath<std::uint32_t>& LanePathFor<TMd4Framing>() noexcept;
template <>
const TLanePath<std::uint32_t>& LanePathFor<TMd5Framing>() noexcept;
template <>
const TLanePath<std::uint32_t>& LanePathFor<TSha1Framing>() noexcept;
template <>
const TLanePath<std::uint32_t>& LanePathFor<TSha256Framing>() noexcept;
template <>
const TLanePath<std::uint64_t>& LanePathFor<TSha512Framing>() noexcept;
template <>
const TLanePath<std::uint32_t>& LanePathFor<TRipemd128Framing>() noexcept;
template <>
const TLanePath<std::uint32_t>& LanePathFor<TRipemd160Framing>() noexcept;

// How many lanes the portable path runs. It takes them one after another, so more
// lanes would only hold more messages open, not go faster.
inline constexpr std::size_t kPortableLanes = 4;

// The portable lanes: each lane in turn through the engine's own run of blocks (its
// chosen single-stream path), its chaining value gathered from and scattered back to
// the word-major state. The reference every vector kernel is tested against, and what
// processors without a vector kernel run.
template <class Traits>
void PortableLaneBlocks(typename Traits::TWord* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    using TWord = typename Traits::TWord;
    TWord Chain[Traits::kStateWords];
    std::uint8_t Block[Traits::kBlockSize];
    const TBlockPath<TWord>& Path = Traits::Path();
    for (std::size_t Lane = 0; Lane < kPortableLanes; ++Lane) {
        for (std::size_t Word = 0; Word < Traits::kStateWords; ++Word)
            Chain[Word] = State[Word * kPortableLanes + Lane];
        Path.Blocks(Chain, Block, Input[Lane], Count);
        for (std::size_t Word = 0; Word < Traits::kStateWords; ++Word)
            State[Word * kPortableLanes + Lane] = Chain[Word];
    }
    SecureZeroObject(Chain);
    SecureZeroObject(Block);
}

template <class Traits>
constexpr TLanePath<typename Traits::TWord> PortableLanePath() noexcept
{
    return {PortableLaneBlocks<Traits>, kPortableLanes, "portable, 4 lanes"};
}

} // namespace orvanta
