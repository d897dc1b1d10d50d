// The MD-family lane kernels on AVX2: eight messages side by side, one 32-bit word of
// each in every YMM register, for processors without AVX-512. AVX2 has no rotation
// and no three-input logic, so rotations are two shifts and an or, and the boolean
// functions are written out.

#include "MdLanes.h"

#include "../../../platform/SecureZero.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

namespace {

#define ORVANTA_ROUND_FN __attribute__((always_inline, target("avx2"))) inline

constexpr std::size_t kLanes = 8;

struct TRoundWord {
    __m256i V;
};

ORVANTA_ROUND_FN TRoundWord operator+(TRoundWord A, TRoundWord B) { return {_mm256_add_epi32(A.V, B.V)}; }
template <int S>
ORVANTA_ROUND_FN TRoundWord Rotl(TRoundWord A)
{
    return {_mm256_or_si256(_mm256_slli_epi32(A.V, S), _mm256_srli_epi32(A.V, 32 - S))};
}
ORVANTA_ROUND_FN TRoundWord Constant(std::uint32_t K) { return {_mm256_set1_epi32(static_cast<int>(K))}; }
// Z ^ (X & (Y ^ Z)): X picks Y where it is set, Z elsewhere.
ORVANTA_ROUND_FN TRoundWord Choose(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {_mm256_xor_si256(Z.V, _mm256_and_si256(X.V, _mm256_xor_si256(Y.V, Z.V)))};
}
// (X & Z) | (Y & ~Z): Z picks X where it is set, Y elsewhere.
ORVANTA_ROUND_FN TRoundWord Pick(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {_mm256_or_si256(_mm256_and_si256(X.V, Z.V), _mm256_andnot_si256(Z.V, Y.V))};
}
// (Y & Z) | (X & (Y | Z)): where Y and Z agree they decide, elsewhere X does.
ORVANTA_ROUND_FN TRoundWord Majority(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {_mm256_or_si256(_mm256_and_si256(Y.V, Z.V), _mm256_and_si256(X.V, _mm256_or_si256(Y.V, Z.V)))};
}
ORVANTA_ROUND_FN TRoundWord Parity(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {_mm256_xor_si256(X.V, _mm256_xor_si256(Y.V, Z.V))};
}
ORVANTA_ROUND_FN TRoundWord XorOrNot(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    const __m256i NotZ = _mm256_xor_si256(Z.V, _mm256_set1_epi32(-1));
    return {_mm256_xor_si256(X.V, _mm256_or_si256(Y.V, NotZ))};
}

ORVANTA_ROUND_FN TRoundWord LoadState(const std::uint32_t* Words)
{
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Words))};
}
ORVANTA_ROUND_FN void StoreState(std::uint32_t* Words, TRoundWord A)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Words), A.V);
}

// Words Half * 8 .. Half * 8 + 7 of block N of every lane, transposed: an 8 x 8
// transpose by 32-bit and 64-bit unpacks within 128-bit halves, then the halves put in
// place.
ORVANTA_ROUND_FN void TransposeHalf(TRoundWord* X, const std::uint8_t* const* Input, std::size_t Offset)
{
    __m256i R[8], T[8];
    for (std::size_t Lane = 0; Lane < kLanes; ++Lane)
        R[Lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Input[Lane] + Offset));
    for (std::size_t I = 0; I < 8; I += 2) {
        T[I] = _mm256_unpacklo_epi32(R[I], R[I + 1]);
        T[I + 1] = _mm256_unpackhi_epi32(R[I], R[I + 1]);
    }
    // R[4K + E]: words E and E + 4 of lanes 4K..4K+3, one 128-bit half each.
    for (std::size_t K = 0; K < 8; K += 4) {
        R[K] = _mm256_unpacklo_epi64(T[K], T[K + 2]);
        R[K + 1] = _mm256_unpackhi_epi64(T[K], T[K + 2]);
        R[K + 2] = _mm256_unpacklo_epi64(T[K + 1], T[K + 3]);
        R[K + 3] = _mm256_unpackhi_epi64(T[K + 1], T[K + 3]);
    }
    for (std::size_t E = 0; E < 4; ++E) {
        X[E].V = _mm256_permute2x128_si256(R[E], R[4 + E], 0x20);
        X[4 + E].V = _mm256_permute2x128_si256(R[E], R[4 + E], 0x31);
    }
}

ORVANTA_ROUND_FN void LoadMessage(TRoundWord* X, const std::uint8_t* const* Input, std::size_t N)
{
    TransposeHalf(X, Input, N * 64);
    TransposeHalf(X + 8, Input, N * 64 + 32);
}

#include "MdLaneRounds.h"

#undef ORVANTA_ROUND_FN

} // namespace

__attribute__((target("avx2"))) void Md4LanesAvx2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<4, md4::Block>(State, Input, Count);
}

__attribute__((target("avx2"))) void Md5LanesAvx2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<4, md5::Block>(State, Input, Count);
}

__attribute__((target("avx2"))) void Ripemd128LanesAvx2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<4, ripemd128::Block>(State, Input, Count);
}

__attribute__((target("avx2"))) void Ripemd160LanesAvx2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<5, ripemd160::Block>(State, Input, Count);
}

} // namespace orvanta::x86
