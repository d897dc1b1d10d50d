// BLAKE3 on AVX-512: sixteen inputs side by side, one 32-bit lane of each ZMM register
// per input, rotations in one vprord. Each block of the sixteen inputs is loaded row by
// row and transposed 16 x 16 (two unpack levels within 128-bit lanes, two shuffles of
// whole 128-bit lanes). Runs of 32 inputs go two groups at a time (Kernel32).

#include "Blake3Lanes.h"

// g++ 12 warns about the deliberately undefined pass-through register that many
// AVX-512 intrinsics start from, at every place they are inlined; its warnings are
// placed at the header's lines, so silencing them over the include silences only those.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define ORVANTA_BLAKE3_TARGET __attribute__((target("avx512f")))
#define ORVANTA_BLAKE3_STEP [[gnu::always_inline]] inline ORVANTA_BLAKE3_TARGET

#include "../Blake3Rounds.h"

namespace orvanta::x86 {
namespace {

struct TZmm {
    using TReg = __m512i;
    ORVANTA_BLAKE3_STEP static TReg Set1(std::uint32_t X) noexcept { return _mm512_set1_epi32(static_cast<int>(X)); }
    ORVANTA_BLAKE3_STEP static TReg Add(TReg X, TReg Y) noexcept { return _mm512_add_epi32(X, Y); }
    ORVANTA_BLAKE3_STEP static TReg Xor(TReg X, TReg Y) noexcept { return _mm512_xor_si512(X, Y); }
    template <int N>
    ORVANTA_BLAKE3_STEP static TReg Rotr(TReg X) noexcept { return _mm512_ror_epi32(X, N); }
};

// Row I (word J of input I) becomes row J (word J of every input).
ORVANTA_BLAKE3_STEP void Transpose16(__m512i* R) noexcept
{
    // Pairs of rows interleaved by words, then groups of four by pairs of words: U[4G + J]
    // holds, in its 128-bit lane L, word 4L + J of rows 4G to 4G + 3.
    __m512i T[16], U[16];
    for (int I = 0; I < 16; I += 2) {
        T[I] = _mm512_unpacklo_epi32(R[I], R[I + 1]);
        T[I + 1] = _mm512_unpackhi_epi32(R[I], R[I + 1]);
    }
    for (int G = 0; G < 16; G += 4) {
        U[G] = _mm512_unpacklo_epi64(T[G], T[G + 2]);
        U[G + 1] = _mm512_unpackhi_epi64(T[G], T[G + 2]);
        U[G + 2] = _mm512_unpacklo_epi64(T[G + 1], T[G + 3]);
        U[G + 3] = _mm512_unpackhi_epi64(T[G + 1], T[G + 3]);
    }
    // Word 4L + J of all rows: lane L of U[J], U[4 + J], U[8 + J], U[12 + J].
    for (int J = 0; J < 4; ++J) {
        const __m512i A = U[J], B = U[4 + J], C = U[8 + J], D = U[12 + J];
        const __m512i Ab01 = _mm512_shuffle_i32x4(A, B, 0x44); // A0 A1 B0 B1
        const __m512i Ab23 = _mm512_shuffle_i32x4(A, B, 0xEE); // A2 A3 B2 B3
        const __m512i Cd01 = _mm512_shuffle_i32x4(C, D, 0x44); // C0 C1 D0 D1
        const __m512i Cd23 = _mm512_shuffle_i32x4(C, D, 0xEE); // C2 C3 D2 D3
        R[J] = _mm512_shuffle_i32x4(Ab01, Cd01, 0x88);         // A0 B0 C0 D0
        R[4 + J] = _mm512_shuffle_i32x4(Ab01, Cd01, 0xDD);     // A1 B1 C1 D1
        R[8 + J] = _mm512_shuffle_i32x4(Ab23, Cd23, 0x88);     // A2 B2 C2 D2
        R[12 + J] = _mm512_shuffle_i32x4(Ab23, Cd23, 0xDD);    // A3 B3 C3 D3
    }
}

ORVANTA_BLAKE3_TARGET void Kernel16(const std::uint8_t* const* Inputs, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    alignas(64) std::uint32_t Low[16], High[16];
    blake3::LaneCounters<16>(Counter, IncrementCounter, Low, High);
    const __m512i CounterLow = _mm512_load_si512(Low);
    const __m512i CounterHigh = _mm512_load_si512(High);
    __m512i H[8];
    for (int I = 0; I < 8; ++I)
        H[I] = TZmm::Set1(Key[I]);
    __m512i M[16];
    for (std::size_t B = 0; B < Blocks; ++B) {
        for (int I = 0; I < 16; ++I)
            M[I] = _mm512_loadu_si512(Inputs[I] + B * blake3::kBlockSize);
        Transpose16(M);
        const std::uint32_t BlockFlags = Flags | (B == 0 ? FlagsStart : 0) | (B + 1 == Blocks ? FlagsEnd : 0);
        blake3::LaneCompress<TZmm>(H, M, CounterLow, CounterHigh, blake3::kBlockSize, BlockFlags);
    }
    // Back to input-major through memory: 128 words, once per run of blocks.
    alignas(64) std::uint32_t Words[8][16];
    for (int I = 0; I < 8; ++I)
        _mm512_store_si512(Words[I], H[I]);
    for (int Lane = 0; Lane < 16; ++Lane)
        for (int I = 0; I < 8; ++I)
            std::memcpy(Out + Lane * blake3::kCvBytes + 4 * I, &Words[I][Lane], 4);
    SecureZeroObject(Words);
    // The message words are the input in another form.
    SecureZeroObject(M);
}

// Two groups of sixteen inputs, their steps interleaved: each group's rounds are one
// chain of dependent operations after another, so a second, independent group fills the
// cycles the first waits. The sixteen state words of both groups fill the 32 registers;
// the message words come from memory, transposed there once per block, as operands of
// the adds.
template <int R>
ORVANTA_BLAKE3_STEP void PairRound(__m512i* V, __m512i* W, const __m512i* M, const __m512i* N) noexcept
{
    constexpr const std::array<std::uint8_t, 16>& S = blake3::kSchedule[R];
    blake3::LaneG<TZmm>(V[0], V[4], V[8], V[12], M[S[0]], M[S[1]]);
    blake3::LaneG<TZmm>(W[0], W[4], W[8], W[12], N[S[0]], N[S[1]]);
    blake3::LaneG<TZmm>(V[1], V[5], V[9], V[13], M[S[2]], M[S[3]]);
    blake3::LaneG<TZmm>(W[1], W[5], W[9], W[13], N[S[2]], N[S[3]]);
    blake3::LaneG<TZmm>(V[2], V[6], V[10], V[14], M[S[4]], M[S[5]]);
    blake3::LaneG<TZmm>(W[2], W[6], W[10], W[14], N[S[4]], N[S[5]]);
    blake3::LaneG<TZmm>(V[3], V[7], V[11], V[15], M[S[6]], M[S[7]]);
    blake3::LaneG<TZmm>(W[3], W[7], W[11], W[15], N[S[6]], N[S[7]]);
    blake3::LaneG<TZmm>(V[0], V[5], V[10], V[15], M[S[8]], M[S[9]]);
    blake3::LaneG<TZmm>(W[0], W[5], W[10], W[15], N[S[8]], N[S[9]]);
    blake3::LaneG<TZmm>(V[1], V[6], V[11], V[12], M[S[10]], M[S[11]]);
    blake3::LaneG<TZmm>(W[1], W[6], W[11], W[12], N[S[10]], N[S[11]]);
    blake3::LaneG<TZmm>(V[2], V[7], V[8], V[13], M[S[12]], M[S[13]]);
    blake3::LaneG<TZmm>(W[2], W[7], W[8], W[13], N[S[12]], N[S[13]]);
    blake3::LaneG<TZmm>(V[3], V[4], V[9], V[14], M[S[14]], M[S[15]]);
    blake3::LaneG<TZmm>(W[3], W[4], W[9], W[14], N[S[14]], N[S[15]]);
}

ORVANTA_BLAKE3_TARGET void Kernel32(const std::uint8_t* const* Inputs, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    alignas(64) std::uint32_t Low[32], High[32];
    blake3::LaneCounters<32>(Counter, IncrementCounter, Low, High);
    __m512i H[2][8];
    for (int G = 0; G < 2; ++G)
        for (int I = 0; I < 8; ++I)
            H[G][I] = TZmm::Set1(Key[I]);
    alignas(64) __m512i Msg[2][16];
    for (std::size_t B = 0; B < Blocks; ++B) {
        for (int G = 0; G < 2; ++G) {
            __m512i M[16];
            for (int I = 0; I < 16; ++I)
                M[I] = _mm512_loadu_si512(Inputs[16 * G + I] + B * blake3::kBlockSize);
            Transpose16(M);
            for (int I = 0; I < 16; ++I)
                _mm512_store_si512(&Msg[G][I], M[I]);
        }
        const std::uint32_t BlockFlags = Flags | (B == 0 ? FlagsStart : 0) | (B + 1 == Blocks ? FlagsEnd : 0);
        __m512i V[16], W[16];
        for (int I = 0; I < 8; ++I) {
            V[I] = H[0][I];
            W[I] = H[1][I];
        }
        for (int I = 0; I < 4; ++I)
            V[8 + I] = W[8 + I] = TZmm::Set1(blake3::kIv[I]);
        V[12] = _mm512_load_si512(Low);
        W[12] = _mm512_load_si512(Low + 16);
        V[13] = _mm512_load_si512(High);
        W[13] = _mm512_load_si512(High + 16);
        V[14] = W[14] = TZmm::Set1(blake3::kBlockSize);
        V[15] = W[15] = TZmm::Set1(BlockFlags);
        // The empty statements tell the compiler the message may have changed, so it
        // reads each word where a round adds it instead of holding all 32 in registers,
        // which it has not got.
        asm("" : "+m"(Msg));
        PairRound<0>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<1>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<2>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<3>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<4>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<5>(V, W, Msg[0], Msg[1]);
        asm("" : "+m"(Msg));
        PairRound<6>(V, W, Msg[0], Msg[1]);
        for (int I = 0; I < 8; ++I) {
            H[0][I] = TZmm::Xor(V[I], V[I + 8]);
            H[1][I] = TZmm::Xor(W[I], W[I + 8]);
        }
    }
    alignas(64) std::uint32_t Words[8][16];
    for (int G = 0; G < 2; ++G) {
        for (int I = 0; I < 8; ++I)
            _mm512_store_si512(Words[I], H[G][I]);
        for (int Lane = 0; Lane < 16; ++Lane)
            for (int I = 0; I < 8; ++I)
                std::memcpy(Out + (16 * G + Lane) * blake3::kCvBytes + 4 * I, &Words[I][Lane], 4);
    }
    SecureZeroObject(Words);
    // The message words are the input in another form.
    SecureZeroObject(Msg);
}

void Many16(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    // Eight inputs or fewer fill the AVX2 lanes, at about half the cost of a ZMM run.
    blake3::ManyInGroups<16>(Kernel16, Blake3ManyAvx2, 9, Inputs, Count, Blocks, Key, Counter, IncrementCounter,
        Flags, FlagsStart, FlagsEnd, Out);
}

} // namespace

void Blake3ManyAvx512(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks,
    const std::uint32_t* Key, std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags,
    std::uint8_t FlagsStart, std::uint8_t FlagsEnd, std::uint8_t* Out) noexcept
{
    // Sixteen inputs or fewer take one group's kernel.
    blake3::ManyInGroups<32>(Kernel32, Many16, 17, Inputs, Count, Blocks, Key, Counter, IncrementCounter, Flags,
        FlagsStart, FlagsEnd, Out);
}

} // namespace orvanta::x86
