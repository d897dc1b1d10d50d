// The MD-family lane kernels on AVX-512: sixteen messages side by side, one 32-bit
// word of each in every ZMM register (thirty-two, in two registers, for MD4 and MD5). Rotations are single instructions (vprold) and
// each boolean function one vpternlogd, whose immediate is the function's truth table
// over the three inputs X = 0xF0, Y = 0xCC, Z = 0xAA.

#include "MdLanes.h"

#include "../../../platform/SecureZero.h"

// GCC 12 takes the deliberately undefined start value of its AVX-512 intrinsics for a
// use of an uninitialised variable once they are inlined; the warning is about
// their header, not about this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

namespace {

#define ORVANTA_ROUND_FN __attribute__((always_inline, target("avx512f"))) inline

constexpr std::size_t kLanes = 16;

struct TRoundWord {
    __m512i V;
};

ORVANTA_ROUND_FN TRoundWord operator+(TRoundWord A, TRoundWord B) { return {_mm512_add_epi32(A.V, B.V)}; }
template <int S>
ORVANTA_ROUND_FN TRoundWord Rotl(TRoundWord A) { return {_mm512_rol_epi32(A.V, S)}; }
ORVANTA_ROUND_FN TRoundWord Constant(std::uint32_t K) { return {_mm512_set1_epi32(static_cast<int>(K))}; }
// One vpternlogd: Table is the truth table of the function.
template <int Table>
ORVANTA_ROUND_FN TRoundWord Logic(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {_mm512_ternarylogic_epi32(X.V, Y.V, Z.V, Table)};
}
ORVANTA_ROUND_FN TRoundWord Choose(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xCA>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Pick(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xE4>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Majority(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xE8>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Parity(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0x96>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord XorOrNot(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0x2D>(X, Y, Z); }

ORVANTA_ROUND_FN TRoundWord LoadState(const std::uint32_t* Words) { return {_mm512_loadu_si512(Words)}; }
ORVANTA_ROUND_FN void StoreState(std::uint32_t* Words, TRoundWord A) { _mm512_storeu_si512(Words, A.V); }

// Block N of every lane, transposed: X[W] holds word W of all sixteen lanes. The rows
// (one lane's block each) are interleaved by 32-bit and 64-bit unpacks within 128-bit
// quarters, then the quarters are put in place by two rounds of 128-bit shuffles:
// 64 shuffles for 16 blocks, where gathers would load the 256 words one by one.
ORVANTA_ROUND_FN void Transpose(__m512i* X, const std::uint8_t* const* Input, std::size_t N)
{
    __m512i R[16], T[16];
    for (std::size_t Lane = 0; Lane < kLanes; ++Lane)
        R[Lane] = _mm512_loadu_si512(Input[Lane] + N * 64);
    for (std::size_t I = 0; I < 16; I += 2) {
        T[I] = _mm512_unpacklo_epi32(R[I], R[I + 1]);
        T[I + 1] = _mm512_unpackhi_epi32(R[I], R[I + 1]);
    }
    // R[4K + E]: words E, E + 4, E + 8, E + 12 of lanes 4K..4K+3, one 128-bit quarter each.
    for (std::size_t K = 0; K < 16; K += 4) {
        R[K] = _mm512_unpacklo_epi64(T[K], T[K + 2]);
        R[K + 1] = _mm512_unpackhi_epi64(T[K], T[K + 2]);
        R[K + 2] = _mm512_unpacklo_epi64(T[K + 1], T[K + 3]);
        R[K + 3] = _mm512_unpackhi_epi64(T[K + 1], T[K + 3]);
    }
    for (std::size_t E = 0; E < 4; ++E) {
        const __m512i P0 = _mm512_shuffle_i32x4(R[E], R[4 + E], 0x44);
        const __m512i P1 = _mm512_shuffle_i32x4(R[E], R[4 + E], 0xEE);
        const __m512i Q0 = _mm512_shuffle_i32x4(R[8 + E], R[12 + E], 0x44);
        const __m512i Q1 = _mm512_shuffle_i32x4(R[8 + E], R[12 + E], 0xEE);
        X[E] = _mm512_shuffle_i32x4(P0, Q0, 0x88);
        X[4 + E] = _mm512_shuffle_i32x4(P0, Q0, 0xDD);
        X[8 + E] = _mm512_shuffle_i32x4(P1, Q1, 0x88);
        X[12 + E] = _mm512_shuffle_i32x4(P1, Q1, 0xDD);
    }
}

ORVANTA_ROUND_FN void LoadMessage(TRoundWord* X, const std::uint8_t* const* Input, std::size_t N)
{
    __m512i T[16];
    Transpose(T, Input, N);
    for (std::size_t W = 0; W < 16; ++W)
        X[W].V = T[W];
}

#include "MdLaneRounds.h"

// Two sets of sixteen lanes stepped together: in MD4 and MD5 every step waits for the
// one before it (four dependent instructions), so one register of lanes leaves the
// vector units idle between steps; a second, independent register fills those gaps.
// RIPEMD's two lines already give the processor two chains to overlap.
namespace twin {

constexpr std::size_t kLanes = 32;

struct TRoundWord {
    __m512i V[2];
};

ORVANTA_ROUND_FN TRoundWord operator+(TRoundWord A, TRoundWord B)
{
    return {{_mm512_add_epi32(A.V[0], B.V[0]), _mm512_add_epi32(A.V[1], B.V[1])}};
}
template <int S>
ORVANTA_ROUND_FN TRoundWord Rotl(TRoundWord A)
{
    return {{_mm512_rol_epi32(A.V[0], S), _mm512_rol_epi32(A.V[1], S)}};
}
ORVANTA_ROUND_FN TRoundWord Constant(std::uint32_t K)
{
    const __m512i V = _mm512_set1_epi32(static_cast<int>(K));
    return {{V, V}};
}
template <int Table>
ORVANTA_ROUND_FN TRoundWord Logic(TRoundWord X, TRoundWord Y, TRoundWord Z)
{
    return {{_mm512_ternarylogic_epi32(X.V[0], Y.V[0], Z.V[0], Table),
        _mm512_ternarylogic_epi32(X.V[1], Y.V[1], Z.V[1], Table)}};
}
ORVANTA_ROUND_FN TRoundWord Choose(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xCA>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Pick(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xE4>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Majority(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0xE8>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord Parity(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0x96>(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord XorOrNot(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Logic<0x2D>(X, Y, Z); }

ORVANTA_ROUND_FN TRoundWord LoadState(const std::uint32_t* Words)
{
    return {{_mm512_loadu_si512(Words), _mm512_loadu_si512(Words + 16)}};
}
ORVANTA_ROUND_FN void StoreState(std::uint32_t* Words, TRoundWord A)
{
    _mm512_storeu_si512(Words, A.V[0]);
    _mm512_storeu_si512(Words + 16, A.V[1]);
}

// Lanes 0-15 in the first register of each word, 16-31 in the second.
ORVANTA_ROUND_FN void LoadMessage(TRoundWord* X, const std::uint8_t* const* Input, std::size_t N)
{
    __m512i Low[16], High[16];
    Transpose(Low, Input, N);
    Transpose(High, Input + 16, N);
    for (std::size_t W = 0; W < 16; ++W)
        X[W] = {{Low[W], High[W]}};
}

#include "MdLaneRounds.h"

} // namespace twin

#undef ORVANTA_ROUND_FN

} // namespace

__attribute__((target("avx512f"))) void Md4LanesAvx512x2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    twin::RunLanes<4, twin::md4::Block>(State, Input, Count);
}

__attribute__((target("avx512f"))) void Md5LanesAvx512x2(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    twin::RunLanes<4, twin::md5::Block>(State, Input, Count);
}

__attribute__((target("avx512f"))) void Ripemd128LanesAvx512(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<4, ripemd128::Block>(State, Input, Count);
}

__attribute__((target("avx512f"))) void Ripemd160LanesAvx512(
    std::uint32_t* State, const std::uint8_t* const* Input, std::size_t Count) noexcept
{
    RunLanes<5, ripemd160::Block>(State, Input, Count);
}

} // namespace orvanta::x86

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
