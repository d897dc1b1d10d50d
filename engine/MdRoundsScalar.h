// The words of one message for MdRounds.h: what the single-stream engines of the MD
// family run. Included inside an engine's anonymous namespace, after <bit>, <cstdint>,
// ByteOrder.h and SecureZero.h; no include guard, for the same reason as MdRounds.h.

#define ORVANTA_ROUND_FN [[gnu::always_inline]] inline

using TRoundWord = std::uint32_t;

template <int S>
ORVANTA_ROUND_FN TRoundWord Rotl(TRoundWord X) { return std::rotl(X, S); }
ORVANTA_ROUND_FN TRoundWord Constant(std::uint32_t K) { return K; }
ORVANTA_ROUND_FN TRoundWord Choose(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Z ^ (X & (Y ^ Z)); }
// The two terms share no bits, so their sum is their union; as a sum, the part that
// does not depend on X is ready before X is, which shortens the chain through each step.
ORVANTA_ROUND_FN TRoundWord Pick(TRoundWord X, TRoundWord Y, TRoundWord Z) { return (X & Z) + (Y & ~Z); }
// Where Y and Z agree they decide, elsewhere X does. The two terms share no bits, so
// the sum is their union, and only the second waits for X.
ORVANTA_ROUND_FN TRoundWord Majority(TRoundWord X, TRoundWord Y, TRoundWord Z) { return (Y & Z) + (X & (Y ^ Z)); }
ORVANTA_ROUND_FN TRoundWord Parity(TRoundWord X, TRoundWord Y, TRoundWord Z) { return X ^ Y ^ Z; }
ORVANTA_ROUND_FN TRoundWord XorOrNot(TRoundWord X, TRoundWord Y, TRoundWord Z) { return X ^ (Y | ~Z); }

#include "MdRounds.h"

#undef ORVANTA_ROUND_FN

// One block of the engine whose steps are Rounds: its little-endian words, then the
// steps. Wipe: whether the words are wiped afterwards; where they are not, they are
// read straight from Block, which the framing wipes.
template <void (*Rounds)(TRoundWord*, const TRoundWord*), bool Wipe>
[[gnu::always_inline]] inline void RoundsOfBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t X[16];
    for (int K = 0; K < 16; ++K)
        X[K] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Block + 4 * K);
    Rounds(State, X);
    if constexpr (Wipe)
        SecureZeroObject(X);
}
