#pragma once

// The SHA-1, SHA-256 and SHA-512 rounds on vectors of lanes, written once for every
// instruction set: each lane runs the steps of the single-stream engines on its own
// message, so the code below reads like those steps with vectors for words.
//
// Included by one kernel file per instruction set, which first defines ORVANTA_LANE_STEP
// as its functions' attributes (always inlined, compiled for its target). Intrinsics can
// be inlined only into functions compiled for their instruction set, so these functions
// carry that file's target; the anonymous namespace gives each file its own copy.
//
// A vector type V offers the rounds:
//   TReg, TWord, kLanes                   register, word, lanes per register
//   Load(const TWord*), Store(TWord*, R)  kLanes consecutive words
//   Broadcast(TWord)                      one word in every lane
//   Add, Xor, Xor3, Ch, Maj               lane by lane
//   Rotl<N>, Rotr<N>, Shr<N>
//   LoadBlock(R (&W)[16], Input, Offset)  word T of the block at Input[Lane] + Offset,
//                                         read big-endian, in lane Lane of W[T]

#if !defined(ORVANTA_LANE_STEP)
#error "define ORVANTA_LANE_STEP as the kernel file's function attributes first"
#endif

#include "engine/Sha256Constants.h"
#include "engine/Sha512Constants.h"
#include "platform/SecureZero.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orvanta::x86 {
namespace {

// The role a state register plays at step T. Instead of moving Words registers down
// one place per step, step T names them in their new roles: role K (0 for a) lives in
// S[(K - T) mod Words]. The steps are unrolled, so every index is a constant and S stays
// in registers.
template <int Words>
constexpr int Role(int K, int T)
{
    return ((K - T) % Words + Words) % Words;
}

// Schedule word T (T >= 16) of SHA-256 and SHA-512 in the sixteen-word window, over
// word T - 16 which it replaces.
template <class V, int T, class TSha2>
ORVANTA_LANE_STEP void ExpandSha2(typename V::TReg (&W)[16]) noexcept
{
    constexpr const int* S0 = TSha2::kSmallSigma0;
    constexpr const int* S1 = TSha2::kSmallSigma1;
    const auto W15 = W[(T - 15) % 16];
    const auto W2 = W[(T - 2) % 16];
    const auto Sigma0 = V::Xor3(V::template Rotr<S0[0]>(W15), V::template Rotr<S0[1]>(W15), V::template Shr<S0[2]>(W15));
    const auto Sigma1 = V::Xor3(V::template Rotr<S1[0]>(W2), V::template Rotr<S1[1]>(W2), V::template Shr<S1[2]>(W2));
    W[T % 16] = V::Add(V::Add(W[T % 16], Sigma0), V::Add(W[(T - 7) % 16], Sigma1));
}

// SHA-1 step T: T = (a <<< 5) + f(b, c, d) + e + K + W, written over e; b <<< 30 in
// place. The schedule word is made in the window just before the step needs it.
template <class V, int T>
ORVANTA_LANE_STEP void Sha1Step(typename V::TReg (&S)[5], typename V::TReg (&W)[16]) noexcept
{
    auto& A = S[Role<5>(0, T)];
    auto& B = S[Role<5>(1, T)];
    auto& C = S[Role<5>(2, T)];
    auto& D = S[Role<5>(3, T)];
    auto& E = S[Role<5>(4, T)];
    // Word T - 16 goes first: it dies here, so the three-input instructions that write
    // over their first operand need no copy of it.
    if constexpr (T >= 16)
        W[T % 16] = V::template Rotl<1>(V::Xor(V::Xor3(W[T % 16], W[(T - 14) % 16], W[(T - 8) % 16]), W[(T - 3) % 16]));
    typename V::TReg F;
    std::uint32_t K;
    if constexpr (T < 20) {
        F = V::Ch(B, C, D);
        K = 0x5A827999;
    } else if constexpr (T < 40) {
        F = V::Xor3(B, C, D);
        K = 0x6ED9EBA1;
    } else if constexpr (T < 60) {
        F = V::Maj(B, C, D);
        K = 0x8F1BBCDC;
    } else {
        F = V::Xor3(B, C, D);
        K = 0xCA62C1D6;
    }
    // The sum is taken so that a, made by the step before, is one rotation and one
    // addition from the result: every other term is ready a step earlier. Each vector
    // instruction takes two cycles on some processors, so the chain through a sets the
    // pace.
    E = V::Add(V::template Rotl<5>(A), V::Add(F, V::Add(E, V::Add(W[T % 16], V::Broadcast(K)))));
    B = V::template Rotl<30>(B);
}

// SHA-256 and SHA-512 step T: T1 = h + Sigma1(e) + Ch(e, f, g) + K + W,
// T2 = Sigma0(a) + Maj(a, b, c); d += T1 and h = T1 + T2, the other words named in their
// new roles by the next step. The two differ in word size, rotations and constants only.
template <class V, int T, class TSha2>
ORVANTA_LANE_STEP void Sha2Step(typename V::TReg (&S)[8], typename V::TReg (&W)[16]) noexcept
{
    auto& A = S[Role<8>(0, T)];
    auto& B = S[Role<8>(1, T)];
    auto& C = S[Role<8>(2, T)];
    auto& D = S[Role<8>(3, T)];
    auto& E = S[Role<8>(4, T)];
    auto& F = S[Role<8>(5, T)];
    auto& G = S[Role<8>(6, T)];
    auto& H = S[Role<8>(7, T)];
    // The schedule runs two words ahead of the steps: its rotations, issued early, are
    // out of the way of those on the path through e and a (3% on AVX-512). Word T + 2
    // replaces word T - 14, which no step from T on reads.
    constexpr int Ahead = 2;
    if constexpr (T + Ahead >= 16 && T + Ahead < TSha2::kSteps)
        ExpandSha2<V, T + Ahead, TSha2>(W);
    constexpr const int* S1 = TSha2::kBigSigma1;
    constexpr const int* S0 = TSha2::kBigSigma0;
    const auto Sigma1 = V::Xor3(V::template Rotr<S1[0]>(E), V::template Rotr<S1[1]>(E), V::template Rotr<S1[2]>(E));
    const auto Sigma0 = V::Xor3(V::template Rotr<S0[0]>(A), V::template Rotr<S0[1]>(A), V::template Rotr<S0[2]>(A));
    // The sums are taken so that e, made by the step before, is Sigma1 and one addition
    // from the next e, and a is Sigma0 and one addition from the next a: the terms that
    // were known a step earlier (h + K + W, with d for the next e) are added first. Each
    // vector instruction takes two cycles on some processors, so these chains set the
    // pace; the extra addition costs less than the wait it saves.
    // The round constant is read from memory, where AVX-512 takes it as the addition's
    // broadcast operand; as a known value GCC moved it through a general register and
    // broadcast it, one more instruction a step (6% on SHA-512). The empty asm hides
    // the value.
    const typename V::TWord* Constants = TSha2::kK;
    asm("" : "+r"(Constants));
    const auto HKW = V::Add(H, V::Add(W[T % 16], V::Broadcast(Constants[T])));
    const auto Choice = V::Ch(E, F, G);
    const auto T1 = V::Add(Sigma1, V::Add(Choice, HKW));
    D = V::Add(Sigma1, V::Add(Choice, V::Add(D, HKW)));
    H = V::Add(Sigma0, V::Add(V::Maj(A, B, C), T1));
}

// The algorithms: state words, block size, step count and the step. After the last step
// (a multiple of the state words) every word is back in its own register.
struct TSha1 {
    static constexpr std::size_t kStateWords = 5, kBlockBytes = 64;
    static constexpr int kSteps = 80;
    template <class V, int T>
    ORVANTA_LANE_STEP static void Step(typename V::TReg (&S)[5], typename V::TReg (&W)[16]) noexcept
    {
        Sha1Step<V, T>(S, W);
    }
};

struct TSha256 {
    static constexpr std::size_t kStateWords = 8, kBlockBytes = 64;
    static constexpr int kSteps = 64;
    static constexpr int kBigSigma0[3] = {2, 13, 22}, kBigSigma1[3] = {6, 11, 25};
    // The third of each is a shift.
    static constexpr int kSmallSigma0[3] = {7, 18, 3}, kSmallSigma1[3] = {17, 19, 10};
    static constexpr const std::uint32_t* kK = kSha256K;
    template <class V, int T>
    ORVANTA_LANE_STEP static void Step(typename V::TReg (&S)[8], typename V::TReg (&W)[16]) noexcept
    {
        Sha2Step<V, T, TSha256>(S, W);
    }
};

struct TSha512 {
    static constexpr std::size_t kStateWords = 8, kBlockBytes = 128;
    static constexpr int kSteps = 80;
    static constexpr int kBigSigma0[3] = {28, 34, 39}, kBigSigma1[3] = {14, 18, 41};
    static constexpr int kSmallSigma0[3] = {1, 8, 7}, kSmallSigma1[3] = {19, 61, 6};
    static constexpr const std::uint64_t* kK = kSha512K;
    template <class V, int T>
    ORVANTA_LANE_STEP static void Step(typename V::TReg (&S)[8], typename V::TReg (&W)[16]) noexcept
    {
        Sha2Step<V, T, TSha512>(S, W);
    }
};

// Every step of TAlgorithm, unrolled.
template <class V, class TAlgorithm, int... T>
ORVANTA_LANE_STEP void Rounds(typename V::TReg (&S)[TAlgorithm::kStateWords], typename V::TReg (&W)[16],
    std::integer_sequence<int, T...>) noexcept
{
    (TAlgorithm::template Step<V, T>(S, W), ...);
}

// The kernel body: the chaining values in registers from the first block to the last,
// each block's sixteen words transposed into the schedule window, the rounds, and the
// Davies-Meyer feed-forward. The window is one array for the whole call: where registers
// run short (always on AVX2, for the first sixteen words on AVX-512) it is the memory
// the compiler keeps the schedule in, and it is wiped once, after the last block.
template <class V, class TAlgorithm>
ORVANTA_LANE_STEP void LaneBlocks(typename V::TWord* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    using TReg = typename V::TReg;
    constexpr std::size_t Words = TAlgorithm::kStateWords;
    TReg S[Words];
    for (std::size_t I = 0; I < Words; ++I)
        S[I] = V::Load(State + I * V::kLanes);
    alignas(64) TReg W[16];
    for (std::size_t Offset = 0; Offset < Count * TAlgorithm::kBlockBytes; Offset += TAlgorithm::kBlockBytes) {
        V::LoadBlock(W, Input, Offset);
        TReg Start[Words];
        for (std::size_t I = 0; I < Words; ++I)
            Start[I] = S[I];
        Rounds<V, TAlgorithm>(S, W, std::make_integer_sequence<int, TAlgorithm::kSteps>{});
        for (std::size_t I = 0; I < Words; ++I)
            S[I] = V::Add(S[I], Start[I]);
    }
    for (std::size_t I = 0; I < Words; ++I)
        V::Store(State + I * V::kLanes, S[I]);
    SecureZeroObject(W);
}

} // namespace
} // namespace orvanta::x86
