#include "ShaArmv8.h"

#include "../Sha256Constants.h"

#include <arm_neon.h>
#include <cstring>
#include <utility>

// Compiled for the Cryptography Extension function by function, so the rest of the
// program still runs on any ARMv8-A. The compiler's switch for the SHA-1 and SHA-256
// instructions also admits the AES ones, which nothing here uses.
#define ORVANTA_ARMV8_SHA __attribute__((target("+crypto")))

namespace orvanta::arm {

namespace {

// The message words are big-endian: byte-swapped within each 32-bit lane. The
// instructions keep the first word in lane 0, as in memory.
[[gnu::always_inline]] ORVANTA_ARMV8_SHA inline void LoadMessage(uint32x4_t* Msg, const std::uint8_t* Block) noexcept
{
    for (int I = 0; I < 4; ++I)
        Msg[I] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(Block + 16 * I)));
}

// ---- SHA-1 ----------------------------------------------------------------------------

// Group G of the twenty groups of four rounds: E comes in from the group before, and the
// E of the next group is a of this one, rotated (SHA1H). Once its words are used, Msg's
// register G % 4 is rebuilt into words 16 further on.
template <int G>
[[gnu::always_inline]] ORVANTA_ARMV8_SHA inline void Sha1Group(uint32x4_t& Abcd, std::uint32_t& E, uint32x4_t* Msg) noexcept
{
    // Rounds 0-19 Ch, 20-39 parity, 40-59 Maj, 60-79 parity, each with its constant.
    constexpr std::uint32_t kK[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    const uint32x4_t Words = vaddq_u32(Msg[G % 4], vdupq_n_u32(kK[G / 5]));
    const std::uint32_t NextE = vsha1h_u32(vgetq_lane_u32(Abcd, 0));
    if constexpr (G / 5 == 0)
        Abcd = vsha1cq_u32(Abcd, E, Words);
    else if constexpr (G / 5 == 2)
        Abcd = vsha1mq_u32(Abcd, E, Words);
    else
        Abcd = vsha1pq_u32(Abcd, E, Words);
    E = NextE;
    if constexpr (G < 16)
        Msg[G % 4] = vsha1su1q_u32(vsha1su0q_u32(Msg[G % 4], Msg[(G + 1) % 4], Msg[(G + 2) % 4]), Msg[(G + 3) % 4]);
}

template <int... G>
[[gnu::always_inline]] ORVANTA_ARMV8_SHA inline void Sha1Groups(
    std::integer_sequence<int, G...>, uint32x4_t& Abcd, std::uint32_t& E, uint32x4_t* Msg) noexcept
{
    (Sha1Group<G>(Abcd, E, Msg), ...);
}

[[gnu::always_inline]] ORVANTA_ARMV8_SHA inline void Sha1Rounds(
    uint32x4_t& Abcd, std::uint32_t& E, const std::uint8_t* Block) noexcept
{
    const uint32x4_t AbcdSaved = Abcd;
    const std::uint32_t ESaved = E;
    uint32x4_t Msg[4];
    LoadMessage(Msg, Block);
    Sha1Groups(std::make_integer_sequence<int, 20>{}, Abcd, E, Msg);
    Abcd = vaddq_u32(Abcd, AbcdSaved);
    E += ESaved;
}

// ---- SHA-256 --------------------------------------------------------------------------

// Sixteen groups of four rounds on ABCD and EFGH, each with its four W + K words; the
// schedule for later groups is built alongside, Msg's register G % 4 rebuilt into words
// 16 further on once its words are used.
[[gnu::always_inline]] ORVANTA_ARMV8_SHA inline void Sha256Rounds(
    uint32x4_t& Abcd, uint32x4_t& Efgh, const std::uint8_t* Block) noexcept
{
    const uint32x4_t AbcdSaved = Abcd;
    const uint32x4_t EfghSaved = Efgh;
    uint32x4_t Msg[4];
    LoadMessage(Msg, Block);
#pragma GCC unroll 16
    for (int G = 0; G < 16; ++G) {
        const uint32x4_t Words = vaddq_u32(Msg[G % 4], vld1q_u32(kSha256K + 4 * G));
        if (G < 12)
            Msg[G % 4] = vsha256su1q_u32(vsha256su0q_u32(Msg[G % 4], Msg[(G + 1) % 4]), Msg[(G + 2) % 4], Msg[(G + 3) % 4]);
        // SHA256H2 wants ABCD as it was before SHA256H's four rounds.
        const uint32x4_t AbcdBefore = Abcd;
        Abcd = vsha256hq_u32(Abcd, Efgh, Words);
        Efgh = vsha256h2q_u32(Efgh, AbcdBefore, Words);
    }
    Abcd = vaddq_u32(Abcd, AbcdSaved);
    Efgh = vaddq_u32(Efgh, EfghSaved);
}

} // namespace

ORVANTA_ARMV8_SHA void Sha1BlocksArmv8(
    std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    uint32x4_t Abcd = vld1q_u32(State);
    std::uint32_t E = State[4];
    for (; Count > 0; --Count, Input += 64) {
        std::memcpy(Block, Input, 64);
        Sha1Rounds(Abcd, E, Block);
        std::memset(Block, 0, 64);
    }
    vst1q_u32(State, Abcd);
    State[4] = E;
}

ORVANTA_ARMV8_SHA void Sha1BlockArmv8(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    uint32x4_t Abcd = vld1q_u32(State);
    std::uint32_t E = State[4];
    Sha1Rounds(Abcd, E, Block);
    vst1q_u32(State, Abcd);
    State[4] = E;
}

ORVANTA_ARMV8_SHA void Sha256BlocksArmv8(
    std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    uint32x4_t Abcd = vld1q_u32(State);
    uint32x4_t Efgh = vld1q_u32(State + 4);
    for (; Count > 0; --Count, Input += 64) {
        std::memcpy(Block, Input, 64);
        Sha256Rounds(Abcd, Efgh, Block);
        std::memset(Block, 0, 64);
    }
    vst1q_u32(State, Abcd);
    vst1q_u32(State + 4, Efgh);
}

ORVANTA_ARMV8_SHA void Sha256BlockArmv8(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    uint32x4_t Abcd = vld1q_u32(State);
    uint32x4_t Efgh = vld1q_u32(State + 4);
    Sha256Rounds(Abcd, Efgh, Block);
    vst1q_u32(State, Abcd);
    vst1q_u32(State + 4, Efgh);
}

} // namespace orvanta::arm
