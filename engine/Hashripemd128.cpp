#include "Hashripemd128.h"

#include "ByteOrder.h"
#include "../platform/SecureZero.h"

#include <bit>

namespace orvanta {

namespace {

// The four boolean functions of the standard, by round of the left line; the right
// line takes them in the opposite order.
inline std::uint32_t F1(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return X ^ Y ^ Z; }
inline std::uint32_t F2(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
inline std::uint32_t F3(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return (X | ~Y) ^ Z; }
inline std::uint32_t F4(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Y ^ (Z & (X ^ Y)); }

using TFn = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t);

// a = (a + f(b, c, d) + x + k) <<< s
// The caller passes the four words shifted one place per step, so no values move.
template <TFn Fn, std::uint32_t K, int S>
inline void Step(std::uint32_t& A, std::uint32_t B, std::uint32_t C, std::uint32_t D, std::uint32_t X) noexcept
{
    A = std::rotl(A + Fn(B, C, D) + X + K, S);
}

[[gnu::always_inline]] inline void PortableBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t X[16];
    for (int I = 0; I < 16; ++I)
        X[I] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Block + 4 * I);

    std::uint32_t AL = State[0], BL = State[1], CL = State[2], DL = State[3];
    std::uint32_t AR = AL, BR = BL, CR = CL, DR = DL;

    // The two lines are independent: taking their steps in turn gives the processor
    // two dependency chains to overlap instead of one long one.
    Step<F1, 0x00000000, 11>(AL, BL, CL, DL, X[0]);
    Step<F4, 0x50A28BE6, 8>(AR, BR, CR, DR, X[5]);
    Step<F1, 0x00000000, 14>(DL, AL, BL, CL, X[1]);
    Step<F4, 0x50A28BE6, 9>(DR, AR, BR, CR, X[14]);
    Step<F1, 0x00000000, 15>(CL, DL, AL, BL, X[2]);
    Step<F4, 0x50A28BE6, 9>(CR, DR, AR, BR, X[7]);
    Step<F1, 0x00000000, 12>(BL, CL, DL, AL, X[3]);
    Step<F4, 0x50A28BE6, 11>(BR, CR, DR, AR, X[0]);
    Step<F1, 0x00000000, 5>(AL, BL, CL, DL, X[4]);
    Step<F4, 0x50A28BE6, 13>(AR, BR, CR, DR, X[9]);
    Step<F1, 0x00000000, 8>(DL, AL, BL, CL, X[5]);
    Step<F4, 0x50A28BE6, 15>(DR, AR, BR, CR, X[2]);
    Step<F1, 0x00000000, 7>(CL, DL, AL, BL, X[6]);
    Step<F4, 0x50A28BE6, 15>(CR, DR, AR, BR, X[11]);
    Step<F1, 0x00000000, 9>(BL, CL, DL, AL, X[7]);
    Step<F4, 0x50A28BE6, 5>(BR, CR, DR, AR, X[4]);
    Step<F1, 0x00000000, 11>(AL, BL, CL, DL, X[8]);
    Step<F4, 0x50A28BE6, 7>(AR, BR, CR, DR, X[13]);
    Step<F1, 0x00000000, 13>(DL, AL, BL, CL, X[9]);
    Step<F4, 0x50A28BE6, 7>(DR, AR, BR, CR, X[6]);
    Step<F1, 0x00000000, 14>(CL, DL, AL, BL, X[10]);
    Step<F4, 0x50A28BE6, 8>(CR, DR, AR, BR, X[15]);
    Step<F1, 0x00000000, 15>(BL, CL, DL, AL, X[11]);
    Step<F4, 0x50A28BE6, 11>(BR, CR, DR, AR, X[8]);
    Step<F1, 0x00000000, 6>(AL, BL, CL, DL, X[12]);
    Step<F4, 0x50A28BE6, 14>(AR, BR, CR, DR, X[1]);
    Step<F1, 0x00000000, 7>(DL, AL, BL, CL, X[13]);
    Step<F4, 0x50A28BE6, 14>(DR, AR, BR, CR, X[10]);
    Step<F1, 0x00000000, 9>(CL, DL, AL, BL, X[14]);
    Step<F4, 0x50A28BE6, 12>(CR, DR, AR, BR, X[3]);
    Step<F1, 0x00000000, 8>(BL, CL, DL, AL, X[15]);
    Step<F4, 0x50A28BE6, 6>(BR, CR, DR, AR, X[12]);

