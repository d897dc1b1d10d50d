#include "Hashsha1.h"

#include "ByteOrder.h"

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
inline std::uint32_t Parity(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return X ^ Y ^ Z; }
inline std::uint32_t Maj(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return (X & Y) | (Z & (X | Y)); }

// T = (a <<< 5) + f(b, c, d) + e + K + W; e = d; d = c; c = b <<< 30; b = a; a = T.
// Instead of moving the five words, each call names them in their new roles, so T
// lands in the word that held e and only b is rotated in place.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t A, std::uint32_t& B, std::uint32_t C, std::uint32_t D, std::uint32_t& E,
    std::uint32_t W, std::uint32_t K) noexcept
{
    E += std::rotl(A, 5) + Fn(B, C, D) + W + K;
    B = std::rotl(B, 30);
}

// Schedule word T, made just before step T needs it. As a loop of its own the extension
// ran at a third of this speed: g++ vectorised it into 8-byte loads of words stored
// 4 bytes at a time a moment before, each of which waits for the stores to retire.
template <int T>
inline std::uint32_t Expand(std::uint32_t* W) noexcept
{
    W[T] = std::rotl(W[T - 3] ^ W[T - 8] ^ W[T - 14] ^ W[T - 16], 1);
    return W[T];
}

// The portable block function: plain C++ for any processor.
void PortableBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t W[80];
    for (int T = 0; T < 16; ++T)
        W[T] = LoadWord<std::uint32_t, TByteOrder::BigEndian>(Block + 4 * T);
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3], E = State[4];

    Step<Ch>(A, B, C, D, E, W[0], 0x5A827999);
    Step<Ch>(E, A, B, C, D, W[1], 0x5A827999);
    Step<Ch>(D, E, A, B, C, W[2], 0x5A827999);
    Step<Ch>(C, D, E, A, B, W[3], 0x5A827999);
    Step<Ch>(B, C, D, E, A, W[4], 0x5A827999);
    Step<Ch>(A, B, C, D, E, W[5], 0x5A827999);
    Step<Ch>(E, A, B, C, D, W[6], 0x5A827999);
    Step<Ch>(D, E, A, B, C, W[7], 0x5A827999);
    Step<Ch>(C, D, E, A, B, W[8], 0x5A827999);
    Step<Ch>(B, C, D, E, A, W[9], 0x5A827999);
    Step<Ch>(A, B, C, D, E, W[10], 0x5A827999);
    Step<Ch>(E, A, B, C, D, W[11], 0x5A827999);
    Step<Ch>(D, E, A, B, C, W[12], 0x5A827999);
    Step<Ch>(C, D, E, A, B, W[13], 0x5A827999);
    Step<Ch>(B, C, D, E, A, W[14], 0x5A827999);
    Step<Ch>(A, B, C, D, E, W[15], 0x5A827999);
    Step<Ch>(E, A, B, C, D, Expand<16>(W), 0x5A827999);
    Step<Ch>(D, E, A, B, C, Expand<17>(W), 0x5A827999);
    Step<Ch>(C, D, E, A, B, Expand<18>(W), 0x5A827999);
    Step<Ch>(B, C, D, E, A, Expand<19>(W), 0x5A827999);

    Step<Parity>(A, B, C, D, E, Expand<20>(W), 0x6ED9EBA1);
    Step<Parity>(E, A, B, C, D, Expand<21>(W), 0x6ED9EBA1);
    Step<Parity>(D, E, A, B, C, Expand<22>(W), 0x6ED9EBA1);
    Step<Parity>(C, D, E, A, B, Expand<23>(W), 0x6ED9EBA1);
    Step<Parity>(B, C, D, E, A, Expand<24>(W), 0x6ED9EBA1);
    Step<Parity>(A, B, C, D, E, Expand<25>(W), 0x6ED9EBA1);
    Step<Parity>(E, A, B, C, D, Expand<26>(W), 0x6ED9EBA1);
    Step<Parity>(D, E, A, B, C, Expand<27>(W), 0x6ED9EBA1);
    Step<Parity>(C, D, E, A, B, Expand<28>(W), 0x6ED9EBA1);
    Step<Parity>(B, C, D, E, A, Expand<29>(W), 0x6ED9EBA1);
    Step<Parity>(A, B, C, D, E, Expand<30>(W), 0x6ED9EBA1);
    Step<Parity>(E, A, B, C, D, Expand<31>(W), 0x6ED9EBA1);
    Step<Parity>(D, E, A, B, C, Expand<32>(W), 0x6ED9EBA1);
    Step<Parity>(C, D, E, A, B, Expand<33>(W), 0x6ED9EBA1);
    Step<Parity>(B, C, D, E, A, Expand<34>(W), 0x6ED9EBA1);
    Step<Parity>(A, B, C, D, E, Expand<35>(W), 0x6ED9EBA1);
    Step<Parity>(E, A, B, C, D, Expand<36>(W), 0x6ED9EBA1);
    Step<Parity>(D, E, A, B, C, Expand<37>(W), 0x6ED9EBA1);
    Step<Parity>(C, D, E, A, B, Expand<38>(W), 0x6ED9EBA1);
    Step<Parity>(B, C, D, E, A, Expand<39>(W), 0x6ED9EBA1);

    Step<Maj>(A, B, C, D, E, Expand<40>(W), 0x8F1BBCDC);
    Step<Maj>(E, A, B, C, D, Expand<41>(W), 0x8F1BBCDC);
    Step<Maj>(D, E, A, B, C, Expand<42>(W), 0x8F1BBCDC);
    Step<Maj>(C, D, E, A, B, Expand<43>(W), 0x8F1BBCDC);
    Step<Maj>(B, C, D, E, A, Expand<44>(W), 0x8F1BBCDC);
    Step<Maj>(A, B, C, D, E, Expand<45>(W), 0x8F1BBCDC);
    Step<Maj>(E, A, B, C, D, Expand<46>(W), 0x8F1BBCDC);
    Step<Maj>(D, E, A, B, C, Expand<47>(W), 0x8F1BBCDC);
    Step<Maj>(C, D, E, A, B, Expand<48>(W), 0x8F1BBCDC);
    Step<Maj>(B, C, D, E, A, Expand<49>(W), 0x8F1BBCDC);
    Step<Maj>(A, B, C, D, E, Expand<50>(W), 0x8F1BBCDC);
    Step<Maj>(E, A, B, C, D, Expand<51>(W), 0x8F1BBCDC);
    Step<Maj>(D, E, A, B, C, Expand<52>(W), 0x8F1BBCDC);
    Step<Maj>(C, D, E, A, B, Expand<53>(W), 0x8F1BBCDC);
    Step<Maj>(B, C, D, E, A, Expand<54>(W), 0x8F1BBCDC);
    Step<Maj>(A, B, C, D, E, Expand<55>(W), 0x8F1BBCDC);
    Step<Maj>(E, A, B, C, D, Expand<56>(W), 0x8F1BBCDC);
    Step<Maj>(D, E, A, B, C, Expand<57>(W), 0x8F1BBCDC);
    Step<Maj>(C, D, E, A, B, Expand<58>(W), 0x8F1BBCDC);
    Step<Maj>(B, C, D, E, A, Expand<59>(W), 0x8F1BBCDC);

    Step<Parity>(A, B, C, D, E, Expand<60>(W), 0xCA62C1D6);
    Step<Parity>(E, A, B, C, D, Expand<61>(W), 0xCA62C1D6);
    Step<Parity>(D, E, A, B, C, Expand<62>(W), 0xCA62C1D6);
    Step<Parity>(C, D, E, A, B, Expand<63>(W), 0xCA62C1D6);
    Step<Parity>(B, C, D, E, A, Expand<64>(W), 0xCA62C1D6);
    Step<Parity>(A, B, C, D, E, Expand<65>(W), 0xCA62C1D6);
    Step<Parity>(E, A, B, C, D, Expand<66>(W), 0xCA62C1D6);
    Step<Parity>(D, E, A, B, C, Expand<67>(W), 0xCA62C1D6);
    Step<Parity>(C, D, E, A, B, Expand<68>(W), 0xCA62C1D6);
    Step<Parity>(B, C, D, E, A, Expand<69>(W), 0xCA62C1D6);
    Step<Parity>(A, B, C, D, E, Expand<70>(W), 0xCA62C1D6);
    Step<Parity>(E, A, B, C, D, Expand<71>(W), 0xCA62C1D6);
    Step<Parity>(D, E, A, B, C, Expand<72>(W), 0xCA62C1D6);
    Step<Parity>(C, D, E, A, B, Expand<73>(W), 0xCA62C1D6);
    Step<Parity>(B, C, D, E, A, Expand<74>(W), 0xCA62C1D6);
    Step<Parity>(A, B, C, D, E, Expand<75>(W), 0xCA62C1D6);
    Step<Parity>(E, A, B, C, D, Expand<76>(W), 0xCA62C1D6);
    Step<Parity>(D, E, A, B, C, Expand<77>(W), 0xCA62C1D6);
    Step<Parity>(C, D, E, A, B, Expand<78>(W), 0xCA62C1D6);
    Step<Parity>(B, C, D, E, A, Expand<79>(W), 0xCA62C1D6);

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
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
        List.Add({x86::Sha1BlockShaNi, x86::Sha1BlocksShaNi, "SHA extensions"});
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
    if (CpuFeatures().ArmSha1)
        List.Add({arm::Sha1BlockArmv8, arm::Sha1BlocksArmv8, "ARMv8 SHA-1 instructions"});
#endif
    List.Add(PortablePath<TSha1Framing, PortableBlock>());
    return List;
}

} // namespace

std::span<const TBlockPath<std::uint32_t>> TSha1Framing::Paths() noexcept
{
    static const TBlockPathList<std::uint32_t, 2> kPaths = RunnablePaths();
    return kPaths.View();
}

// Chosen at the first block and kept for the life of the process.
const TBlockPath<std::uint32_t>& TSha1Framing::Path() noexcept
{
    static const TBlockPath<std::uint32_t> kPath = Paths().front();
    return kPath;
}

} // namespace orvanta
