#include "Hashsha256.h"

#include "ByteOrder.h"
#include "Sha256Constants.h"

#if defined(ORVANTA_ENGINE_SHANI)
#include "CpuFeatures.h"
#include "x86/ShaNi.h"
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
#include "CpuFeatures.h"
#include "arm/ShaArmv8.h"
#endif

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

    Step(A, B, C, D, E, F, G, H, W[0], kSha256K[0]);
    Step(H, A, B, C, D, E, F, G, W[1], kSha256K[1]);
    Step(G, H, A, B, C, D, E, F, W[2], kSha256K[2]);
    Step(F, G, H, A, B, C, D, E, W[3], kSha256K[3]);
    Step(E, F, G, H, A, B, C, D, W[4], kSha256K[4]);
    Step(D, E, F, G, H, A, B, C, W[5], kSha256K[5]);
    Step(C, D, E, F, G, H, A, B, W[6], kSha256K[6]);
    Step(B, C, D, E, F, G, H, A, W[7], kSha256K[7]);

    Step(A, B, C, D, E, F, G, H, W[8], kSha256K[8]);
    Step(H, A, B, C, D, E, F, G, W[9], kSha256K[9]);
    Step(G, H, A, B, C, D, E, F, W[10], kSha256K[10]);
    Step(F, G, H, A, B, C, D, E, W[11], kSha256K[11]);
    Step(E, F, G, H, A, B, C, D, W[12], kSha256K[12]);
    Step(D, E, F, G, H, A, B, C, W[13], kSha256K[13]);
    Step(C, D, E, F, G, H, A, B, W[14], kSha256K[14]);
    Step(B, C, D, E, F, G, H, A, W[15], kSha256K[15]);

    Step(A, B, C, D, E, F, G, H, Expand<16>(W), kSha256K[16]);
    Step(H, A, B, C, D, E, F, G, Expand<17>(W), kSha256K[17]);
    Step(G, H, A, B, C, D, E, F, Expand<18>(W), kSha256K[18]);
    Step(F, G, H, A, B, C, D, E, Expand<19>(W), kSha256K[19]);
    Step(E, F, G, H, A, B, C, D, Expand<20>(W), kSha256K[20]);
    Step(D, E, F, G, H, A, B, C, Expand<21>(W), kSha256K[21]);
    Step(C, D, E, F, G, H, A, B, Expand<22>(W), kSha256K[22]);
    Step(B, C, D, E, F, G, H, A, Expand<23>(W), kSha256K[23]);

    Step(A, B, C, D, E, F, G, H, Expand<24>(W), kSha256K[24]);
    Step(H, A, B, C, D, E, F, G, Expand<25>(W), kSha256K[25]);
    Step(G, H, A, B, C, D, E, F, Expand<26>(W), kSha256K[26]);
    Step(F, G, H, A, B, C, D, E, Expand<27>(W), kSha256K[27]);
    Step(E, F, G, H, A, B, C, D, Expand<28>(W), kSha256K[28]);
    Step(D, E, F, G, H, A, B, C, Expand<29>(W), kSha256K[29]);
    Step(C, D, E, F, G, H, A, B, Expand<30>(W), kSha256K[30]);
    Step(B, C, D, E, F, G, H, A, Expand<31>(W), kSha256K[31]);

    Step(A, B, C, D, E, F, G, H, Expand<32>(W), kSha256K[32]);
    Step(H, A, B, C, D, E, F, G, Expand<33>(W), kSha256K[33]);
    Step(G, H, A, B, C, D, E, F, Expand<34>(W), kSha256K[34]);
    Step(F, G, H, A, B, C, D, E, Expand<35>(W), kSha256K[35]);
    Step(E, F, G, H, A, B, C, D, Expand<36>(W), kSha256K[36]);
    Step(D, E, F, G, H, A, B, C, Expand<37>(W), kSha256K[37]);
    Step(C, D, E, F, G, H, A, B, Expand<38>(W), kSha256K[38]);
    Step(B, C, D, E, F, G, H, A, Expand<39>(W), kSha256K[39]);

    Step(A, B, C, D, E, F, G, H, Expand<40>(W), kSha256K[40]);
    Step(H, A, B, C, D, E, F, G, Expand<41>(W), kSha256K[41]);
    Step(G, H, A, B, C, D, E, F, Expand<42>(W), kSha256K[42]);
    Step(F, G, H, A, B, C, D, E, Expand<43>(W), kSha256K[43]);
    Step(E, F, G, H, A, B, C, D, Expand<44>(W), kSha256K[44]);
    Step(D, E, F, G, H, A, B, C, Expand<45>(W), kSha256K[45]);
    Step(C, D, E, F, G, H, A, B, Expand<46>(W), kSha256K[46]);
    Step(B, C, D, E, F, G, H, A, Expand<47>(W), kSha256K[47]);

    Step(A, B, C, D, E, F, G, H, Expand<48>(W), kSha256K[48]);
    Step(H, A, B, C, D, E, F, G, Expand<49>(W), kSha256K[49]);
    Step(G, H, A, B, C, D, E, F, Expand<50>(W), kSha256K[50]);
    Step(F, G, H, A, B, C, D, E, Expand<51>(W), kSha256K[51]);
    Step(E, F, G, H, A, B, C, D, Expand<52>(W), kSha256K[52]);
    Step(D, E, F, G, H, A, B, C, Expand<53>(W), kSha256K[53]);
    Step(C, D, E, F, G, H, A, B, Expand<54>(W), kSha256K[54]);
    Step(B, C, D, E, F, G, H, A, Expand<55>(W), kSha256K[55]);

    Step(A, B, C, D, E, F, G, H, Expand<56>(W), kSha256K[56]);
    Step(H, A, B, C, D, E, F, G, Expand<57>(W), kSha256K[57]);
    Step(G, H, A, B, C, D, E, F, Expand<58>(W), kSha256K[58]);
    Step(F, G, H, A, B, C, D, E, Expand<59>(W), kSha256K[59]);
    Step(E, F, G, H, A, B, C, D, Expand<60>(W), kSha256K[60]);
    Step(D, E, F, G, H, A, B, C, Expand<61>(W), kSha256K[61]);
    Step(C, D, E, F, G, H, A, B, Expand<62>(W), kSha256K[62]);
    Step(B, C, D, E, F, G, H, A, Expand<63>(W), kSha256K[63]);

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

// The hardware paths this build has and the processor offers; with ORVANTA_CPU=portable
// there are none. The portable path comes last, always.
TBlockPathList<std::uint32_t, 2> RunnablePaths() noexcept
{
    TBlockPathList<std::uint32_t, 2> List;
#if defined(ORVANTA_ENGINE_SHANI)
    if (CpuFeatures().ShaNi)
        List.Add({x86::Sha256BlockShaNi, x86::Sha256BlocksShaNi, "SHA extensions"});
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
    if (CpuFeatures().ArmSha256)
        List.Add({arm::Sha256BlockArmv8, arm::Sha256BlocksArmv8, "ARMv8 SHA-256 instructions"});
#endif
    List.Add(PortablePath<TSha256Framing, PortableBlock>());
    return List;
}

} // namespace

std::span<const TBlockPath<std::uint32_t>> TSha256Framing::Paths() noexcept
{
    static const TBlockPathList<std::uint32_t, 2> kPaths = RunnablePaths();
    return kPaths.View();
}

// Chosen at the first block and kept for the life of the process.
const TBlockPath<std::uint32_t>& TSha256Framing::Path() noexcept
{
    static const TBlockPath<std::uint32_t> kPath = Paths().front();
    return kPath;
}

} // namespace orvanta
