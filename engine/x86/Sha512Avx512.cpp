#include "Sha512Avx512.h"

#include "../../platform/SecureZero.h"

#if defined(__x86_64__)

#include <bit>
#include <cstring>
#include <immintrin.h>

namespace orvanta::x86 {

namespace {

alignas(16) constexpr std::uint64_t kK[80] = {
    0x428A2F98D728AE22, 0x7137449123EF65CD, 0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC, 0x3956C25BF348B538, 
    0x59F111F1B605D019, 0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118, 0xD807AA98A3030242, 0x12835B0145706FBE, 
    0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2, 0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1, 0x9BDC06A725C71235, 
    0xC19BF174CF692694, 0xE49B69C19EF14AD2, 0xEFBE4786384F25E3, 0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65, 
    0x2DE92C6F592B0275, 0x4A7484AA6EA6E483, 0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5, 0x983E5152EE66DFAB, 
    0xA831C66D2DB43210, 0xB00327C898FB213F, 0xBF597FC7BEEF0EE4, 0xC6E00BF33DA88FC2, 0xD5A79147930AA725, 
    0x06CA6351E003826F, 0x142929670A0E6E70, 0x27B70A8546D22FFC, 0x2E1B21385C26C926, 0x4D2C6DFC5AC42AED, 
    0x53380D139D95B3DF, 0x650A73548BAF63DE, 0x766A0ABB3C77B2A8, 0x81C2C92E47EDAEE6, 0x92722C851482353B, 
    0xA2BFE8A14CF10364, 0xA81A664BBC423001, 0xC24B8B70D0F89791, 0xC76C51A30654BE30, 0xD192E819D6EF5218, 
    0xD69906245565A910, 0xF40E35855771202A, 0x106AA07032BBD1B8, 0x19A4C116B8D2D0C8, 0x1E376C085141AB53, 
    0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8, 0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB, 0x5B9CCA4F7763E373, 
    0x682E6FF3D6B2B8A3, 0x748F82EE5DEFB2FC, 0x78A5636F43172F60, 0x84C87814A1F0AB72, 0x8CC702081A6439EC, 
    0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9, 0xBEF9A3F7B2C67915, 0xC67178F2E372532B, 0xCA273ECEEA26619C, 
    0xD186B8C721C0C207, 0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178, 0x06F067AA72176FBA, 0x0A637DC5A2C898A6, 
    0x113F9804BEF90DAE, 0x1B710B35131C471B, 0x28DB77F523047D84, 0x32CAAB7B40C72493, 0x3C9EBE0A15C9BEBC, 
    0x431D67C49C100D4C, 0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A, 0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817};

} // namespace

bool Sha512VectorBuilt() noexcept
{
    return true;
}

#define ORVANTA_AVX512 __attribute__((target("avx2,bmi2,avx512f,avx512vl")))

namespace {

// The block's sixteen message words, byte-swapped, as pairs.
[[gnu::always_inline]] ORVANTA_AVX512 inline void LoadMessage(__m128i* Ring, const std::uint8_t* Block) noexcept
{
    const __m128i Swap = _mm_set_epi64x(0x08090A0B0C0D0E0FLL, 0x0001020304050607LL);
    for (int N = 0; N < 8; ++N)
        Ring[N] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * N)), Swap);
}

