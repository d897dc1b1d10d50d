// The SHA lane kernels on AVX-512: sixteen 32-bit lanes or eight 64-bit lanes per ZMM
// register, three-input logic (Ch, Maj, parity, the sigmas' xors) in one vpternlog and
// rotations in one vprol/vpror. Byte shuffles on whole ZMM registers need AVX-512 BW.

#include "ShaLanes.h"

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

#define ORVANTA_LANE_TARGET __attribute__((target("avx512f,avx512vl,avx512bw")))
#define ORVANTA_LANE_STEP [[gnu::always_inline]] inline ORVANTA_LANE_TARGET

#include "ShaLaneSteps.h"

namespace orvanta::x86 {
namespace {

// vpternlog truth tables over the inputs' bits (X = 0xF0, Y = 0xCC, Z = 0xAA).
constexpr int kXor3 = 0x96; // X ^ Y ^ Z
constexpr int kCh = 0xCA;   // X ? Y : Z
constexpr int kMaj = 0xE8;  // at least two of X, Y, Z

// Sixteen lanes of 32-bit words or eight of 64-bit words.
template <class Word>
struct TZmm {
    using TReg = __m512i;
    using TWord = Word;
    static constexpr bool kWide = sizeof(TWord) == 8;
    static constexpr std::size_t kLanes = 64 / sizeof(TWord);

