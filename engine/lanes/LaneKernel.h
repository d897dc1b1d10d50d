#pragma once

// Many independent messages compressed side by side, one per lane of a vector register.
// One message's blocks depend on each other, so a single stream can never fill a wide
// register; sixteen messages can, each lane running the same rounds on its own message.
//
// A lane kernel knows only rounds: which message sits in which lane, padding and
// finishing belong to the lane scheduler, so every kernel is tested against the
// single-stream engine lane by lane through the same scheduler.

#include <cstddef>
#include <cstdint>

namespace orvanta {

// Compresses Count whole blocks in every lane.
//   State  word-major chaining values: State[Word * Lanes + Lane] is word Word of lane
//          Lane, in the form the single-stream engine holds it (TBlockHash's State), so
//          a message moves between a lane and a single-stream engine at a block edge by
//          copying its kStateWords words.
//   Input  Input[Lane] points at Count contiguous blocks of that lane's message. Every
//          lane advances by Count blocks; a lane with nothing to do points at any
//          readable blocks and the scheduler ignores its state afterwards.
// The kernel keeps no message bytes once it returns: a schedule held in memory is wiped
// at the end of the call.
template <class TWord>
using TLaneBlocks = void (*)(TWord* State, const std::uint8_t* const* Input, std::size_t Count) noexcept;

// One lane path of an algorithm: the kernel, how many lanes it runs, and the name it
// reports ("AVX-512, 16 lanes"), chosen once like the single-stream paths.
template <class TWord>
struct TLanePath {
    TLaneBlocks<TWord> Blocks;
    std::size_t Lanes;
    const char* Name;
};

} // namespace orvanta
