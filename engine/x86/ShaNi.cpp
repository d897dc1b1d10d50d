#include "ShaNi.h"

#if defined(__x86_64__)

#include <cstring>
#include <immintrin.h>

// Compiled for the SHA extensions function by function, so the rest of the program
// still runs on any x86-64.
#define ORVANTA_SHANI __attribute__((target("sha,sse4.1,ssse3")))

namespace orvanta::x86 {

bool ShaNiBuilt() noexcept
{
    return true;
}

namespace {

// Rounds of one SHA-1 block (already byte-swapped into Msg) on the state held as ABCD
// and E in vector registers.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1Rounds(__m128i& Abcd, __m128i& E0, __m128i* Msg) noexcept
{
    const __m128i AbcdSaved = Abcd;
    const __m128i ESaved = E0;
    __m128i E1;

    // Twenty groups of four rounds; the message schedule for later groups is built
    // alongside, four words at a time.
#define ORVANTA_SHA1_GROUP(G, EIN, EOUT, FUNC)                                                                      \
    EIN = (G) == 0 ? _mm_add_epi32(EIN, Msg[0]) : _mm_sha1nexte_epu32(EIN, Msg[(G) % 4]);                          \
    EOUT = Abcd;                                                                                                   \
    if ((G) >= 3 && (G) <= 18)                                                                                     \
        Msg[((G) + 1) % 4] = _mm_sha1msg2_epu32(Msg[((G) + 1) % 4], Msg[(G) % 4]);                                  \
    Abcd = _mm_sha1rnds4_epu32(Abcd, EIN, FUNC);                                                                   \
    if ((G) >= 1 && (G) <= 16)                                                                                     \
        Msg[((G) + 3) % 4] = _mm_sha1msg1_epu32(Msg[((G) + 3) % 4], Msg[(G) % 4]);                                  \
    if ((G) >= 2 && (G) <= 17)                                                                                     \
        Msg[((G) + 2) % 4] = _mm_xor_si128(Msg[((G) + 2) % 4], Msg[(G) % 4]);

    ORVANTA_SHA1_GROUP(0, E0, E1, 0)
    ORVANTA_SHA1_GROUP(1, E1, E0, 0)
    ORVANTA_SHA1_GROUP(2, E0, E1, 0)
    ORVANTA_SHA1_GROUP(3, E1, E0, 0)
    ORVANTA_SHA1_GROUP(4, E0, E1, 0)
    ORVANTA_SHA1_GROUP(5, E1, E0, 1)
    ORVANTA_SHA1_GROUP(6, E0, E1, 1)
    ORVANTA_SHA1_GROUP(7, E1, E0, 1)
    ORVANTA_SHA1_GROUP(8, E0, E1, 1)
    ORVANTA_SHA1_GROUP(9, E1, E0, 1)
    ORVANTA_SHA1_GROUP(10, E0, E1, 2)
    ORVANTA_SHA1_GROUP(11, E1, E0, 2)
    ORVANTA_SHA1_GROUP(12, E0, E1, 2)
    ORVANTA_SHA1_GROUP(13, E1, E0, 2)
    ORVANTA_SHA1_GROUP(14, E0, E1, 2)
    ORVANTA_SHA1_GROUP(15, E1, E0, 3)
    ORVANTA_SHA1_GROUP(16, E0, E1, 3)
    ORVANTA_SHA1_GROUP(17, E1, E0, 3)
    ORVANTA_SHA1_GROUP(18, E0, E1, 3)
    ORVANTA_SHA1_GROUP(19, E1, E0, 3)
#undef ORVANTA_SHA1_GROUP

    E0 = _mm_sha1nexte_epu32(E0, ESaved);
    Abcd = _mm_add_epi32(Abcd, AbcdSaved);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1LoadMessage(__m128i* Msg, const std::uint8_t* Block) noexcept
{
    const __m128i Swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    for (int I = 0; I < 4; ++I)
        Msg[I] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * I)), Swap);
}

} // namespace

ORVANTA_SHANI void Sha1BlocksShaNi(
    std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    __m128i Abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0x1B);
    __m128i E0 = _mm_set_epi32(static_cast<int>(State[4]), 0, 0, 0);
    for (; Count > 0; --Count, Input += 64) {
        std::memcpy(Block, Input, 64);
        __m128i Msg[4];
        Sha1LoadMessage(Msg, Block);
        Sha1Rounds(Abcd, E0, Msg);
        std::memset(Block, 0, 64);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_shuffle_epi32(Abcd, 0x1B));
    State[4] = static_cast<std::uint32_t>(_mm_extract_epi32(E0, 3));
}

