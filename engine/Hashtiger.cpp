#include "Hashtiger.h"

#include "ByteOrder.h"
#include "TigerSboxes.h"
#include "../platform/SecureZero.h"

namespace orvanta {

namespace {

const auto& T1 = kTigerSboxes[0];
const auto& T2 = kTigerSboxes[1];
const auto& T3 = kTigerSboxes[2];
const auto& T4 = kTigerSboxes[3];

inline std::size_t Byte(std::uint64_t W, int N) noexcept { return static_cast<std::uint8_t>(W >> (8 * N)); }

// Keeps the compiler from re-chaining a balanced sum of lookups into a serial one.
[[gnu::always_inline]] inline std::uint64_t Settled(std::uint64_t V) noexcept
{
    __asm__("" : "+r"(V));
    return V;
}

// One round: the message word enters c; the even bytes of c index the S-boxes for a,
// the odd bytes for b. The new a is the next round's c, so its four lookups are joined
// as two pairs: the round's chain is then the xor, a byte, a load, two xors and the
// subtraction.
template <std::uint64_t Mul>
[[gnu::always_inline]] inline void Round(std::uint64_t& A, std::uint64_t& B, std::uint64_t& C, std::uint64_t X) noexcept
{
    C ^= X;
    A -= Settled(T1[Byte(C, 0)] ^ T2[Byte(C, 2)]) ^ Settled(T3[Byte(C, 4)] ^ T4[Byte(C, 6)]);
    B += T4[Byte(C, 1)] ^ T3[Byte(C, 3)] ^ T2[Byte(C, 5)] ^ T1[Byte(C, 7)];
    B *= Mul;
}

// Eight rounds, the roles of the three words turning one place each round.
template <std::uint64_t Mul>
[[gnu::always_inline]] inline void Pass(std::uint64_t& A, std::uint64_t& B, std::uint64_t& C, const std::uint64_t* X) noexcept
{
    Round<Mul>(A, B, C, X[0]);
    Round<Mul>(B, C, A, X[1]);
    Round<Mul>(C, A, B, X[2]);
    Round<Mul>(A, B, C, X[3]);
    Round<Mul>(B, C, A, X[4]);
    Round<Mul>(C, A, B, X[5]);
    Round<Mul>(A, B, C, X[6]);
    Round<Mul>(B, C, A, X[7]);
}

[[gnu::always_inline]] inline void KeySchedule(std::uint64_t* X) noexcept
{
    X[0] -= X[7] ^ 0xA5A5A5A5A5A5A5A5;
    X[1] ^= X[0];
    X[2] += X[1];
    X[3] -= X[2] ^ (~X[1] << 19);
    X[4] ^= X[3];
    X[5] += X[4];
    X[6] -= X[5] ^ (~X[4] >> 23);
    X[7] ^= X[6];
    X[0] += X[7];
    X[1] -= X[0] ^ (~X[7] << 19);
    X[2] ^= X[1];
    X[3] += X[2];
    X[4] -= X[3] ^ (~X[2] >> 23);
    X[5] ^= X[4];
    X[6] += X[5];
    X[7] -= X[6] ^ 0x0123456789ABCDEF;
}

[[gnu::always_inline]] inline void PortableBlock(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    std::uint64_t X[8];
    for (int I = 0; I < 8; ++I)
        X[I] = LoadWord<std::uint64_t, TByteOrder::LittleEndian>(Block + 8 * I);
    std::uint64_t A = State[0], B = State[1], C = State[2];

    Pass<5>(A, B, C, X);
    KeySchedule(X);
    Pass<7>(C, A, B, X);
    KeySchedule(X);
    Pass<9>(B, C, A, X);

    // Feed-forward: a different operation for each word.
    State[0] ^= A;
    State[1] = B - State[1];
    State[2] += C;

    SecureZeroObject(X);
}

} // namespace

const TBlockPath<std::uint64_t>& TTigerFraming::Path() noexcept
{
    static constexpr TBlockPath<std::uint64_t> kPath =
        PortablePath<TTigerFraming, PortableBlock>();
    return kPath;
}

} // namespace orvanta
