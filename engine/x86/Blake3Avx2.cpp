// BLAKE3 on AVX2: eight inputs side by side, one 32-bit lane of each YMM register per
// input. Each block of the eight inputs is loaded row by row and transposed 8 x 8, so
// register I holds message word I of every input; rotations by 16 and 8 are byte
// shuffles, by 12 and 7 two shifts.

#include "Blake3Lanes.h"

#include <immintrin.h>

#define ORVANTA_BLAKE3_TARGET __attribute__((target("avx2")))
#define ORVANTA_BLAKE3_STEP [[gnu::always_inline]] inline ORVANTA_BLAKE3_TARGET

#include "../Blake3Rounds.h"

namespace orvanta::x86 {
namespace {

struct TYmm {
    using TReg = __m256i;
    ORVANTA_BLAKE3_STEP static TReg Set1(std::uint32_t X) noexcept { return _mm256_set1_epi32(static_cast<int>(X)); }
    ORVANTA_BLAKE3_STEP static TReg Add(TReg X, TReg Y) noexcept { return _mm256_add_epi32(X, Y); }
    ORVANTA_BLAKE3_STEP static TReg Xor(TReg X, TReg Y) noexcept { return _mm256_xor_si256(X, Y); }
    template <int N>
    ORVANTA_BLAKE3_STEP static TReg Rotr(TReg X) noexcept
    {
        if constexpr (N == 16)
            return _mm256_shuffle_epi8(X, _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13,
                                              12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
        else if constexpr (N == 8)
            return _mm256_shuffle_epi8(X, _mm256_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1, 12,
                                              15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1));
        else
            return _mm256_or_si256(_mm256_srli_epi32(X, N), _mm256_slli_epi32(X, 32 - N));
    }
};

// Row I (word J of input I) becomes row J (word J of every input).
ORVANTA_BLAKE3_STEP void Transpose8(__m256i* R) noexcept
{
    const __m256i T0 = _mm256_unpacklo_epi32(R[0], R[1]);
    const __m256i T1 = _mm256_unpackhi_epi32(R[0], R[1]);
    const __m256i T2 = _mm256_unpacklo_epi32(R[2], R[3]);
    const __m256i T3 = _mm256_unpackhi_epi32(R[2], R[3]);
    const __m256i T4 = _mm256_unpacklo_epi32(R[4], R[5]);
    const __m256i T5 = _mm256_unpackhi_epi32(R[4], R[5]);
    const __m256i T6 = _mm256_unpacklo_epi32(R[6], R[7]);
    const __m256i T7 = _mm256_unpackhi_epi32(R[6], R[7]);
    const __m256i U0 = _mm256_unpacklo_epi64(T0, T2);
    const __m256i U1 = _mm256_unpackhi_epi64(T0, T2);
    const __m256i U2 = _mm256_unpacklo_epi64(T1, T3);
    const __m256i U3 = _mm256_unpackhi_epi64(T1, T3);
    const __m256i U4 = _mm256_unpacklo_epi64(T4, T6);
    const __m256i U5 = _mm256_unpackhi_epi64(T4, T6);
    const __m256i U6 = _mm256_unpacklo_epi64(T5, T7);
    const __m256i U7 = _mm256_unpackhi_epi64(T5, T7);
    R[0] = _mm256_permute2x128_si256(U0, U4, 0x20);
    R[1] = _mm256_permute2x128_si256(U1, U5, 0x20);
    R[2] = _mm256_permute2x128_si256(U2, U6, 0x20);
    R[3] = _mm256_permute2x128_si256(U3, U7, 0x20);
    R[4] = _mm256_permute2x128_si256(U0, U4, 0x31);
    R[5] = _mm256_permute2x128_si256(U1, U5, 0x31);
    R[6] = _mm256_permute2x128_si256(U2, U6, 0x31);
    R[7] = _mm256_permute2x128_si256(U3, U7, 0x31);
}

ORVANTA_BLAKE3_TARGET void Kernel8(const std::uint8_t* const* Inputs, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    alignas(32) std::uint32_t Low[8], High[8];
    blake3::LaneCounters<8>(Counter, IncrementCounter, Low, High);
    const __m256i CounterLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(Low));
    const __m256i CounterHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(High));
    __m256i H[8];
    for (int I = 0; I < 8; ++I)
        H[I] = TYmm::Set1(Key[I]);
    __m256i M[16];
    for (std::size_t B = 0; B < Blocks; ++B) {
        const std::size_t At = B * blake3::kBlockSize;
        for (int I = 0; I < 8; ++I) {
            M[I] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Inputs[I] + At));
            M[I + 8] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Inputs[I] + At + 32));
        }
        Transpose8(M);
        Transpose8(M + 8);
        const std::uint32_t BlockFlags = Flags | (B == 0 ? FlagsStart : 0) | (B + 1 == Blocks ? FlagsEnd : 0);
        blake3::LaneCompress<TYmm>(H, M, CounterLow, CounterHigh, blake3::kBlockSize, BlockFlags);
    }
    // Back from word-major to input-major: row I is input I's chaining value.
    Transpose8(H);
    for (int I = 0; I < 8; ++I)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + I * blake3::kCvBytes), H[I]);
    // The message words are the input in another form.
    SecureZeroObject(M);
}

} // namespace

void Blake3ManyAvx2(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    // Three inputs or more: eight lanes cost less than three compressions one by one.
    blake3::ManyInGroups<8>(Kernel8, blake3::PortableMany, 3, Inputs, Count, Blocks, Key, Counter, IncrementCounter,
        Flags, FlagsStart, FlagsEnd, Out);
}

} // namespace orvanta::x86
