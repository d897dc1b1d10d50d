#include "Hashsha3.h"

#include <bit>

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

// Rho and pi together, walked as one cycle from lane 1 through the other 23 lanes
// (lane 0 stays in place, unrotated): where each lane goes, and by how much it turns.
constexpr int kPiLane[24] = {10, 7, 11, 17, 18, 3, 5, 16, 8, 21, 24, 4, 15, 23, 19, 13, 12, 2, 20, 14, 22, 9, 6, 1};
constexpr int kRhoTurn[24] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 2, 14, 27, 41, 56, 8, 25, 43, 62, 18, 39, 61, 20, 44};

} // namespace

void KeccakF1600(std::array<std::uint64_t, 25>& A) noexcept
{
    std::uint64_t C[5];
    for (const std::uint64_t RoundConstant : kRoundConstants) {
        // Theta: each column's parity spreads to its neighbours.
        for (int X = 0; X < 5; ++X)
            C[X] = A[X] ^ A[X + 5] ^ A[X + 10] ^ A[X + 15] ^ A[X + 20];
        for (int X = 0; X < 5; ++X) {
            const std::uint64_t D = C[(X + 4) % 5] ^ std::rotl(C[(X + 1) % 5], 1);
            for (int Y = 0; Y < 25; Y += 5)
                A[static_cast<std::size_t>(Y + X)] ^= D;
        }
        // Rho and pi.
        std::uint64_t Moving = A[1];
        for (int I = 0; I < 24; ++I) {
            const auto To = static_cast<std::size_t>(kPiLane[I]);
            const std::uint64_t Next = A[To];
            A[To] = std::rotl(Moving, kRhoTurn[I]);
            Moving = Next;
        }
        // Chi: the only non-linear step, row by row.
        for (std::size_t Y = 0; Y < 25; Y += 5) {
            for (std::size_t X = 0; X < 5; ++X)
                C[X] = A[Y + X];
            for (std::size_t X = 0; X < 5; ++X)
                A[Y + X] = C[X] ^ (~C[(X + 1) % 5] & C[(X + 2) % 5]);
        }
        // Iota.
        A[0] ^= RoundConstant;
    }
    // A row of the state, which may hold message bytes.
    SecureZeroObject(C);
}

} // namespace orvanta