    Step<F2, 0x5A827999, 7>(AL, BL, CL, DL, X[7]);
    Step<F3, 0x5C4DD124, 9>(AR, BR, CR, DR, X[6]);
    Step<F2, 0x5A827999, 6>(DL, AL, BL, CL, X[4]);
    Step<F3, 0x5C4DD124, 13>(DR, AR, BR, CR, X[11]);
    Step<F2, 0x5A827999, 8>(CL, DL, AL, BL, X[13]);
    Step<F3, 0x5C4DD124, 15>(CR, DR, AR, BR, X[3]);
    Step<F2, 0x5A827999, 13>(BL, CL, DL, AL, X[1]);
    Step<F3, 0x5C4DD124, 7>(BR, CR, DR, AR, X[7]);
    Step<F2, 0x5A827999, 11>(AL, BL, CL, DL, X[10]);
    Step<F3, 0x5C4DD124, 12>(AR, BR, CR, DR, X[0]);
    Step<F2, 0x5A827999, 9>(DL, AL, BL, CL, X[6]);
    Step<F3, 0x5C4DD124, 8>(DR, AR, BR, CR, X[13]);
    Step<F2, 0x5A827999, 7>(CL, DL, AL, BL, X[15]);
    Step<F3, 0x5C4DD124, 9>(CR, DR, AR, BR, X[5]);
    Step<F2, 0x5A827999, 15>(BL, CL, DL, AL, X[3]);
    Step<F3, 0x5C4DD124, 11>(BR, CR, DR, AR, X[10]);
    Step<F2, 0x5A827999, 7>(AL, BL, CL, DL, X[12]);
    Step<F3, 0x5C4DD124, 7>(AR, BR, CR, DR, X[14]);
    Step<F2, 0x5A827999, 12>(DL, AL, BL, CL, X[0]);
    Step<F3, 0x5C4DD124, 7>(DR, AR, BR, CR, X[15]);
    Step<F2, 0x5A827999, 15>(CL, DL, AL, BL, X[9]);
    Step<F3, 0x5C4DD124, 12>(CR, DR, AR, BR, X[8]);
    Step<F2, 0x5A827999, 9>(BL, CL, DL, AL, X[5]);
    Step<F3, 0x5C4DD124, 7>(BR, CR, DR, AR, X[12]);
    Step<F2, 0x5A827999, 11>(AL, BL, CL, DL, X[2]);
    Step<F3, 0x5C4DD124, 6>(AR, BR, CR, DR, X[4]);
    Step<F2, 0x5A827999, 7>(DL, AL, BL, CL, X[14]);
    Step<F3, 0x5C4DD124, 15>(DR, AR, BR, CR, X[9]);
    Step<F2, 0x5A827999, 13>(CL, DL, AL, BL, X[11]);
    Step<F3, 0x5C4DD124, 13>(CR, DR, AR, BR, X[1]);
    Step<F2, 0x5A827999, 12>(BL, CL, DL, AL, X[8]);
    Step<F3, 0x5C4DD124, 11>(BR, CR, DR, AR, X[2]);

    Step<F3, 0x6ED9EBA1, 11>(AL, BL, CL, DL, X[3]);
    Step<F2, 0x6D703EF3, 9>(AR, BR, CR, DR, X[15]);
    Step<F3, 0x6ED9EBA1, 13>(DL, AL, BL, CL, X[10]);
    Step<F2, 0x6D703EF3, 7>(DR, AR, BR, CR, X[5]);
    Step<F3, 0x6ED9EBA1, 6>(CL, DL, AL, BL, X[14]);
    Step<F2, 0x6D703EF3, 15>(CR, DR, AR, BR, X[1]);
    Step<F3, 0x6ED9EBA1, 7>(BL, CL, DL, AL, X[4]);
    Step<F2, 0x6D703EF3, 11>(BR, CR, DR, AR, X[3]);
    Step<F3, 0x6ED9EBA1, 14>(AL, BL, CL, DL, X[9]);
    Step<F2, 0x6D703EF3, 8>(AR, BR, CR, DR, X[7]);
    Step<F3, 0x6ED9EBA1, 9>(DL, AL, BL, CL, X[15]);
    Step<F2, 0x6D703EF3, 6>(DR, AR, BR, CR, X[14]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, AL, BL, X[8]);
    Step<F2, 0x6D703EF3, 6>(CR, DR, AR, BR, X[6]);
    Step<F3, 0x6ED9EBA1, 15>(BL, CL, DL, AL, X[1]);
    Step<F2, 0x6D703EF3, 14>(BR, CR, DR, AR, X[9]);
    Step<F3, 0x6ED9EBA1, 14>(AL, BL, CL, DL, X[2]);
    Step<F2, 0x6D703EF3, 12>(AR, BR, CR, DR, X[11]);
    Step<F3, 0x6ED9EBA1, 8>(DL, AL, BL, CL, X[7]);
    Step<F2, 0x6D703EF3, 13>(DR, AR, BR, CR, X[8]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, AL, BL, X[0]);
    Step<F2, 0x6D703EF3, 5>(CR, DR, AR, BR, X[12]);
    Step<F3, 0x6ED9EBA1, 6>(BL, CL, DL, AL, X[6]);
    Step<F2, 0x6D703EF3, 14>(BR, CR, DR, AR, X[2]);
    Step<F3, 0x6ED9EBA1, 5>(AL, BL, CL, DL, X[13]);
    Step<F2, 0x6D703EF3, 13>(AR, BR, CR, DR, X[10]);
    Step<F3, 0x6ED9EBA1, 12>(DL, AL, BL, CL, X[11]);
    Step<F2, 0x6D703EF3, 13>(DR, AR, BR, CR, X[0]);
    Step<F3, 0x6ED9EBA1, 7>(CL, DL, AL, BL, X[5]);
    Step<F2, 0x6D703EF3, 7>(CR, DR, AR, BR, X[4]);
    Step<F3, 0x6ED9EBA1, 5>(BL, CL, DL, AL, X[12]);
    Step<F2, 0x6D703EF3, 5>(BR, CR, DR, AR, X[13]);