// Ring holds the message words on entry and the last sixteen schedule words as pairs
// on the way.
[[gnu::always_inline]] ORVANTA_AVX512 inline void Rounds(std::uint64_t* State, __m128i* Ring) noexcept
{
    // W[t] + K[t] for every step, filled two words at a time, 16 words ahead of the
    // step that reads them.
    alignas(16) std::uint64_t WK[80];
    for (int N = 0; N < 8; ++N)
        _mm_store_si128(reinterpret_cast<__m128i*>(WK + 2 * N),
            _mm_add_epi64(Ring[N], _mm_load_si128(reinterpret_cast<const __m128i*>(kK + 2 * N))));

    std::uint64_t A = State[0], B = State[1], C = State[2], D = State[3];
    std::uint64_t E = State[4], F = State[5], G = State[6], H = State[7];

#pragma GCC unroll 40
    for (int T = 0; T < 80; T += 2) {
        if (T + 16 < 80) {
            // Words 2N and 2N+1 from the pairs before them (ring indexes mod 8).
            const int N = T / 2 + 8;
            const __m128i Prev1 = Ring[(N - 1) % 8];
            const __m128i W7 = _mm_alignr_epi8(Ring[(N - 3) % 8], Ring[(N - 4) % 8], 8);
            const __m128i W15 = _mm_alignr_epi8(Ring[(N - 7) % 8], Ring[(N - 8) % 8], 8);
            const __m128i S1 = _mm_ternarylogic_epi64(
                _mm_ror_epi64(Prev1, 19), _mm_ror_epi64(Prev1, 61), _mm_srli_epi64(Prev1, 6), 0x96);
            const __m128i S0 = _mm_ternarylogic_epi64(
                _mm_ror_epi64(W15, 1), _mm_ror_epi64(W15, 8), _mm_srli_epi64(W15, 7), 0x96);
            const __m128i W = _mm_add_epi64(_mm_add_epi64(S1, W7), _mm_add_epi64(S0, Ring[(N - 8) % 8]));
            Ring[N % 8] = W;
            _mm_store_si128(reinterpret_cast<__m128i*>(WK + 2 * N),
                _mm_add_epi64(W, _mm_load_si128(reinterpret_cast<const __m128i*>(kK + 2 * N))));
        }
        for (int U = T; U < T + 2; ++U) {
            // What does not wait for this step's e and a is added first. (Also summing
            // d + h early would shorten e's chain by one more, but costs a register, and
            // the spills that follow cost more: measured.)
            std::uint64_t HK = H;
            // Straight from memory: g++ would otherwise move each word from a vector
            // register to a general one, an extra instruction on a busy port.
            __asm__("addq %1, %0" : "+r"(HK) : "m"(WK[U]));
            const std::uint64_t Ch = G ^ (E & (F ^ G));
            const std::uint64_t S1 = std::rotr(E, 14) ^ std::rotr(E, 18) ^ std::rotr(E, 41);
            const std::uint64_t T1 = (HK + Ch) + S1;
            const std::uint64_t NewE = D + T1;
            // Maj(a, b, c) = (a & (b ^ c)) + (b & c): the two terms share no bits.
            const std::uint64_t S0 = std::rotr(A, 28) ^ std::rotr(A, 34) ^ std::rotr(A, 39);
            const std::uint64_t NewA = ((T1 + (B & C)) + (A & (B ^ C))) + S0;
            H = G;
            G = F;
            F = E;
            E = NewE;
            D = C;
            C = B;
            B = A;
            A = NewA;
        }
    }

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
    State[5] += F;
    State[6] += G;
    State[7] += H;
    SecureZeroObject(WK);
}

} // namespace

ORVANTA_AVX512 void Sha512BlockAvx512(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    __m128i Ring[8];
    LoadMessage(Ring, Block);
    Rounds(State, Ring);
}

ORVANTA_AVX512 void Sha512BlocksAvx512(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept
{
    for (; Count > 0; --Count, Input += 128) {
        std::memcpy(Block, Input, 128);
        __m128i Ring[8];
        LoadMessage(Ring, Block);
        // Zeroed as soon as it is read rather than after the steps: stores to Block
        // just before the next block's loads made some runs a third slower, depending
        // on where the engine and the stack happened to lie (measured).
        std::memset(Block, 0, 128);
        Rounds(State, Ring);
    }
}

} // namespace orvanta::x86

#else

namespace orvanta::x86 {

bool Sha512VectorBuilt() noexcept
{
    return false;
}
void Sha512BlockAvx512(std::uint64_t*, const std::uint8_t*) noexcept {}
void Sha512BlocksAvx512(std::uint64_t*, std::uint8_t*, const std::uint8_t*, std::size_t) noexcept {}

} // namespace orvanta::x86

#endif
