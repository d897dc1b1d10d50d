#include "Hashblake2.h"

#include "ByteOrder.h"

#include <bit>
#include <cstring>
#include <utility>

namespace orvanta {

namespace {

// The message word permutations, one per round; BLAKE2b's rounds 10 and 11 take the
// first two rows again.
constexpr std::uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// The mixing function G with the rotation distances of the word size: 32, 24, 16, 63
// for BLAKE2b, 16, 12, 8, 7 for BLAKE2s.
template <class TWord, int R1, int R2, int R3, int R4>
[[gnu::always_inline]] inline void G(TWord& A, TWord& B, TWord& C, TWord& D, TWord X, TWord Y) noexcept
{
    // A + X first: A is ready before B, so one addition, not two, waits for B.
    A = A + X + B;
    D = std::rotr(D ^ A, R1);
    C = C + D;
    B = std::rotr(B ^ C, R2);
    A = A + Y + B;
    D = std::rotr(D ^ A, R3);
    C = C + D;
    B = std::rotr(B ^ C, R4);
}

// One round: the four columns, then the four diagonals, the message words taken in
// round R's order. R is a constant, so every word's place is known at compile time.
template <class TWord, std::size_t R, int R1, int R2, int R3, int R4>
[[gnu::always_inline]] inline void Round(TWord* V, const std::uint8_t* Block) noexcept
{
    constexpr const std::uint8_t* S = kSigma[R % 10];
    constexpr auto Mix = G<TWord, R1, R2, R3, R4>;
    const auto M = [Block](std::size_t I) {
        return LoadWord<TWord, TByteOrder::LittleEndian>(Block + I * sizeof(TWord));
    };
    Mix(V[0], V[4], V[8], V[12], M(S[0]), M(S[1]));
    Mix(V[1], V[5], V[9], V[13], M(S[2]), M(S[3]));
    Mix(V[2], V[6], V[10], V[14], M(S[4]), M(S[5]));
    Mix(V[3], V[7], V[11], V[15], M(S[6]), M(S[7]));
    Mix(V[0], V[5], V[10], V[15], M(S[8]), M(S[9]));
    Mix(V[1], V[6], V[11], V[12], M(S[10]), M(S[11]));
    Mix(V[2], V[7], V[8], V[13], M(S[12]), M(S[13]));
    Mix(V[3], V[4], V[9], V[14], M(S[14]), M(S[15]));
}

template <class TWord, int R1, int R2, int R3, int R4, std::size_t... R>
[[gnu::always_inline]] inline void Rounds(TWord* V, const std::uint8_t* Block, std::index_sequence<R...>) noexcept
{
    (Round<TWord, R, R1, R2, R3, R4>(V, Block), ...);
}

// Count blocks from Input, each one counted into T and compressed, the last one flagged
// when Last. The chaining value is kept in locals for the run and the message words are
// read from Input where they are used: nothing but the working state needs registers.
template <class TWord, std::size_t Rounds, int R1, int R2, int R3, int R4>
[[gnu::always_inline]] inline void Blocks(TWord* State, TWord* T, const std::uint8_t* Input, std::size_t Count,
    std::size_t BlockBytes, bool Last, const std::array<TWord, 8>& Iv) noexcept
{
    TWord H[8];
    std::memcpy(H, State, sizeof H);
    TWord T0 = T[0], T1 = T[1];
    TWord V[16];
    for (std::size_t Block = 0; Block < Count; ++Block, Input += 16 * sizeof(TWord)) {
        // The counter wraps at its full width: 2^128 bytes in BLAKE2b, 2^64 in BLAKE2s.
        T0 += static_cast<TWord>(BlockBytes);
        if (T0 < BlockBytes)
            ++T1;
        for (int I = 0; I < 8; ++I) {
            V[I] = H[I];
            V[I + 8] = Iv[static_cast<std::size_t>(I)];
        }
        V[12] ^= T0;
        V[13] ^= T1;
        if (Last && Block + 1 == Count)
            V[14] = ~V[14];
        // Unrolled whole: in a loop, each word's place in the block is a load from kSigma
        // first.
        orvanta::Rounds<TWord, R1, R2, R3, R4>(V, Input, std::make_index_sequence<Rounds>{});
        for (int I = 0; I < 8; ++I)
            H[I] ^= V[I] ^ V[I + 8];
    }
    std::memcpy(State, H, sizeof H);
    T[0] = T0;
    T[1] = T1;
    // The working state holds the message in another form, wherever it was spilled.
    SecureZeroObject(V);
    SecureZeroObject(H);
}

template <class TWord, std::size_t Rounds, int R1, int R2, int R3, int R4, const std::array<TWord, 8>& Iv>
void PortableBlocks(TWord* State, TWord* T, const std::uint8_t* Input, std::size_t Count, std::size_t BlockBytes,
    bool Last) noexcept
{
    Blocks<TWord, Rounds, R1, R2, R3, R4>(State, T, Input, Count, BlockBytes, Last, Iv);
}

} // namespace

// BLAKE2b has the portable path only. One message offers a vector only the four G
// functions of a step, side by side, and those wait on each other's results step after
// step: the rounds are a chain of 12 x 2 x 12 dependent operations whatever the
// registers. Tried here (AMD EPYC, Zen 5 at about 4.5 GHz, g++ 12 -O3): the state's rows
// in YMM registers, turned so that the turn stays off that chain, the message gathered
// per half round, gave 830 MB/s on AVX2 and 900 MB/s on AVX-512VL (rotations in one
// instruction, the message permuted out of two ZMM registers), where this code gives
// 1,670 MB/s: the processor takes 2 cycles for a vector addition, xor or rotation and 4
// for a permute, 1 for their scalar forms. Neither this code built for BMI2 (RORX) nor
// rounds written in assembly with one state word on the stack instead of the compiler's
// thirty spills a round were faster: 29 cycles a round against the chain's 24, about
// what six ALUs shared by the round's 112 operations allow.
const TBlake2Path<std::uint64_t>& TBlake2bTraits::Path() noexcept
{
    static const TBlake2Path<std::uint64_t> kPath = Paths().front();
    return kPath;
}

std::span<const TBlake2Path<std::uint64_t>> TBlake2bTraits::Paths() noexcept
{
    static const TBlake2Path<std::uint64_t> kPaths[] = {
        {PortableBlocks<std::uint64_t, 12, 32, 24, 16, 63, TBlake2bTraits::kIv>, "portable"}};
    return kPaths;
}

// BLAKE2s: the portable path only, for the same reasons. Its rows in XMM registers in the
// same way (SSE4.1, rotations by 16 and 8 as byte shuffles) gave 450 MB/s here, where this
// code gives 1,000 MB/s.
const TBlake2Path<std::uint32_t>& TBlake2sTraits::Path() noexcept
{
    static const TBlake2Path<std::uint32_t> kPath = Paths().front();
    return kPath;
}

std::span<const TBlake2Path<std::uint32_t>> TBlake2sTraits::Paths() noexcept
{
    static const TBlake2Path<std::uint32_t> kPaths[] = {
        {PortableBlocks<std::uint32_t, 10, 16, 12, 8, 7, TBlake2sTraits::kIv>, "portable"}};
    return kPaths;
}

} // namespace orvanta
