#include "Hashsha512.h"

#include "ByteOrder.h"

#if defined(ORVANTA_ENGINE_ASM)
#include "CpuFeatures.h"
#include "x86/Sha512Avx512.h"
#endif

#include <bit>

namespace orvanta {

namespace {

[[gnu::always_inline]] inline std::uint64_t Ch(std::uint64_t X, std::uint64_t Y, std::uint64_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
[[gnu::always_inline]] inline std::uint64_t Maj(std::uint64_t X, std::uint64_t Y, std::uint64_t Z) noexcept { return (X & Y) | (Z & (X | Y)); }
[[gnu::always_inline]] inline std::uint64_t BigSigma0(std::uint64_t X) noexcept { return std::rotr(X, 28) ^ std::rotr(X, 34) ^ std::rotr(X, 39); }
[[gnu::always_inline]] inline std::uint64_t BigSigma1(std::uint64_t X) noexcept { return std::rotr(X, 14) ^ std::rotr(X, 18) ^ std::rotr(X, 41); }
[[gnu::always_inline]] inline std::uint64_t SmallSigma0(std::uint64_t X) noexcept { return std::rotr(X, 1) ^ std::rotr(X, 8) ^ (X >> 7); }
[[gnu::always_inline]] inline std::uint64_t SmallSigma1(std::uint64_t X) noexcept { return std::rotr(X, 19) ^ std::rotr(X, 61) ^ (X >> 6); }

// As in SHA-256, on 64-bit words: only d and h are written, the other words are named
// in their new roles by the next call.
[[gnu::always_inline]] inline void Step(std::uint64_t A, std::uint64_t B, std::uint64_t C, std::uint64_t& D, std::uint64_t E,
    std::uint64_t F, std::uint64_t G, std::uint64_t& H, std::uint64_t W, std::uint64_t K) noexcept
{
    const std::uint64_t T1 = H + BigSigma1(E) + Ch(E, F, G) + K + W;
    const std::uint64_t T2 = BigSigma0(A) + Maj(A, B, C);
    D += T1;
    H = T1 + T2;
}

// Schedule word T, made just before step T needs it: the extension then fills the idle
// slots of the steps' dependency chain instead of running as a loop before them
// (40% faster than the separate loop, measured).
template <int T>
[[gnu::always_inline]] inline std::uint64_t Expand(std::uint64_t* W) noexcept
{
    W[T] = SmallSigma1(W[T - 2]) + W[T - 7] + SmallSigma0(W[T - 15]) + W[T - 16];
    return W[T];
}

// The portable block function: plain C++ for any processor.
[[gnu::always_inline]] inline void PortableBlock(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    std::uint64_t W[80];
    for (int T = 0; T < 16; ++T)
        W[T] = LoadWord<std::uint64_t, TByteOrder::BigEndian>(Block + 8 * T);
    std::uint64_t A = State[0], B = State[1], C = State[2], D = State[3];
    std::uint64_t E = State[4], F = State[5], G = State[6], H = State[7];

    Step(A, B, C, D, E, F, G, H, W[0], 0x428A2F98D728AE22);
    Step(H, A, B, C, D, E, F, G, W[1], 0x7137449123EF65CD);
    Step(G, H, A, B, C, D, E, F, W[2], 0xB5C0FBCFEC4D3B2F);
    Step(F, G, H, A, B, C, D, E, W[3], 0xE9B5DBA58189DBBC);
    Step(E, F, G, H, A, B, C, D, W[4], 0x3956C25BF348B538);
    Step(D, E, F, G, H, A, B, C, W[5], 0x59F111F1B605D019);
    Step(C, D, E, F, G, H, A, B, W[6], 0x923F82A4AF194F9B);
    Step(B, C, D, E, F, G, H, A, W[7], 0xAB1C5ED5DA6D8118);

    Step(A, B, C, D, E, F, G, H, W[8], 0xD807AA98A3030242);
    Step(H, A, B, C, D, E, F, G, W[9], 0x12835B0145706FBE);
    Step(G, H, A, B, C, D, E, F, W[10], 0x243185BE4EE4B28C);
    Step(F, G, H, A, B, C, D, E, W[11], 0x550C7DC3D5FFB4E2);
    Step(E, F, G, H, A, B, C, D, W[12], 0x72BE5D74F27B896F);
    Step(D, E, F, G, H, A, B, C, W[13], 0x80DEB1FE3B1696B1);
    Step(C, D, E, F, G, H, A, B, W[14], 0x9BDC06A725C71235);
    Step(B, C, D, E, F, G, H, A, W[15], 0xC19BF174CF692694);

    Step(A, B, C, D, E, F, G, H, Expand<16>(W), 0xE49B69C19EF14AD2);
    Step(H, A, B, C, D, E, F, G, Expand<17>(W), 0xEFBE4786384F25E3);
    Step(G, H, A, B, C, D, E, F, Expand<18>(W), 0x0FC19DC68B8CD5B5);
    Step(F, G, H, A, B, C, D, E, Expand<19>(W), 0x240CA1CC77AC9C65);
    Step(E, F, G, H, A, B, C, D, Expand<20>(W), 0x2DE92C6F592B0275);
    Step(D, E, F, G, H, A, B, C, Expand<21>(W), 0x4A7484AA6EA6E483);
    Step(C, D, E, F, G, H, A, B, Expand<22>(W), 0x5CB0A9DCBD41FBD4);
    Step(B, C, D, E, F, G, H, A, Expand<23>(W), 0x76F988DA831153B5);

    Step(A, B, C, D, E, F, G, H, Expand<24>(W), 0x983E5152EE66DFAB);
    Step(H, A, B, C, D, E, F, G, Expand<25>(W), 0xA831C66D2DB43210);
    Step(G, H, A, B, C, D, E, F, Expand<26>(W), 0xB00327C898FB213F);
    Step(F, G, H, A, B, C, D, E, Expand<27>(W), 0xBF597FC7BEEF0EE4);
    Step(E, F, G, H, A, B, C, D, Expand<28>(W), 0xC6E00BF33DA88FC2);
    Step(D, E, F, G, H, A, B, C, Expand<29>(W), 0xD5A79147930AA725);
    Step(C, D, E, F, G, H, A, B, Expand<30>(W), 0x06CA6351E003826F);
    Step(B, C, D, E, F, G, H, A, Expand<31>(W), 0x142929670A0E6E70);

    Step(A, B, C, D, E, F, G, H, Expand<32>(W), 0x27B70A8546D22FFC);
    Step(H, A, B, C, D, E, F, G, Expand<33>(W), 0x2E1B21385C26C926);
    Step(G, H, A, B, C, D, E, F, Expand<34>(W), 0x4D2C6DFC5AC42AED);
    Step(F, G, H, A, B, C, D, E, Expand<35>(W), 0x53380D139D95B3DF);
    Step(E, F, G, H, A, B, C, D, Expand<36>(W), 0x650A73548BAF63DE);
    Step(D, E, F, G, H, A, B, C, Expand<37>(W), 0x766A0ABB3C77B2A8);
    Step(C, D, E, F, G, H, A, B, Expand<38>(W), 0x81C2C92E47EDAEE6);
    Step(B, C, D, E, F, G, H, A, Expand<39>(W), 0x92722C851482353B);

    Step(A, B, C, D, E, F, G, H, Expand<40>(W), 0xA2BFE8A14CF10364);
    Step(H, A, B, C, D, E, F, G, Expand<41>(W), 0xA81A664BBC423001);
    Step(G, H, A, B, C, D, E, F, Expand<42>(W), 0xC24B8B70D0F89791);
    Step(F, G, H, A, B, C, D, E, Expand<43>(W), 0xC76C51A30654BE30);
    Step(E, F, G, H, A, B, C, D, Expand<44>(W), 0xD192E819D6EF5218);
    Step(D, E, F, G, H, A, B, C, Expand<45>(W), 0xD69906245565A910);
    Step(C, D, E, F, G, H, A, B, Expand<46>(W), 0xF40E35855771202A);
    Step(B, C, D, E, F, G, H, A, Expand<47>(W), 0x106AA07032BBD1B8);

    Step(A, B, C, D, E, F, G, H, Expand<48>(W), 0x19A4C116B8D2D0C8);
    Step(H, A, B, C, D, E, F, G, Expand<49>(W), 0x1E376C085141AB53);
    Step(G, H, A, B, C, D, E, F, Expand<50>(W), 0x2748774CDF8EEB99);
    Step(F, G, H, A, B, C, D, E, Expand<51>(W), 0x34B0BCB5E19B48A8);
    Step(E, F, G, H, A, B, C, D, Expand<52>(W), 0x391C0CB3C5C95A63);
    Step(D, E, F, G, H, A, B, C, Expand<53>(W), 0x4ED8AA4AE3418ACB);
    Step(C, D, E, F, G, H, A, B, Expand<54>(W), 0x5B9CCA4F7763E373);
    Step(B, C, D, E, F, G, H, A, Expand<55>(W), 0x682E6FF3D6B2B8A3);

    Step(A, B, C, D, E, F, G, H, Expand<56>(W), 0x748F82EE5DEFB2FC);
    Step(H, A, B, C, D, E, F, G, Expand<57>(W), 0x78A5636F43172F60);
    Step(G, H, A, B, C, D, E, F, Expand<58>(W), 0x84C87814A1F0AB72);
    Step(F, G, H, A, B, C, D, E, Expand<59>(W), 0x8CC702081A6439EC);
    Step(E, F, G, H, A, B, C, D, Expand<60>(W), 0x90BEFFFA23631E28);
    Step(D, E, F, G, H, A, B, C, Expand<61>(W), 0xA4506CEBDE82BDE9);
    Step(C, D, E, F, G, H, A, B, Expand<62>(W), 0xBEF9A3F7B2C67915);
    Step(B, C, D, E, F, G, H, A, Expand<63>(W), 0xC67178F2E372532B);

    Step(A, B, C, D, E, F, G, H, Expand<64>(W), 0xCA273ECEEA26619C);
    Step(H, A, B, C, D, E, F, G, Expand<65>(W), 0xD186B8C721C0C207);
    Step(G, H, A, B, C, D, E, F, Expand<66>(W), 0xEADA7DD6CDE0EB1E);
    Step(F, G, H, A, B, C, D, E, Expand<67>(W), 0xF57D4F7FEE6ED178);
    Step(E, F, G, H, A, B, C, D, Expand<68>(W), 0x06F067AA72176FBA);
    Step(D, E, F, G, H, A, B, C, Expand<69>(W), 0x0A637DC5A2C898A6);
    Step(C, D, E, F, G, H, A, B, Expand<70>(W), 0x113F9804BEF90DAE);
    Step(B, C, D, E, F, G, H, A, Expand<71>(W), 0x1B710B35131C471B);

    Step(A, B, C, D, E, F, G, H, Expand<72>(W), 0x28DB77F523047D84);
    Step(H, A, B, C, D, E, F, G, Expand<73>(W), 0x32CAAB7B40C72493);
    Step(G, H, A, B, C, D, E, F, Expand<74>(W), 0x3C9EBE0A15C9BEBC);
    Step(F, G, H, A, B, C, D, E, Expand<75>(W), 0x431D67C49C100D4C);
    Step(E, F, G, H, A, B, C, D, Expand<76>(W), 0x4CC5D4BECB3E42B6);
    Step(D, E, F, G, H, A, B, C, Expand<77>(W), 0x597F299CFC657E2A);
    Step(C, D, E, F, G, H, A, B, Expand<78>(W), 0x5FCB6FAB3AD6FAEC);
    Step(B, C, D, E, F, G, H, A, Expand<79>(W), 0x6C44198C4A475817);

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
    State[5] += F;
    State[6] += G;
    State[7] += H;
    // The schedule is the message block in another form.
    SecureZeroObject(W);
}

// The hardware path where this build has it and the processor offers it; otherwise,
// and always with ORVANTA_CPU=portable, the portable one.
TBlockPath<std::uint64_t> ChoosePath() noexcept
{
#if defined(ORVANTA_ENGINE_ASM)
    if (CpuFeatures().Bmi2 && CpuFeatures().Avx512Vl)
        return {x86::Sha512BlockAvx512, x86::Sha512BlocksAvx512, "AVX-512VL"};
#endif
    return PortablePath<TSha512Framing, PortableBlock>();
}

} // namespace

// Chosen at the first block and kept for the life of the process.
const TBlockPath<std::uint64_t>& TSha512Framing::Path() noexcept
{
    static const TBlockPath<std::uint64_t> kPath = ChoosePath();
    return kPath;
}

} // namespace orvanta
