#include "ShaArmv8.h"

#include "../Sha512Constants.h"

#include <arm_neon.h>
#include <cstring>

// Compiled for ARMv8.2's SHA-512 instructions function by function, so the rest of the
// program still runs on any ARMv8-A. The instructions are optional from ARMv8.2 on, so
// every processor that has them is at least that.
#define ORVANTA_ARMV8_SHA512 __attribute__((target("arch=armv8.2-a+sha3")))

namespace orvanta::arm {

namespace {

// The state in pairs of 64-bit lanes, lower lane first: AB = (a, b), CD = (c, d),
// EF = (e, f), GH = (g, h).
struct TSha512Pairs {
    uint64x2_t Ab, Cd, Ef, Gh;
};

// Two rounds with Words = (W + K of the first, W + K of the second). SHA512H gives both
// rounds' T1 (second, first), from which the new e's follow by adding (c, d); SHA512H2
// adds T2 to them for the new a's. The other words move down two places.
[[gnu::always_inline]] ORVANTA_ARMV8_SHA512 inline void Sha512TwoRounds(TSha512Pairs& S, uint64x2_t Words) noexcept
{
    // (g + second W + K, h + first W + K), (f, g), (d, e).
    const uint64x2_t HPlusWords = vaddq_u64(S.Gh, vextq_u64(Words, Words, 1));
    const uint64x2_t T1 = vsha512hq_u64(HPlusWords, vextq_u64(S.Ef, S.Gh, 1), vextq_u64(S.Cd, S.Ef, 1));
    const uint64x2_t NewEf = vaddq_u64(S.Cd, T1);
    const uint64x2_t NewAb = vsha512h2q_u64(T1, S.Cd, S.Ab);
    S.Gh = S.Ef;
    S.Ef = NewEf;
    S.Cd = S.Ab;
    S.Ab = NewAb;
}

// Forty pairs of rounds; Msg holds sixteen schedule words in eight pairs, and pair
// P % 8 is rebuilt into the words 16 further on once its words are used.
[[gnu::always_inline]] ORVANTA_ARMV8_SHA512 inline void Sha512Rounds(TSha512Pairs& S, const std::uint8_t* Block) noexcept
{
    const TSha512Pairs Saved = S;
    uint64x2_t Msg[8];
    // Big-endian words: byte-swapped within each 64-bit lane.
    for (int I = 0; I < 8; ++I)
        Msg[I] = vreinterpretq_u64_u8(vrev64q_u8(vld1q_u8(Block + 16 * I)));
#pragma GCC unroll 40
    for (int P = 0; P < 40; ++P) {
        const uint64x2_t Words = vaddq_u64(Msg[P % 8], vld1q_u64(kSha512K + 2 * P));
        if (P < 32) {
            // W[t] + sigma0(W[t+1]), then + sigma1(W[t+14]) + W[t+9], for both words.
            const uint64x2_t Partial = vsha512su0q_u64(Msg[P % 8], Msg[(P + 1) % 8]);
            Msg[P % 8] = vsha512su1q_u64(Partial, Msg[(P + 7) % 8], vextq_u64(Msg[(P + 4) % 8], Msg[(P + 5) % 8], 1));
        }
        Sha512TwoRounds(S, Words);
    }
    S.Ab = vaddq_u64(S.Ab, Saved.Ab);
    S.Cd = vaddq_u64(S.Cd, Saved.Cd);
    S.Ef = vaddq_u64(S.Ef, Saved.Ef);
    S.Gh = vaddq_u64(S.Gh, Saved.Gh);
}

[[gnu::always_inline]] ORVANTA_ARMV8_SHA512 inline TSha512Pairs LoadState(const std::uint64_t* State) noexcept
{
    return {vld1q_u64(State), vld1q_u64(State + 2), vld1q_u64(State + 4), vld1q_u64(State + 6)};
}

[[gnu::always_inline]] ORVANTA_ARMV8_SHA512 inline void StoreState(std::uint64_t* State, const TSha512Pairs& S) noexcept
{
    vst1q_u64(State, S.Ab);
    vst1q_u64(State + 2, S.Cd);
    vst1q_u64(State + 4, S.Ef);
    vst1q_u64(State + 6, S.Gh);
}

} // namespace

ORVANTA_ARMV8_SHA512 void Sha512BlocksArmv8(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    TSha512Pairs S = LoadState(State);
    for (; Count > 0; --Count, Input += 128) {
        std::memcpy(Block, Input, 128);
        Sha512Rounds(S, Block);
        std::memset(Block, 0, 128);
    }
    StoreState(State, S);
}

ORVANTA_ARMV8_SHA512 void Sha512BlockArmv8(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    TSha512Pairs S = LoadState(State);
    Sha512Rounds(S, Block);
    StoreState(State, S);
}

} // namespace orvanta::arm
