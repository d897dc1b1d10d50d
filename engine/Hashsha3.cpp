#include "Hashsha3.h"

#include "CpuFeatures.h"
#include "PathList.h"

#if defined(ORVANTA_ENGINE_ASM)
#include "x86/Sha3Bmi.h"
#endif

#include <bit>
#include <cstring>

namespace orvanta {

namespace {

// Iota's round constants.
constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// The 25 lanes as named locals, Lxy at x + 5y, so that after inlining every lane
// lives in a register (or a fixed stack slot) and no index is computed at run time.
struct TLanes {
    std::uint64_t L00, L10, L20, L30, L40;
    std::uint64_t L01, L11, L21, L31, L41;
    std::uint64_t L02, L12, L22, L32, L42;
    std::uint64_t L03, L13, L23, L33, L43;
    std::uint64_t L04, L14, L24, L34, L44;
};
static_assert(sizeof(TLanes) == 25 * sizeof(std::uint64_t));

// Lane complementing: the rounds keep six lanes, (1,0), (2,0), (3,1), (2,2), (2,3) and
// (0,4), inverted. Theta and rho-pi are linear, so they carry the inversions along; with
// them placed so, chi's not-and on each row can mostly be an and or an or of the stored
// lanes, 8 nots a round instead of 25 (each row's formulas below follow from the pattern;
// the output lanes come out inverted in the same six places).
constexpr std::size_t kComplemented[6] = {1, 2, 8, 12, 17, 20};

// One round from A into E, E a second set of lanes so that rho and pi, which move
// every lane, need no temporary cycle through the state. Theta's column parities C and
// their spread D; then each row of the result is its five lanes after theta, turned by
// rho and gathered by pi (lane (x, y) goes to (y, 2x + 3y)), through chi; iota on the
// first lane.
[[gnu::always_inline]] inline void Round(const TLanes& A, TLanes& E, std::uint64_t RoundConstant) noexcept
{
    const std::uint64_t C0 = A.L00 ^ A.L01 ^ A.L02 ^ A.L03 ^ A.L04;
    const std::uint64_t C1 = A.L10 ^ A.L11 ^ A.L12 ^ A.L13 ^ A.L14;
    const std::uint64_t C2 = A.L20 ^ A.L21 ^ A.L22 ^ A.L23 ^ A.L24;
    const std::uint64_t C3 = A.L30 ^ A.L31 ^ A.L32 ^ A.L33 ^ A.L34;
    const std::uint64_t C4 = A.L40 ^ A.L41 ^ A.L42 ^ A.L43 ^ A.L44;
    const std::uint64_t D0 = C4 ^ std::rotl(C1, 1);
    const std::uint64_t D1 = C0 ^ std::rotl(C2, 1);
    const std::uint64_t D2 = C1 ^ std::rotl(C3, 1);
    const std::uint64_t D3 = C2 ^ std::rotl(C4, 1);
    const std::uint64_t D4 = C3 ^ std::rotl(C0, 1);
    std::uint64_t B0, B1, B2, B3, B4;
    // Row 0: lanes (0,0), (1,1), (2,2), (3,3), (4,4) turned and gathered, then chi.
    B0 = A.L00 ^ D0;
    B1 = std::rotl(A.L11 ^ D1, 44);
    B2 = std::rotl(A.L22 ^ D2, 43);
    B3 = std::rotl(A.L33 ^ D3, 21);
    B4 = std::rotl(A.L44 ^ D4, 14);
    E.L00 = B0 ^ (B1 | B2) ^ RoundConstant;
    E.L10 = B1 ^ (~B2 | B3);
    E.L20 = B2 ^ (B3 & B4);
    E.L30 = B3 ^ (B4 | B0);
    E.L40 = B4 ^ (B0 & B1);
    // Row 1: lanes (3,0), (4,1), (0,2), (1,3), (2,4) turned and gathered, then chi.
    B0 = std::rotl(A.L30 ^ D3, 28);
    B1 = std::rotl(A.L41 ^ D4, 20);
    B2 = std::rotl(A.L02 ^ D0, 3);
    B3 = std::rotl(A.L13 ^ D1, 45);
    B4 = std::rotl(A.L24 ^ D2, 61);
    E.L01 = B0 ^ (B1 | B2);
    E.L11 = B1 ^ (B2 & B3);
    E.L21 = B2 ^ (B3 | ~B4);
    E.L31 = B3 ^ (B4 | B0);
    E.L41 = B4 ^ (B0 & B1);
    // Row 2: lanes (1,0), (2,1), (3,2), (4,3), (0,4) turned and gathered, then chi.
    B0 = std::rotl(A.L10 ^ D1, 1);
    B1 = std::rotl(A.L21 ^ D2, 6);
    B2 = std::rotl(A.L32 ^ D3, 25);
    B3 = std::rotl(A.L43 ^ D4, 8);
    B4 = std::rotl(A.L04 ^ D0, 18);
    E.L02 = B0 ^ (B1 | B2);
    E.L12 = B1 ^ (B2 & B3);
    E.L22 = B2 ^ (~B3 & B4);
    E.L32 = ~B3 ^ (B4 | B0);
    E.L42 = B4 ^ (B0 & B1);
    // Row 3: lanes (4,0), (0,1), (1,2), (2,3), (3,4) turned and gathered, then chi.
    B0 = std::rotl(A.L40 ^ D4, 27);
    B1 = std::rotl(A.L01 ^ D0, 36);
    B2 = std::rotl(A.L12 ^ D1, 10);
    B3 = std::rotl(A.L23 ^ D2, 15);
    B4 = std::rotl(A.L34 ^ D3, 56);
    E.L03 = B0 ^ (B1 & B2);
    E.L13 = B1 ^ (B2 | B3);
    E.L23 = B2 ^ (~B3 | B4);
    E.L33 = ~B3 ^ (B4 & B0);
    E.L43 = B4 ^ (B0 | B1);
    // Row 4: lanes (2,0), (3,1), (4,2), (0,3), (1,4) turned and gathered, then chi.
    B0 = std::rotl(A.L20 ^ D2, 62);
    B1 = std::rotl(A.L31 ^ D3, 55);
    B2 = std::rotl(A.L42 ^ D4, 39);
    B3 = std::rotl(A.L03 ^ D0, 41);
    B4 = std::rotl(A.L14 ^ D1, 2);
    E.L04 = B0 ^ (~B1 & B2);
    E.L14 = ~B1 ^ (B2 | B3);
    E.L24 = B2 ^ (B3 & B4);
    E.L34 = B3 ^ (B4 | B0);
    E.L44 = B4 ^ (B0 & B1);
}

} // namespace

void KeccakF1600(std::array<std::uint64_t, 25>& State) noexcept
{
    for (const std::size_t I : kComplemented)
        State[I] = ~State[I];
    TLanes A;
    TLanes E;
    std::memcpy(&A, State.data(), sizeof A);
    // Two rounds a turn, A to E and back, so the lanes never need copying.
    for (std::size_t R = 0; R < 24; R += 2) {
        Round(A, E, kRoundConstants[R]);
        Round(E, A, kRoundConstants[R + 1]);
    }
    std::memcpy(State.data(), &A, sizeof A);
    for (const std::size_t I : kComplemented)
        State[I] = ~State[I];
    // The rounds' lanes, which may hold message bytes, wherever they were spilled.
    SecureZeroObject(A);
    SecureZeroObject(E);
}

namespace {

void PortableAbsorb(std::array<std::uint64_t, 25>& Lanes, const std::uint8_t* Input, std::size_t Count,
    std::size_t RateWords) noexcept
{
    for (; Count > 0; --Count, Input += 8 * RateWords) {
        for (std::size_t I = 0; I < RateWords; ++I)
            Lanes[I] ^= LoadWord<std::uint64_t, TByteOrder::LittleEndian>(Input + 8 * I);
        KeccakF1600(Lanes);
    }
}

using TSha3PathList = TPathList<TSha3Path, 2>;

// The hardware paths this build has and the processor offers (none with
// ORVANTA_CPU=portable), then the portable one.
TSha3PathList RunnablePaths() noexcept
{
    TSha3PathList List;
#if defined(ORVANTA_ENGINE_ASM)
    if (CpuFeatures().Bmi1 && CpuFeatures().Bmi2)
        List.Add({x86::Sha3AbsorbBmi, "BMI1+BMI2"});
#endif
    List.Add({PortableAbsorb, "portable"});
    return List;
}

} // namespace

// No vector path: on this processor (AMD Zen 5) a vector operation takes two cycles
// where its scalar form takes one, and one permutation held in vector rows would need
// permutes on every round's chain, for theta's neighbouring columns, for pi and for chi.
std::span<const TSha3Path> TKeccakPaths::Paths() noexcept
{
    static const TSha3PathList kPaths = RunnablePaths();
    return {kPaths.Paths.data(), kPaths.Count};
}

const TSha3Path& TKeccakPaths::Path() noexcept
{
    static const TSha3Path kPath = Paths().front();
    return kPath;
}

} // namespace orvanta
