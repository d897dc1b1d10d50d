#pragma once

// The seven BLAKE3 rounds over lanes of vector registers, written once for every
// instruction set: V[I] holds state word I of every lane, M[I] message word I. The
// includer defines ORVANTA_BLAKE3_STEP (always_inline with its target attribute) and an
// operations type with Add, Xor and Rotr<16, 12, 8, 7>, so that the rounds compile for
// the target of the function they are inlined into.

#include "Hashblake3.h"

#include <cstring>

namespace orvanta::blake3 {

// The rounds are bound by the latency of one chain of dependent operations, not by
// the number of them: the message word is added to A first, while B, the last word the
// previous step wrote, is still being computed, which takes an add off every step's
// chain (12 operations instead of 14).
template <class TOps>
ORVANTA_BLAKE3_STEP void LaneG(typename TOps::TReg& A, typename TOps::TReg& B, typename TOps::TReg& C,
    typename TOps::TReg& D, typename TOps::TReg X, typename TOps::TReg Y) noexcept
{
    A = TOps::Add(TOps::Add(A, X), B);
    D = TOps::template Rotr<16>(TOps::Xor(D, A));
    C = TOps::Add(C, D);
    B = TOps::template Rotr<12>(TOps::Xor(B, C));
    A = TOps::Add(TOps::Add(A, Y), B);
    D = TOps::template Rotr<8>(TOps::Xor(D, A));
    C = TOps::Add(C, D);
    B = TOps::template Rotr<7>(TOps::Xor(B, C));
}

// Columns, then diagonals, the message words in round R's order.
template <class TOps, int R>
ORVANTA_BLAKE3_STEP void LaneRound(typename TOps::TReg* V, const typename TOps::TReg* M) noexcept
{
    constexpr const std::array<std::uint8_t, 16>& S = kSchedule[R];
    LaneG<TOps>(V[0], V[4], V[8], V[12], M[S[0]], M[S[1]]);
    LaneG<TOps>(V[1], V[5], V[9], V[13], M[S[2]], M[S[3]]);
    LaneG<TOps>(V[2], V[6], V[10], V[14], M[S[4]], M[S[5]]);
    LaneG<TOps>(V[3], V[7], V[11], V[15], M[S[6]], M[S[7]]);
    LaneG<TOps>(V[0], V[5], V[10], V[15], M[S[8]], M[S[9]]);
    LaneG<TOps>(V[1], V[6], V[11], V[12], M[S[10]], M[S[11]]);
    LaneG<TOps>(V[2], V[7], V[8], V[13], M[S[12]], M[S[13]]);
    LaneG<TOps>(V[3], V[4], V[9], V[14], M[S[14]], M[S[15]]);
}

// One block in every lane: the chaining values H in, folded out again.
template <class TOps>
ORVANTA_BLAKE3_STEP void LaneCompress(typename TOps::TReg* H, const typename TOps::TReg* M,
    typename TOps::TReg CounterLow, typename TOps::TReg CounterHigh, std::uint32_t BlockLength,
    std::uint32_t Flags) noexcept
{
    typename TOps::TReg V[16] = {H[0], H[1], H[2], H[3], H[4], H[5], H[6], H[7], TOps::Set1(kIv[0]),
        TOps::Set1(kIv[1]), TOps::Set1(kIv[2]), TOps::Set1(kIv[3]), CounterLow, CounterHigh,
        TOps::Set1(BlockLength), TOps::Set1(Flags)};
    LaneRound<TOps, 0>(V, M);
    LaneRound<TOps, 1>(V, M);
    LaneRound<TOps, 2>(V, M);
    LaneRound<TOps, 3>(V, M);
    LaneRound<TOps, 4>(V, M);
    LaneRound<TOps, 5>(V, M);
    LaneRound<TOps, 6>(V, M);
    for (int I = 0; I < 8; ++I)
        H[I] = TOps::Xor(V[I], V[I + 8]);
}

// The counters of Lanes lanes, low and high words: Counter, plus the lane's index when
// the inputs are consecutive chunks.
template <std::size_t Lanes>
inline void LaneCounters(std::uint64_t Counter, bool Increment, std::uint32_t* Low, std::uint32_t* High) noexcept
{
    for (std::size_t I = 0; I < Lanes; ++I) {
        const std::uint64_t C = Counter + (Increment ? I : 0);
        Low[I] = static_cast<std::uint32_t>(C);
        High[I] = static_cast<std::uint32_t>(C >> 32);
    }
}

// The Many function of a kernel that hashes exactly Lanes inputs: full groups go through
// it; a short last group fills its missing lanes with the group's first input (their
// results are dropped), unless it is a single input, which Narrow (a narrower path's
// Many, or the portable one) takes for less work.
template <std::size_t Lanes, class TKernel>
inline void ManyInGroups(TKernel Kernel, TManyFunction Narrow, std::size_t NarrowBelow,
    const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart,
    std::uint8_t FlagsEnd, std::uint8_t* Out) noexcept
{
    while (Count >= NarrowBelow) {
        const std::size_t Take = Count < Lanes ? Count : Lanes;
        const std::uint8_t* Group[Lanes];
        for (std::size_t I = 0; I < Lanes; ++I)
            Group[I] = Inputs[I < Take ? I : 0];
        if (Take == Lanes) {
            Kernel(Group, Blocks, Key, Counter, IncrementCounter, Flags, FlagsStart, FlagsEnd, Out);
        } else {
            std::uint8_t Whole[Lanes * kCvBytes];
            Kernel(Group, Blocks, Key, Counter, IncrementCounter, Flags, FlagsStart, FlagsEnd, Whole);
            std::memcpy(Out, Whole, Take * kCvBytes);
            SecureZeroObject(Whole);
        }
        Inputs += Take;
        Count -= Take;
        Out += Take * kCvBytes;
        if (IncrementCounter)
            Counter += Take;
    }
    if (Count > 0)
        Narrow(Inputs, Count, Blocks, Key, Counter, IncrementCounter, Flags, FlagsStart, FlagsEnd, Out);
}

} // namespace orvanta::blake3
