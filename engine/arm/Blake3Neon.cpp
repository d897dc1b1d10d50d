// BLAKE3 on Advanced SIMD: four inputs side by side, one 32-bit lane of each Q register
// per input. Each block of the four inputs is loaded row by row and transposed 4 x 4 in
// groups of four words; rotation by 16 swaps half-words, the others shift and insert.

#include "Blake3Neon.h"

#include <arm_neon.h>

// Advanced SIMD is baseline on arm64: no target attribute is needed.
#define ORVANTA_BLAKE3_STEP [[gnu::always_inline]] inline

#include "../Blake3Rounds.h"

namespace orvanta::arm {
namespace {

struct TQ {
    using TReg = uint32x4_t;
    ORVANTA_BLAKE3_STEP static TReg Set1(std::uint32_t X) noexcept { return vdupq_n_u32(X); }
    ORVANTA_BLAKE3_STEP static TReg Add(TReg X, TReg Y) noexcept { return vaddq_u32(X, Y); }
    ORVANTA_BLAKE3_STEP static TReg Xor(TReg X, TReg Y) noexcept { return veorq_u32(X, Y); }
    template <int N>
    ORVANTA_BLAKE3_STEP static TReg Rotr(TReg X) noexcept
    {
        if constexpr (N == 16)
            return vreinterpretq_u32_u16(vrev32q_u16(vreinterpretq_u16_u32(X)));
        else
            return vsriq_n_u32(vshlq_n_u32(X, 32 - N), X, N);
    }
};

// Rows 0-3 (four words of one input each) become columns (one word of every input).
ORVANTA_BLAKE3_STEP void Transpose4(uint32x4_t* R) noexcept
{
    const uint32x4x2_t Ab = vtrnq_u32(R[0], R[1]); // a0 b0 a2 b2 | a1 b1 a3 b3
    const uint32x4x2_t Cd = vtrnq_u32(R[2], R[3]); // c0 d0 c2 d2 | c1 d1 c3 d3
    R[0] = vcombine_u32(vget_low_u32(Ab.val[0]), vget_low_u32(Cd.val[0]));
    R[1] = vcombine_u32(vget_low_u32(Ab.val[1]), vget_low_u32(Cd.val[1]));
    R[2] = vcombine_u32(vget_high_u32(Ab.val[0]), vget_high_u32(Cd.val[0]));
    R[3] = vcombine_u32(vget_high_u32(Ab.val[1]), vget_high_u32(Cd.val[1]));
}

void Kernel4(const std::uint8_t* const* Inputs, std::size_t Blocks, const std::uint32_t* Key, std::uint64_t Counter,
    bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    std::uint32_t Low[4], High[4];
    blake3::LaneCounters<4>(Counter, IncrementCounter, Low, High);
    const uint32x4_t CounterLow = vld1q_u32(Low);
    const uint32x4_t CounterHigh = vld1q_u32(High);
    uint32x4_t H[8];
    for (int I = 0; I < 8; ++I)
        H[I] = vdupq_n_u32(Key[I]);
    uint32x4_t M[16];
    for (std::size_t B = 0; B < Blocks; ++B) {
        const std::size_t At = B * blake3::kBlockSize;
        // Words 4G to 4G + 3 of input I in M[4G + I], then transposed in place. The
        // words are little-endian, as arm64 Linux runs.
        for (int G = 0; G < 4; ++G) {
            for (int I = 0; I < 4; ++I)
                M[4 * G + I] = vreinterpretq_u32_u8(vld1q_u8(Inputs[I] + At + 16 * G));
            Transpose4(M + 4 * G);
        }
        const std::uint32_t BlockFlags = Flags | (B == 0 ? FlagsStart : 0) | (B + 1 == Blocks ? FlagsEnd : 0);
        blake3::LaneCompress<TQ>(H, M, CounterLow, CounterHigh, blake3::kBlockSize, BlockFlags);
    }
    // Back to input-major: words 0-3 and 4-7 of each input.
    Transpose4(H);
    Transpose4(H + 4);
    for (int I = 0; I < 4; ++I) {
        vst1q_u8(Out + I * blake3::kCvBytes, vreinterpretq_u8_u32(H[I]));
        vst1q_u8(Out + I * blake3::kCvBytes + 16, vreinterpretq_u8_u32(H[4 + I]));
    }
    // The message words are the input in another form.
    SecureZeroObject(M);
}

} // namespace

void Blake3ManyNeon(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    // Three inputs or more: four lanes cost less than three compressions one by one.
    blake3::ManyInGroups<4>(Kernel4, blake3::PortableMany, 3, Inputs, Count, Blocks, Key, Counter, IncrementCounter,
        Flags, FlagsStart, FlagsEnd, Out);
}

} // namespace orvanta::arm