    ORVANTA_LANE_STEP static TReg Load(const TWord* P) noexcept { return _mm512_loadu_si512(P); }
    ORVANTA_LANE_STEP static void Store(TWord* P, TReg X) noexcept { _mm512_storeu_si512(P, X); }
    ORVANTA_LANE_STEP static TReg Broadcast(TWord X) noexcept
    {
        if constexpr (kWide)
            return _mm512_set1_epi64(static_cast<long long>(X));
        else
            return _mm512_set1_epi32(static_cast<int>(X));
    }
    ORVANTA_LANE_STEP static TReg Add(TReg X, TReg Y) noexcept
    {
        if constexpr (kWide)
            return _mm512_add_epi64(X, Y);
        else
            return _mm512_add_epi32(X, Y);
    }
    ORVANTA_LANE_STEP static TReg Xor(TReg X, TReg Y) noexcept { return _mm512_xor_si512(X, Y); }
    // Bitwise, so the lane width does not matter.
    template <int Table>
    ORVANTA_LANE_STEP static TReg Logic(TReg X, TReg Y, TReg Z) noexcept { return _mm512_ternarylogic_epi32(X, Y, Z, Table); }
    ORVANTA_LANE_STEP static TReg Xor3(TReg X, TReg Y, TReg Z) noexcept { return Logic<kXor3>(X, Y, Z); }
    ORVANTA_LANE_STEP static TReg Ch(TReg X, TReg Y, TReg Z) noexcept { return Logic<kCh>(X, Y, Z); }
    ORVANTA_LANE_STEP static TReg Maj(TReg X, TReg Y, TReg Z) noexcept { return Logic<kMaj>(X, Y, Z); }
    template <int N>
    ORVANTA_LANE_STEP static TReg Rotl(TReg X) noexcept
    {
        if constexpr (kWide)
            return _mm512_rol_epi64(X, N);
        else
            return _mm512_rol_epi32(X, N);
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Rotr(TReg X) noexcept
    {
        if constexpr (kWide)
            return _mm512_ror_epi64(X, N);
        else
            return _mm512_ror_epi32(X, N);
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Shr(TReg X) noexcept
    {
        if constexpr (kWide)
            return _mm512_srli_epi64(X, N);
        else
            return _mm512_srli_epi32(X, N);
    }

    ORVANTA_LANE_STEP static void LoadBlock(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        if constexpr (kWide)
            LoadBlock64(W, Input, Offset);
        else
            LoadBlock32(W, Input, Offset);
    }

    // The last rounds of both transposes: quarter Q of X0 to X3, in that order, into
    // Out[Q * Stride].
    ORVANTA_LANE_STEP static void GatherQuarters(TReg X0, TReg X1, TReg X2, TReg X3, TReg* Out, int Stride) noexcept
    {
        const TReg Even01 = _mm512_shuffle_i32x4(X0, X1, 0x88); // quarters 0, 2 of X0, then of X1
        const TReg Odd01 = _mm512_shuffle_i32x4(X0, X1, 0xDD);  // quarters 1, 3
        const TReg Even23 = _mm512_shuffle_i32x4(X2, X3, 0x88);
        const TReg Odd23 = _mm512_shuffle_i32x4(X2, X3, 0xDD);
        Out[0] = _mm512_shuffle_i32x4(Even01, Even23, 0x88);
        Out[Stride] = _mm512_shuffle_i32x4(Odd01, Odd23, 0x88);
        Out[2 * Stride] = _mm512_shuffle_i32x4(Even01, Even23, 0xDD);
        Out[3 * Stride] = _mm512_shuffle_i32x4(Odd01, Odd23, 0xDD);
    }

    // One 64-byte block per lane is one register: sixteen rows, byte-swapped to host
    // order, then a 16 x 16 transpose in four rounds of shuffles (pairs of words, pairs
    // of pairs inside each 128-bit quarter, then quarters).
    ORVANTA_LANE_STEP static void LoadBlock32(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        const TReg Swap = _mm512_broadcast_i32x4(_mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
        TReg R[16];
        for (int L = 0; L < 16; ++L)
            R[L] = _mm512_shuffle_epi8(_mm512_loadu_si512(Input[L] + Offset), Swap);
        TReg P[16];
        for (int I = 0; I < 16; I += 2) {
            P[I] = _mm512_unpacklo_epi32(R[I], R[I + 1]);
            P[I + 1] = _mm512_unpackhi_epi32(R[I], R[I + 1]);
        }
        // Q[4G + K]: in quarter Q, word 4Q + K of rows 4G to 4G + 3.
        TReg Q[16];
        for (int G = 0; G < 16; G += 4) {
            Q[G] = _mm512_unpacklo_epi64(P[G], P[G + 2]);
            Q[G + 1] = _mm512_unpackhi_epi64(P[G], P[G + 2]);
            Q[G + 2] = _mm512_unpacklo_epi64(P[G + 1], P[G + 3]);
            Q[G + 3] = _mm512_unpackhi_epi64(P[G + 1], P[G + 3]);
        }
        for (int K = 0; K < 4; ++K)
            GatherQuarters(Q[K], Q[4 + K], Q[8 + K], Q[12 + K], W + K, 4);
    }

    // A 128-byte block per lane is two registers, words 0-7 and 8-15: two 8 x 8
    // transposes of byte-swapped rows (pairs of words, then 128-bit quarters).
    ORVANTA_LANE_STEP static void LoadBlock64(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        const TReg Swap = _mm512_broadcast_i32x4(_mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
        for (int Half = 0; Half < 2; ++Half) {
            TReg R[8];
            for (int L = 0; L < 8; ++L)
                R[L] = _mm512_shuffle_epi8(_mm512_loadu_si512(Input[L] + Offset + 64 * Half), Swap);
            // P[2G + K]: in quarter Q, word 2Q + K of rows 2G and 2G + 1.
            TReg P[8];
            for (int G = 0; G < 8; G += 2) {
                P[G] = _mm512_unpacklo_epi64(R[G], R[G + 1]);
                P[G + 1] = _mm512_unpackhi_epi64(R[G], R[G + 1]);
            }
            for (int K = 0; K < 2; ++K)
                GatherQuarters(P[K], P[2 + K], P[4 + K], P[6 + K], W + 8 * Half + K, 2);
        }
    }
};

} // namespace

ORVANTA_LANE_TARGET void Sha1LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TZmm<std::uint32_t>, TSha1>(State, Input, Count);
}

ORVANTA_LANE_TARGET void Sha256LanesAvx512(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TZmm<std::uint32_t>, TSha256>(State, Input, Count);
}

ORVANTA_LANE_TARGET void Sha512LanesAvx512(std::uint64_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TZmm<std::uint64_t>, TSha512>(State, Input, Count);
}

} // namespace orvanta::x86
