// The SHA lane kernels on AVX2, for processors without AVX-512: eight 32-bit lanes or
// four 64-bit lanes per YMM register. AVX2 has no rotation and no three-input logic, so
// a rotation is two shifts and an or (a byte shuffle where it moves whole bytes), and
// Ch and Maj take the forms with the fewest operations.

#include "ShaLanes.h"

#include <immintrin.h>

#define ORVANTA_LANE_TARGET __attribute__((target("avx2")))
#define ORVANTA_LANE_STEP [[gnu::always_inline]] inline ORVANTA_LANE_TARGET

#include "ShaLaneSteps.h"

namespace orvanta::x86 {
namespace {

// Eight lanes of 32-bit words or four of 64-bit words.
template <class Word>
struct TYmm {
    using TReg = __m256i;
    using TWord = Word;
    static constexpr bool kWide = sizeof(TWord) == 8;
    static constexpr int kBits = 8 * sizeof(TWord);
    static constexpr std::size_t kLanes = 32 / sizeof(TWord);

    ORVANTA_LANE_STEP static TReg Load(const void* P) noexcept { return _mm256_loadu_si256(static_cast<const TReg*>(P)); }
    ORVANTA_LANE_STEP static void Store(TWord* P, TReg X) noexcept { _mm256_storeu_si256(reinterpret_cast<TReg*>(P), X); }
    ORVANTA_LANE_STEP static TReg Broadcast(TWord X) noexcept
    {
        if constexpr (kWide)
            return _mm256_set1_epi64x(static_cast<long long>(X));
        else
            return _mm256_set1_epi32(static_cast<int>(X));
    }
    ORVANTA_LANE_STEP static TReg Add(TReg X, TReg Y) noexcept
    {
        if constexpr (kWide)
            return _mm256_add_epi64(X, Y);
        else
            return _mm256_add_epi32(X, Y);
    }
    ORVANTA_LANE_STEP static TReg Xor(TReg X, TReg Y) noexcept { return _mm256_xor_si256(X, Y); }
    ORVANTA_LANE_STEP static TReg Xor3(TReg X, TReg Y, TReg Z) noexcept { return Xor(Xor(X, Y), Z); }
    // Z ^ (X & (Y ^ Z)): X chooses Y where its bit is set, Z elsewhere.
    ORVANTA_LANE_STEP static TReg Ch(TReg X, TReg Y, TReg Z) noexcept { return Xor(Z, _mm256_and_si256(X, Xor(Y, Z))); }
    // (X & Y) | (Z & (X | Y)).
    ORVANTA_LANE_STEP static TReg Maj(TReg X, TReg Y, TReg Z) noexcept
    {
        return _mm256_or_si256(_mm256_and_si256(X, Y), _mm256_and_si256(Z, _mm256_or_si256(X, Y)));
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Shr(TReg X) noexcept
    {
        if constexpr (kWide)
            return _mm256_srli_epi64(X, N);
        else
            return _mm256_srli_epi32(X, N);
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Shl(TReg X) noexcept
    {
        if constexpr (kWide)
            return _mm256_slli_epi64(X, N);
        else
            return _mm256_slli_epi32(X, N);
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Rotr(TReg X) noexcept
    {
        if constexpr (kWide && N == 8) {
            // One byte down, in one shuffle instead of three operations: byte I of each
            // word takes byte I + 1.
            const TReg Down = _mm256_broadcastsi128_si256(_mm_set_epi8(8, 15, 14, 13, 12, 11, 10, 9, 0, 7, 6, 5, 4, 3, 2, 1));
            return _mm256_shuffle_epi8(X, Down);
        } else {
            return _mm256_or_si256(Shr<N>(X), Shl<kBits - N>(X));
        }
    }
    template <int N>
    ORVANTA_LANE_STEP static TReg Rotl(TReg X) noexcept { return Rotr<kBits - N>(X); }

    ORVANTA_LANE_STEP static void LoadBlock(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        if constexpr (kWide)
            LoadBlock64(W, Input, Offset);
        else
            LoadBlock32(W, Input, Offset);
    }

    // A 64-byte block per lane is two registers, words 0-7 and 8-15: two 8 x 8
    // transposes of byte-swapped rows (pairs of words, pairs of pairs inside each
    // 128-bit half, then halves).
    ORVANTA_LANE_STEP static void LoadBlock32(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        const TReg Swap = _mm256_broadcastsi128_si256(_mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
        for (int Half = 0; Half < 2; ++Half) {
            TReg R[8];
            for (int L = 0; L < 8; ++L)
                R[L] = _mm256_shuffle_epi8(Load(Input[L] + Offset + 32 * Half), Swap);
            TReg P[8];
            for (int I = 0; I < 8; I += 2) {
                P[I] = _mm256_unpacklo_epi32(R[I], R[I + 1]);
                P[I + 1] = _mm256_unpackhi_epi32(R[I], R[I + 1]);
            }
            // Q[4G + K]: in half H, word 4H + K of rows 4G to 4G + 3.
            TReg Q[8];
            for (int G = 0; G < 8; G += 4) {
                Q[G] = _mm256_unpacklo_epi64(P[G], P[G + 2]);
                Q[G + 1] = _mm256_unpackhi_epi64(P[G], P[G + 2]);
                Q[G + 2] = _mm256_unpacklo_epi64(P[G + 1], P[G + 3]);
                Q[G + 3] = _mm256_unpackhi_epi64(P[G + 1], P[G + 3]);
            }
            for (int K = 0; K < 4; ++K)
                GatherHalves(Q[K], Q[4 + K], W + 8 * Half + K, 4);
        }
    }

    // A 128-byte block per lane is four registers of four words: four 4 x 4 transposes
    // of byte-swapped rows (pairs of words, then 128-bit halves).
    ORVANTA_LANE_STEP static void LoadBlock64(TReg (&W)[16], const std::uint8_t* const* Input, std::size_t Offset) noexcept
    {
        const TReg Swap = _mm256_broadcastsi128_si256(_mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
        for (int Quarter = 0; Quarter < 4; ++Quarter) {
            TReg R[4];
            for (int L = 0; L < 4; ++L)
                R[L] = _mm256_shuffle_epi8(Load(Input[L] + Offset + 32 * Quarter), Swap);
            // In half H: word 2H of rows 0, 1; word 2H + 1 of rows 0, 1; the same of rows 2, 3.
            const TReg Even01 = _mm256_unpacklo_epi64(R[0], R[1]);
            const TReg Odd01 = _mm256_unpackhi_epi64(R[0], R[1]);
            const TReg Even23 = _mm256_unpacklo_epi64(R[2], R[3]);
            const TReg Odd23 = _mm256_unpackhi_epi64(R[2], R[3]);
            GatherHalves(Even01, Even23, W + 4 * Quarter, 2);
            GatherHalves(Odd01, Odd23, W + 4 * Quarter + 1, 2);
        }
    }

    // The last round of both transposes: half H of X0 and X1, in that order, into
    // Out[H * Stride].
    ORVANTA_LANE_STEP static void GatherHalves(TReg X0, TReg X1, TReg* Out, int Stride) noexcept
    {
        Out[0] = _mm256_permute2x128_si256(X0, X1, 0x20);
        Out[Stride] = _mm256_permute2x128_si256(X0, X1, 0x31);
    }
};

} // namespace

ORVANTA_LANE_TARGET void Sha1LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TYmm<std::uint32_t>, TSha1>(State, Input, Count);
}

ORVANTA_LANE_TARGET void Sha256LanesAvx2(std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TYmm<std::uint32_t>, TSha256>(State, Input, Count);
}

ORVANTA_LANE_TARGET void Sha512LanesAvx2(std::uint64_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    LaneBlocks<TYmm<std::uint64_t>, TSha512>(State, Input, Count);
}

} // namespace orvanta::x86
