#include "Hashblake2.h"

#include "ByteOrder.h"

#include <bit>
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
    A = A + B + X;
    D = std::rotr(D ^ A, R1);
    C = C + D;
    B = std::rotr(B ^ C, R2);
    A = A + B + Y;
    D = std::rotr(D ^ A, R3);
    C = C + D;
    B = std::rotr(B ^ C, R4);
}

// One round: the four columns, then the four diagonals, the message words taken in
// round R's order. R is a constant, so every word's place is known at compile time.
template <class TWord, std::size_t R, int R1, int R2, int R3, int R4>
[[gnu::always_inline]] inline void Round(TWord* V, const TWord* M) noexcept
{
    constexpr const std::uint8_t* S = kSigma[R % 10];
    constexpr auto Mix = G<TWord, R1, R2, R3, R4>;
    Mix(V[0], V[4], V[8], V[12], M[S[0]], M[S[1]]);
    Mix(V[1], V[5], V[9], V[13], M[S[2]], M[S[3]]);
    Mix(V[2], V[6], V[10], V[14], M[S[4]], M[S[5]]);
    Mix(V[3], V[7], V[11], V[15], M[S[6]], M[S[7]]);
    Mix(V[0], V[5], V[10], V[15], M[S[8]], M[S[9]]);
    Mix(V[1], V[6], V[11], V[12], M[S[10]], M[S[11]]);
    Mix(V[2], V[7], V[8], V[13], M[S[12]], M[S[13]]);
    Mix(V[3], V[4], V[9], V[14], M[S[14]], M[S[15]]);
}

template <class TWord, int R1, int R2, int R3, int R4, std::size_t... R>
[[gnu::always_inline]] inline void Rounds(TWord* V, const TWord* M, std::index_sequence<R...>) noexcept
{
    (Round<TWord, R, R1, R2, R3, R4>(V, M), ...);
}

template <class TWord, std::size_t Rounds, int R1, int R2, int R3, int R4>
void Compress(TWord* H, const std::uint8_t* Block, const TWord* T, bool Last, const std::array<TWord, 8>& Iv) noexcept
{
    TWord M[16];
    for (int I = 0; I < 16; ++I)
        M[I] = LoadWord<TWord, TByteOrder::LittleEndian>(Block + I * sizeof(TWord));
    TWord V[16];
    for (int I = 0; I < 8; ++I) {
        V[I] = H[I];
        V[I + 8] = Iv[static_cast<std::size_t>(I)];
    }
    V[12] ^= T[0];
    V[13] ^= T[1];
    if (Last)
        V[14] = ~V[14];
    // Unrolled whole: in a loop, each word's place in M is a load from kSigma first.
    orvanta::Rounds<TWord, R1, R2, R3, R4>(V, M, std::make_index_sequence<Rounds>{});
    for (int I = 0; I < 8; ++I)
        H[I] ^= V[I] ^ V[I + 8];
    // Both hold the message block in another form.
    SecureZeroObject(M);
    SecureZeroObject(V);
}

} // namespace

// BLAKE2b has no vector path: one message offers a vector only the four G functions of
// a step, side by side, and those wait on each other's results step after step. Tried
// here (AMD EPYC with AVX-512, g++ 12 -O3, CPU time, one compression after another):
// the rows of the state in YMM registers with the diagonals turned by permutes and the
// message gathered per round gave 500 MB/s on AVX2 and 540 MB/s on AVX-512VL (rotations
// in one instruction, the message permuted across two ZMM registers), this portable
// path unrolled 780 MB/s (460 MB/s with its rounds in a loop over the table of orders).
void TBlake2bTraits::Compress(TWord* State, const std::uint8_t* Block, const TWord* Counter, bool Last) noexcept
{
    orvanta::Compress<TWord, 12, 32, 24, 16, 63>(State, Block, Counter, Last, kIv);
}

void TBlake2sTraits::Compress(TWord* State, const std::uint8_t* Block, const TWord* Counter, bool Last) noexcept
{
    orvanta::Compress<TWord, 10, 16, 12, 8, 7>(State, Block, Counter, Last, kIv);
}

} // namespace orvanta
