#include "Hashsha256.h"

#include "ByteOrder.h"
#include "CpuFeatures.h"
#include "x86/ShaNi.h"

#include <bit>

namespace orvanta {

namespace {

inline std::uint32_t Ch(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
inline std::uint32_t Maj(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return (X & Y) | (Z & (X | Y)); }
inline std::uint32_t BigSigma0(std::uint32_t X) noexcept { return std::rotr(X, 2) ^ std::rotr(X, 13) ^ std::rotr(X, 22); }
inline std::uint32_t BigSigma1(std::uint32_t X) noexcept { return std::rotr(X, 6) ^ std::rotr(X, 11) ^ std::rotr(X, 25); }
inline std::uint32_t SmallSigma0(std::uint32_t X) noexcept { return std::rotr(X, 7) ^ std::rotr(X, 18) ^ (X >> 3); }
inline std::uint32_t SmallSigma1(std::uint32_t X) noexcept { return std::rotr(X, 17) ^ std::rotr(X, 19) ^ (X >> 10); }

// T1 = h + Sigma1(e) + Ch(e, f, g) + K + W; T2 = Sigma0(a) + Maj(a, b, c); the words
// shift down one place, d becomes d + T1 and a becomes T1 + T2. Instead of moving eight
// words, each call names them in their new roles: only d and h are written.
inline void Step(std::uint32_t A, std::uint32_t B, std::uint32_t C, std::uint32_t& D, std::uint32_t E,
    std::uint32_t F, std::uint32_t G, std::uint32_t& H, std::uint32_t W, std::uint32_t K) noexcept
{
    const std::uint32_t T1 = H + BigSigma1(E) + Ch(E, F, G) + K + W;
    const std::uint32_t T2 = BigSigma0(A) + Maj(A, B, C);
    D += T1;
    H = T1 + T2;
}

// Schedule word T, made just before step T needs it: the extension then fills the idle
// slots of the steps' dependency chain instead of running as a loop before them
// (half as fast again as the separate loop, measured).
template <int T>
inline std::uint32_t Expand(std::uint32_t* W) noexcept
{
    W[T] = SmallSigma1(W[T - 2]) + W[T - 7] + SmallSigma0(W[T - 15]) + W[T - 16];
    return W[T];
}

// The portable block function: plain C++ for any processor.
void PortableBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t W[64];
    for (int T = 0; T < 16; ++T)
        W[T] = LoadWord<std::uint32_t, TByteOrder::BigEndian>(Block + 4 * T);
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    std::uint32_t E = State[4], F = State[5], G = State[6], H = State[7];

    Step(A, B, C, D, E, F, G, H, W[0], 0x428A2F98);
    Step(H, A, B, C, D, E, F, G, W[1], 0x71374491);
    Step(G, H, A, B, C, D, E, F, W[2], 0xB5C0FBCF);
    Step(F, G, H, A, B, C, D, E, W[3], 0xE9B5DBA5);
    Step(E, F, G, H, A, B, C, D, W[4], 0x3956C25B);
    Step(D, E, F, G, H, A, B, C, W[5], 0x59F111F1);
    Step(C, D, E, F, G, H, A, B, W[6], 0x923F82A4);
    Step(B, C, D, E, F, G, H, A, W[7], 0xAB1C5ED5);

    Step(A, B, C, D, E, F, G, H, W[8], 0xD807AA98);
    Step(H, A, B, C, D, E, F, G, W[9], 0x12835B01);
    Step(G, H, A, B, C, D, E, F, W[10], 0x243185BE);
    Step(F, G, H, A, B, C, D, E, W[11], 0x550C7DC3);
    Step(E, F, G, H, A, B, C, D, W[12], 0x72BE5D74);
    Step(D, E, F, G, H, A, B, C, W[13], 0x80DEB1FE);
    Step(C, D, E, F, G, H, A, B, W[14], 0x9BDC06A7);
    Step(B, C, D, E, F, G, H, A, W[15], 0xC19BF174);

    Step(A, B, C, D, E, F, G, H, Expand<16>(W), 0xE49B69C1);
    Step(H, A, B, C, D, E, F, G, Expand<17>(W), 0xEFBE4786);
    Step(G, H, A, B, C, D, E, F, Expand<18>(W), 0x0FC19DC6);
    Step(F, G, H, A, B, C, D, E, Expand<19>(W), 0x240CA1CC);
    Step(E, F, G, H, A, B, C, D, Expand<20>(W), 0x2DE92C6F);
    Step(D, E, F, G, H, A, B, C, Expand<21>(W), 0x4A7484AA);
    Step(C, D, E, F, G, H, A, B, Expand<22>(W), 0x5CB0A9DC);
    Step(B, C, D, E, F, G, H, A, Expand<23>(W), 0x76F988DA);

    Step(A, B, C, D, E, F, G, H, Expand<24>(W), 0x983E5152);
    Step(H, A, B, C, D, E, F, G, Expand<25>(W), 0xA831C66D);
    Step(G, H, A, B, C, D, E, F, Expand<26>(W), 0xB00327C8);
    Step(F, G, H, A, B, C, D, E, Expand<27>(W), 0xBF597FC7);
    Step(E, F, G, H, A, B, C, D, Expand<28>(W), 0xC6E00BF3);
    Step(D, E, F, G, H, A, B, C, Expand<29>(W), 0xD5A79147);
    Step(C, D, E, F, G, H, A, B, Expand<30>(W), 0x06CA6351);
    Step(B, C, D, E, F, G, H, A, Expand<31>(W), 0x14292967);

    Step(A, B, C, D, E, F, G, H, Expand<32>(W), 0x27B70A85);
    Step(H, A, B, C, D, E, F, G, Expand<33>(W), 0x2E1B2138);
    Step(G, H, A, B, C, D, E, F, Expand<34>(W), 0x4D2C6DFC);
    Step(F, G, H, A, B, C, D, E, Expand<35>(W), 0x53380D13);
    Step(E, F, G, H, A, B, C, D, Expand<36>(W), 0x650A7354);
    Step(D, E, F, G, H, A, B, C, Expand<37>(W), 0x766A0ABB);
    Step(C, D, E, F, G, H, A, B, Expand<38>(W), 0x81C2C92E);
    Step(B, C, D, E, F, G, H, A, Expand<39>(W), 0x92722C85);

    Step(A, B, C, D, E, F, G, H, Expand<40>(W), 0xA2BFE8A1);
    Step(H, A, B, C, D, E, F, G, Expand<41>(W), 0xA81A664B);
    Step(G, H, A, B, C, D, E, F, Expand<42>(W), 0xC24B8B70);
    Step(F, G, H, A, B, C, D, E, Expand<43>(W), 0xC76C51A3);
    Step(E, F, G, H, A, B, C, D, Expand<44>(W), 0xD192E819);
    Step(D, E, F, G, H, A, B, C, Expand<45>(W), 0xD6990624);
    Step(C, D, E, F, G, H, A, B, Expand<46>(W), 0xF40E3585);
    Step(B, C, D, E, F, G, H, A, Expand<47>(W), 0x106AA070);

    Step(A, B, C, D, E, F, G, H, Expand<48>(W), 0x19A4C116);
    Step(H, A, B, C, D, E, F, G, Expand<49>(W), 0x1E376C08);
    Step(G, H, A, B, C, D, E, F, Expand<50>(W), 0x2748774C);
    Step(F, G, H, A, B, C, D, E, Expand<51>(W), 0x34B0BCB5);
    Step(E, F, G, H, A, B, C, D, Expand<52>(W), 0x391C0CB3);
    Step(D, E, F, G, H, A, B, C, Expand<53>(W), 0x4ED8AA4A);
    Step(C, D, E, F, G, H, A, B, Expand<54>(W), 0x5B9CCA4F);
    Step(B, C, D, E, F, G, H, A, Expand<55>(W), 0x682E6FF3);

    Step(A, B, C, D, E, F, G, H, Expand<56>(W), 0x748F82EE);
    Step(H, A, B, C, D, E, F, G, Expand<57>(W), 0x78A5636F);
    Step(G, H, A, B, C, D, E, F, Expand<58>(W), 0x84C87814);
    Step(F, G, H, A, B, C, D, E, Expand<59>(W), 0x8CC70208);
    Step(E, F, G, H, A, B, C, D, Expand<60>(W), 0x90BEFFFA);
    Step(D, E, F, G, H, A, B, C, Expand<61>(W), 0xA4506CEB);
    Step(C, D, E, F, G, H, A, B, Expand<62>(W), 0xBEF9A3F7);
    Step(B, C, D, E, F, G, H, A, Expand<63>(W), 0xC67178F2);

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

} // namespace

// Chosen at the first block and kept for the life of the process.
const TBlockPath<std::uint32_t>& TSha256Framing::Path() noexcept
{
    static const TBlockPath<std::uint32_t> kPath = x86::ShaNiBuilt() && CpuFeatures().ShaNi
        ? TBlockPath<std::uint32_t>{x86::Sha256BlockShaNi, x86::Sha256BlocksShaNi}
        : PortablePath<TSha256Framing, PortableBlock>();
    return kPath;
}

} // namespace orvanta
