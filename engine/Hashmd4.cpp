#include "Hashmd4.h"

#include "ByteOrder.h"

#include <bit>

namespace orvanta {

namespace {

inline std::uint32_t F(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
// Majority: where Y and Z agree they decide, elsewhere X does. The two terms share no
// bits, so the sum is their union, and only the second waits for X.
inline std::uint32_t G(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return (Y & Z) + (X & (Y ^ Z)); }
inline std::uint32_t H(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return X ^ Y ^ Z; }

constexpr std::uint32_t kRound2 = 0x5A827999; // sqrt(2) * 2^30
constexpr std::uint32_t kRound3 = 0x6ED9EBA1; // sqrt(3) * 2^30

// a = (a + f(b, c, d) + x + k) <<< s
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K, int S>
inline void Step(std::uint32_t& A, std::uint32_t B, std::uint32_t C, std::uint32_t D, std::uint32_t X) noexcept
{
    A = std::rotl(A + Fn(B, C, D) + X + K, S);
}

[[gnu::always_inline]] inline void PortableBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t X[16];
    for (int K = 0; K < 16; ++K)
        X[K] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Block + 4 * K);
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3];

    Step<F, 0, 3>(A, B, C, D, X[0]);
    Step<F, 0, 7>(D, A, B, C, X[1]);
    Step<F, 0, 11>(C, D, A, B, X[2]);
    Step<F, 0, 19>(B, C, D, A, X[3]);
    Step<F, 0, 3>(A, B, C, D, X[4]);
    Step<F, 0, 7>(D, A, B, C, X[5]);
    Step<F, 0, 11>(C, D, A, B, X[6]);
    Step<F, 0, 19>(B, C, D, A, X[7]);
    Step<F, 0, 3>(A, B, C, D, X[8]);
    Step<F, 0, 7>(D, A, B, C, X[9]);
    Step<F, 0, 11>(C, D, A, B, X[10]);
    Step<F, 0, 19>(B, C, D, A, X[11]);
    Step<F, 0, 3>(A, B, C, D, X[12]);
    Step<F, 0, 7>(D, A, B, C, X[13]);
    Step<F, 0, 11>(C, D, A, B, X[14]);
    Step<F, 0, 19>(B, C, D, A, X[15]);

    Step<G, kRound2, 3>(A, B, C, D, X[0]);
    Step<G, kRound2, 5>(D, A, B, C, X[4]);
    Step<G, kRound2, 9>(C, D, A, B, X[8]);
    Step<G, kRound2, 13>(B, C, D, A, X[12]);
    Step<G, kRound2, 3>(A, B, C, D, X[1]);
    Step<G, kRound2, 5>(D, A, B, C, X[5]);
    Step<G, kRound2, 9>(C, D, A, B, X[9]);
    Step<G, kRound2, 13>(B, C, D, A, X[13]);
    Step<G, kRound2, 3>(A, B, C, D, X[2]);
    Step<G, kRound2, 5>(D, A, B, C, X[6]);
    Step<G, kRound2, 9>(C, D, A, B, X[10]);
    Step<G, kRound2, 13>(B, C, D, A, X[14]);
    Step<G, kRound2, 3>(A, B, C, D, X[3]);
    Step<G, kRound2, 5>(D, A, B, C, X[7]);
    Step<G, kRound2, 9>(C, D, A, B, X[11]);
    Step<G, kRound2, 13>(B, C, D, A, X[15]);

    Step<H, kRound3, 3>(A, B, C, D, X[0]);
    Step<H, kRound3, 9>(D, A, B, C, X[8]);
    Step<H, kRound3, 11>(C, D, A, B, X[4]);
    Step<H, kRound3, 15>(B, C, D, A, X[12]);
    Step<H, kRound3, 3>(A, B, C, D, X[2]);
    Step<H, kRound3, 9>(D, A, B, C, X[10]);
    Step<H, kRound3, 11>(C, D, A, B, X[6]);
    Step<H, kRound3, 15>(B, C, D, A, X[14]);
    Step<H, kRound3, 3>(A, B, C, D, X[1]);
    Step<H, kRound3, 9>(D, A, B, C, X[9]);
    Step<H, kRound3, 11>(C, D, A, B, X[5]);
    Step<H, kRound3, 15>(B, C, D, A, X[13]);
    Step<H, kRound3, 3>(A, B, C, D, X[3]);
    Step<H, kRound3, 9>(D, A, B, C, X[11]);
    Step<H, kRound3, 11>(C, D, A, B, X[7]);
    Step<H, kRound3, 15>(B, C, D, A, X[15]);

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

} // namespace

const TBlockPath<std::uint32_t>& TMd4Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TMd4Framing, PortableBlock>();
    return kPath;
}

} // namespace orvanta
