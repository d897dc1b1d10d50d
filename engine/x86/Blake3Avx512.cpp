// BLAKE3 on AVX-512: sixteen inputs side by side, one 32-bit lane of each ZMM register
// per input, rotations in one vprord. Each block of the sixteen inputs is loaded row by
// row and transposed 16 x 16 (two unpack levels within 128-bit lanes, two shuffles of
// whole 128-bit lanes).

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

} // namespace

void Blake3ManyAvx512(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks,
    const std::uint32_t* Key, std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags,
    std::uint8_t FlagsStart, std::uint8_t FlagsEnd, std::uint8_t* Out) noexcept
{
    // Eight inputs or fewer fill the AVX2 lanes, at about half the cost of a ZMM run.
    blake3::ManyInGroups<16>(Kernel16, Blake3ManyAvx2, 9, Inputs, Count, Blocks, Key, Counter, IncrementCounter,
        Flags, FlagsStart, FlagsEnd, Out);
}

} // namespace orvanta::x86