ORVANTA_SHANI void Sha1BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    __m128i Abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0x1B);
    __m128i E0 = _mm_set_epi32(static_cast<int>(State[4]), 0, 0, 0);
    __m128i Msg[4];
    Sha1LoadMessage(Msg, Block);
    Sha1Rounds(Abcd, E0, Msg);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_shuffle_epi32(Abcd, 0x1B));
    State[4] = static_cast<std::uint32_t>(_mm_extract_epi32(E0, 3));
}

namespace {

alignas(16) constexpr std::uint32_t kSha256K[64] = {0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B,
    0x59F111F1, 0x923F82A4, 0xAB1C5ED5, 0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE,
    0x9BDC06A7, 0xC19BF174, 0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC,
    0x76F988DA, 0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85, 0xA2BFE8A1,
    0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070, 0x19A4C116, 0x1E376C08,
    0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3, 0x748F82EE, 0x78A5636F, 0x84C87814,
    0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

} // namespace

namespace {

// The state as the instructions want it: ABEF and CDGH.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256LoadState(
    const std::uint32_t* State, __m128i& State0, __m128i& State1) noexcept
{
    const __m128i Tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0xB1);
    State1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State + 4)), 0x1B);
    State0 = _mm_alignr_epi8(Tmp, State1, 8);
    State1 = _mm_blend_epi16(State1, Tmp, 0xF0);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256StoreState(
    std::uint32_t* State, __m128i State0, __m128i State1) noexcept
{
    const __m128i Tmp = _mm_shuffle_epi32(State0, 0x1B);
    State1 = _mm_shuffle_epi32(State1, 0xB1);
    State0 = _mm_blend_epi16(Tmp, State1, 0xF0);
    State1 = _mm_alignr_epi8(State1, Tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), State0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State + 4), State1);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256Rounds(
    __m128i& State0, __m128i& State1, const std::uint8_t* Block) noexcept
{
    const __m128i Swap = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    const __m128i AbefSaved = State0;
    const __m128i CdghSaved = State1;
    __m128i Msg[4];
    for (int I = 0; I < 4; ++I)
        Msg[I] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * I)), Swap);

    // Sixteen groups of four rounds, building the schedule for later groups alongside.
#pragma GCC unroll 16
    for (int G = 0; G < 16; ++G) {
        __m128i Words = _mm_add_epi32(Msg[G % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * G)));
        State1 = _mm_sha256rnds2_epu32(State1, State0, Words);
        if (G >= 3 && G <= 14) {
            const __m128i Carry = _mm_alignr_epi8(Msg[G % 4], Msg[(G + 3) % 4], 4);
            Msg[(G + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(Msg[(G + 1) % 4], Carry), Msg[G % 4]);
        }
        Words = _mm_shuffle_epi32(Words, 0x0E);
        State0 = _mm_sha256rnds2_epu32(State0, State1, Words);
        if (G >= 1 && G <= 12)
            Msg[(G + 3) % 4] = _mm_sha256msg1_epu32(Msg[(G + 3) % 4], Msg[G % 4]);
    }

    State0 = _mm_add_epi32(State0, AbefSaved);
    State1 = _mm_add_epi32(State1, CdghSaved);
}

} // namespace

ORVANTA_SHANI void Sha256BlocksShaNi(
    std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    __m128i State0, State1;
    Sha256LoadState(State, State0, State1);
    for (; Count > 0; --Count, Input += 64) {
        std::memcpy(Block, Input, 64);
        Sha256Rounds(State0, State1, Block);
        std::memset(Block, 0, 64);
    }
    Sha256StoreState(State, State0, State1);
}

ORVANTA_SHANI void Sha256BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    __m128i State0, State1;
    Sha256LoadState(State, State0, State1);
    Sha256Rounds(State0, State1, Block);
    Sha256StoreState(State, State0, State1);
}

} // namespace orvanta::x86

#else

namespace orvanta::x86 {

bool ShaNiBuilt() noexcept
{
    return false;
}
void Sha1BlockShaNi(std::uint32_t*, const std::uint8_t*) noexcept {}
void Sha256BlockShaNi(std::uint32_t*, const std::uint8_t*) noexcept {}
void Sha1BlocksShaNi(std::uint32_t*, std::uint8_t*, const std::uint8_t*, std::size_t) noexcept {}
void Sha256BlocksShaNi(std::uint32_t*, std::uint8_t*, const std::uint8_t*, std::size_t) noexcept {}

} // namespace orvanta::x86

#endif
