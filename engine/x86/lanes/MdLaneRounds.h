// What the MD-family lane kernels share beyond the rounds: running Count blocks of
// every lane. No include guard: each kernel file includes this inside its own anonymous
// namespace, after defining what ../../MdRounds.h asks for, with TRoundWord one word in
// every lane, and
//   kLanes                       the lanes of a TRoundWord;
//   LoadState, StoreState        a word of every lane's chaining value, word-major;
//   LoadMessage(X, Input, N)     the 16 message words of block N of every lane,
//                                transposed: X[W] holds word W of every lane.

#include "../../MdRounds.h"

// Count blocks of every lane through Block: the chaining values stay in registers from
// the first block to the last, and the transposed message words are wiped before
// returning.
template <std::size_t StateWords, void (*Block)(TRoundWord*, const TRoundWord*)>
ORVANTA_ROUND_FN void RunLanes(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count)
{
    TRoundWord Chain[StateWords];
    for (std::size_t Word = 0; Word < StateWords; ++Word)
        Chain[Word] = LoadState(State + Word * kLanes);
    TRoundWord X[16];
    for (std::size_t N = 0; N < Count; ++N) {
        LoadMessage(X, Input, N);
        Block(Chain, X);
    }
    for (std::size_t Word = 0; Word < StateWords; ++Word)
        StoreState(State + Word * kLanes, Chain[Word]);
    SecureZeroObject(X);
    SecureZeroObject(Chain);
}
