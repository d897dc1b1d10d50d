#include "ShaNi.h"

#include "../Sha256Constants.h"

#include <cstring>
#include <immintrin.h>
#include <utility>

// Compiled for the SHA extensions function by function, so the rest of the program
// still runs on any x86-64.
#define ORVANTA_SHANI __attribute__((target("sha,sse4.1,ssse3")))

namespace orvanta::x86 {

namespace {

// The instructions keep the first word of the state and of the message in the highest
// of the four 32-bit lanes: the reverse of the order in memory.
constexpr int kReverseWords = 0x1B; // _mm_shuffle_epi32 lanes 3, 2, 1, 0

// ---- SHA-1 ----------------------------------------------------------------------------

// Group G of the twenty groups of four rounds, on E coming in from the group before and
// E going out to the next; the message schedule for later groups is built alongside,
// four words at a time in a ring of four registers.
template <int G>
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1Group(
    __m128i& Abcd, __m128i& EIn, __m128i& EOut, __m128i* Msg) noexcept
{
    // Rounds 0-19 Ch, 20-39 parity, 40-59 Maj, 60-79 parity, each with its constant:
    // the instruction's selector is the round number over 20.
    constexpr int kFunction = G / 5;
    if constexpr (G == 0)
        EIn = _mm_add_epi32(EIn, Msg[0]);
    else
        EIn = _mm_sha1nexte_epu32(EIn, Msg[G % 4]);
    EOut = Abcd;
    if constexpr (G >= 3 && G <= 18)
        Msg[(G + 1) % 4] = _mm_sha1msg2_epu32(Msg[(G + 1) % 4], Msg[G % 4]);
    Abcd = _mm_sha1rnds4_epu32(Abcd, EIn, kFunction);
    if constexpr (G >= 1 && G <= 16)
        Msg[(G + 3) % 4] = _mm_sha1msg1_epu32(Msg[(G + 3) % 4], Msg[G % 4]);
    if constexpr (G >= 2 && G <= 17)
        Msg[(G + 2) % 4] = _mm_xor_si128(Msg[(G + 2) % 4], Msg[G % 4]);
}

// The groups in order, the two E registers trading roles from one group to the next.
template <int... G>
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1Groups(
    std::integer_sequence<int, G...>, __m128i& Abcd, __m128i& E0, __m128i& E1, __m128i* Msg) noexcept
{
    ((G % 2 == 0 ? Sha1Group<G>(Abcd, E0, E1, Msg) : Sha1Group<G>(Abcd, E1, E0, Msg)), ...);
}

// Rounds of one SHA-1 block (already byte-swapped into Msg) on the state held as ABCD
// and E in vector registers.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1Rounds(__m128i& Abcd, __m128i& E0, __m128i* Msg) noexcept
{
    const __m128i AbcdSaved = Abcd;
    const __m128i ESaved = E0;
    __m128i E1;
    Sha1Groups(std::make_integer_sequence<int, 20>{}, Abcd, E0, E1, Msg);
    E0 = _mm_sha1nexte_epu32(E0, ESaved);
    Abcd = _mm_add_epi32(Abcd, AbcdSaved);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1LoadMessage(__m128i* Msg, const std::uint8_t* Block) noexcept
{
    // Reverses all sixteen bytes: each big-endian word is byte-swapped and the four
    // words land first-word-highest, as the instructions want them.
    const __m128i Swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    for (int I = 0; I < 4; ++I)
        Msg[I] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * I)), Swap);
}

// A, B, C, D first-word-highest; E alone in the highest lane, where SHA1NEXTE adds it.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1LoadState(
    const std::uint32_t* State, __m128i& Abcd, __m128i& E0) noexcept
{
    Abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), kReverseWords);
    E0 = _mm_set_epi32(static_cast<int>(State[4]), 0, 0, 0);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha1StoreState(std::uint32_t* State, __m128i Abcd, __m128i E0) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), _mm_shuffle_epi32(Abcd, kReverseWords));
    State[4] = static_cast<std::uint32_t>(_mm_extract_epi32(E0, 3));
}

// ---- SHA-256 --------------------------------------------------------------------------

// The state as the instructions want it: A, B, E, F in one register and C, D, G, H in
// the other, each first-word-highest.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256LoadState(
    const std::uint32_t* State, __m128i& State0, __m128i& State1) noexcept
{
    // 0xB1 swaps neighbouring words: lanes hold B A D C (lowest first).
    const __m128i Tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State)), 0xB1);
    // H G F E.
    State1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State + 4)), kReverseWords);
    // The upper half of H G F E below the lower half of B A D C: F E B A.
    State0 = _mm_alignr_epi8(Tmp, State1, 8);
    // 0xF0 takes the upper two words from Tmp: H G D C.
    State1 = _mm_blend_epi16(State1, Tmp, 0xF0);
}

// The inverse of Sha256LoadState, step by step.
[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256StoreState(
    std::uint32_t* State, __m128i State0, __m128i State1) noexcept
{
    const __m128i Tmp = _mm_shuffle_epi32(State0, kReverseWords); // A B E F
    State1 = _mm_shuffle_epi32(State1, 0xB1);                      // G H C D
    State0 = _mm_blend_epi16(Tmp, State1, 0xF0);                   // A B C D
    State1 = _mm_alignr_epi8(State1, Tmp, 8);                      // E F G H
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), State0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State + 4), State1);
}

[[gnu::always_inline]] ORVANTA_SHANI inline void Sha256Rounds(
    __m128i& State0, __m128i& State1, const std::uint8_t* Block) noexcept
{
    // Byte-swaps each big-endian word in place: SHA-256's message words keep memory
    // order, unlike SHA-1's.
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
            // W[t-7] for the next four words: the last word of the group before and
            // the first three of this one.
            const __m128i Carry = _mm_alignr_epi8(Msg[G % 4], Msg[(G + 3) % 4], 4);
            Msg[(G + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(Msg[(G + 1) % 4], Carry), Msg[G % 4]);
        }
        // SHA256RNDS2 takes its two W + K words from the low half: 0x0E moves the
        // upper two down for the second pair of rounds.
        Words = _mm_shuffle_epi32(Words, 0x0E);
        State0 = _mm_sha256rnds2_epu32(State0, State1, Words);
        if (G >= 1 && G <= 12)
            Msg[(G + 3) % 4] = _mm_sha256msg1_epu32(Msg[(G + 3) % 4], Msg[G % 4]);
    }

    State0 = _mm_add_epi32(State0, AbefSaved);
    State1 = _mm_add_epi32(State1, CdghSaved);
}

} // namespace

ORVANTA_SHANI void Sha1BlocksShaNi(
    std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    __m128i Abcd, E0;
    Sha1LoadState(State, Abcd, E0);
    for (; Count > 0; --Count, Input += 64) {
        std::memcpy(Block, Input, 64);
        __m128i Msg[4];
        Sha1LoadMessage(Msg, Block);
        Sha1Rounds(Abcd, E0, Msg);
        std::memset(Block, 0, 64);
    }
    Sha1StoreState(State, Abcd, E0);
}

ORVANTA_SHANI void Sha1BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    __m128i Abcd, E0;
    Sha1LoadState(State, Abcd, E0);
    __m128i Msg[4];
    Sha1LoadMessage(Msg, Block);
    Sha1Rounds(Abcd, E0, Msg);
    Sha1StoreState(State, Abcd, E0);
}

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