    Step<F4, 0x8F1BBCDC, 11>(AL, BL, CL, DL, X[1]);
    Step<F1, 0x00000000, 15>(AR, BR, CR, DR, X[8]);
    Step<F4, 0x8F1BBCDC, 12>(DL, AL, BL, CL, X[9]);
    Step<F1, 0x00000000, 5>(DR, AR, BR, CR, X[6]);
    Step<F4, 0x8F1BBCDC, 14>(CL, DL, AL, BL, X[11]);
    Step<F1, 0x00000000, 8>(CR, DR, AR, BR, X[4]);
    Step<F4, 0x8F1BBCDC, 15>(BL, CL, DL, AL, X[10]);
    Step<F1, 0x00000000, 11>(BR, CR, DR, AR, X[1]);
    Step<F4, 0x8F1BBCDC, 14>(AL, BL, CL, DL, X[0]);
    Step<F1, 0x00000000, 14>(AR, BR, CR, DR, X[3]);
    Step<F4, 0x8F1BBCDC, 15>(DL, AL, BL, CL, X[8]);
    Step<F1, 0x00000000, 14>(DR, AR, BR, CR, X[11]);
    Step<F4, 0x8F1BBCDC, 9>(CL, DL, AL, BL, X[12]);
    Step<F1, 0x00000000, 6>(CR, DR, AR, BR, X[15]);
    Step<F4, 0x8F1BBCDC, 8>(BL, CL, DL, AL, X[4]);
    Step<F1, 0x00000000, 14>(BR, CR, DR, AR, X[0]);
    Step<F4, 0x8F1BBCDC, 9>(AL, BL, CL, DL, X[13]);
    Step<F1, 0x00000000, 6>(AR, BR, CR, DR, X[5]);
    Step<F4, 0x8F1BBCDC, 14>(DL, AL, BL, CL, X[3]);
    Step<F1, 0x00000000, 9>(DR, AR, BR, CR, X[12]);
    Step<F4, 0x8F1BBCDC, 5>(CL, DL, AL, BL, X[7]);
    Step<F1, 0x00000000, 12>(CR, DR, AR, BR, X[2]);
    Step<F4, 0x8F1BBCDC, 6>(BL, CL, DL, AL, X[15]);
    Step<F1, 0x00000000, 9>(BR, CR, DR, AR, X[13]);
    Step<F4, 0x8F1BBCDC, 8>(AL, BL, CL, DL, X[14]);
    Step<F1, 0x00000000, 12>(AR, BR, CR, DR, X[9]);
    Step<F4, 0x8F1BBCDC, 6>(DL, AL, BL, CL, X[5]);
    Step<F1, 0x00000000, 5>(DR, AR, BR, CR, X[7]);
    Step<F4, 0x8F1BBCDC, 5>(CL, DL, AL, BL, X[6]);
    Step<F1, 0x00000000, 15>(CR, DR, AR, BR, X[10]);
    Step<F4, 0x8F1BBCDC, 12>(BL, CL, DL, AL, X[2]);
    Step<F1, 0x00000000, 8>(BR, CR, DR, AR, X[14]);

    // Crosswise combination of the two lines into the old chaining words.
    const std::uint32_t T = State[1] + CL + DR;
    State[1] = State[2] + DL + AR;
    State[2] = State[3] + AL + BR;
    State[3] = State[0] + BL + CR;
    State[0] = T;

    SecureZeroObject(X);
}

} // namespace

const TBlockPath<std::uint32_t>& TRipemd128Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TRipemd128Framing, PortableBlock>();
    return kPath;
}

} // namespace orvanta
