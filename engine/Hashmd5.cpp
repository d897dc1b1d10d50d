#include "Hashmd5.h"

#include "ByteOrder.h"

#include <bit>

namespace orvanta {

namespace {

inline std::uint32_t F(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
// The two terms share no bits, so their sum is their union; as a sum, the part that
// does not depend on X is ready before X is, which shortens the chain through each step.
inline std::uint32_t G(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return (X & Z) + (Y & ~Z); }
inline std::uint32_t H(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return X ^ Y ^ Z; }
inline std::uint32_t I(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) noexcept { return Y ^ (X | ~Z); }

// a = b + ((a + f(b, c, d) + x + t) <<< s)
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t), int S>
inline void Step(std::uint32_t& A, std::uint32_t B, std::uint32_t C, std::uint32_t D, std::uint32_t X,
    std::uint32_t T) noexcept
{
    A = B + std::rotl(A + Fn(B, C, D) + X + T, S);
}

[[gnu::always_inline]] inline void PortableBlock(std::uint32_t* State, const std::uint8_t* Block) noexcept
{
    std::uint32_t X[16];
    for (int K = 0; K < 16; ++K)
        X[K] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Block + 4 * K);
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3];

    Step<F, 7>(A, B, C, D, X[0], 0xD76AA478);
    Step<F, 12>(D, A, B, C, X[1], 0xE8C7B756);
    Step<F, 17>(C, D, A, B, X[2], 0x242070DB);
    Step<F, 22>(B, C, D, A, X[3], 0xC1BDCEEE);
    Step<F, 7>(A, B, C, D, X[4], 0xF57C0FAF);
    Step<F, 12>(D, A, B, C, X[5], 0x4787C62A);
    Step<F, 17>(C, D, A, B, X[6], 0xA8304613);
    Step<F, 22>(B, C, D, A, X[7], 0xFD469501);
    Step<F, 7>(A, B, C, D, X[8], 0x698098D8);
    Step<F, 12>(D, A, B, C, X[9], 0x8B44F7AF);
    Step<F, 17>(C, D, A, B, X[10], 0xFFFF5BB1);
    Step<F, 22>(B, C, D, A, X[11], 0x895CD7BE);
    Step<F, 7>(A, B, C, D, X[12], 0x6B901122);
    Step<F, 12>(D, A, B, C, X[13], 0xFD987193);
    Step<F, 17>(C, D, A, B, X[14], 0xA679438E);
    Step<F, 22>(B, C, D, A, X[15], 0x49B40821);

    Step<G, 5>(A, B, C, D, X[1], 0xF61E2562);
    Step<G, 9>(D, A, B, C, X[6], 0xC040B340);
    Step<G, 14>(C, D, A, B, X[11], 0x265E5A51);
    Step<G, 20>(B, C, D, A, X[0], 0xE9B6C7AA);
    Step<G, 5>(A, B, C, D, X[5], 0xD62F105D);
    Step<G, 9>(D, A, B, C, X[10], 0x02441453);
    Step<G, 14>(C, D, A, B, X[15], 0xD8A1E681);
    Step<G, 20>(B, C, D, A, X[4], 0xE7D3FBC8);
    Step<G, 5>(A, B, C, D, X[9], 0x21E1CDE6);
    Step<G, 9>(D, A, B, C, X[14], 0xC33707D6);
    Step<G, 14>(C, D, A, B, X[3], 0xF4D50D87);
    Step<G, 20>(B, C, D, A, X[8], 0x455A14ED);
    Step<G, 5>(A, B, C, D, X[13], 0xA9E3E905);
    Step<G, 9>(D, A, B, C, X[2], 0xFCEFA3F8);
    Step<G, 14>(C, D, A, B, X[7], 0x676F02D9);
    Step<G, 20>(B, C, D, A, X[12], 0x8D2A4C8A);

    Step<H, 4>(A, B, C, D, X[5], 0xFFFA3942);
    Step<H, 11>(D, A, B, C, X[8], 0x8771F681);
    Step<H, 16>(C, D, A, B, X[11], 0x6D9D6122);
    Step<H, 23>(B, C, D, A, X[14], 0xFDE5380C);
    Step<H, 4>(A, B, C, D, X[1], 0xA4BEEA44);
    Step<H, 11>(D, A, B, C, X[4], 0x4BDECFA9);
    Step<H, 16>(C, D, A, B, X[7], 0xF6BB4B60);
    Step<H, 23>(B, C, D, A, X[10], 0xBEBFBC70);
    Step<H, 4>(A, B, C, D, X[13], 0x289B7EC6);
    Step<H, 11>(D, A, B, C, X[0], 0xEAA127FA);
    Step<H, 16>(C, D, A, B, X[3], 0xD4EF3085);
    Step<H, 23>(B, C, D, A, X[6], 0x04881D05);
    Step<H, 4>(A, B, C, D, X[9], 0xD9D4D039);
    Step<H, 11>(D, A, B, C, X[12], 0xE6DB99E5);
    Step<H, 16>(C, D, A, B, X[15], 0x1FA27CF8);
    Step<H, 23>(B, C, D, A, X[2], 0xC4AC5665);

    Step<I, 6>(A, B, C, D, X[0], 0xF4292244);
    Step<I, 10>(D, A, B, C, X[7], 0x432AFF97);
    Step<I, 15>(C, D, A, B, X[14], 0xAB9423A7);
    Step<I, 21>(B, C, D, A, X[5], 0xFC93A039);
    Step<I, 6>(A, B, C, D, X[12], 0x655B59C3);
    Step<I, 10>(D, A, B, C, X[3], 0x8F0CCC92);
    Step<I, 15>(C, D, A, B, X[10], 0xFFEFF47D);
    Step<I, 21>(B, C, D, A, X[1], 0x85845DD1);
    Step<I, 6>(A, B, C, D, X[8], 0x6FA87E4F);
    Step<I, 10>(D, A, B, C, X[15], 0xFE2CE6E0);
    Step<I, 15>(C, D, A, B, X[6], 0xA3014314);
    Step<I, 21>(B, C, D, A, X[13], 0x4E0811A1);
    Step<I, 6>(A, B, C, D, X[4], 0xF7537E82);
    Step<I, 10>(D, A, B, C, X[11], 0xBD3AF235);
    Step<I, 15>(C, D, A, B, X[2], 0x2AD7D2BB);
    Step<I, 21>(B, C, D, A, X[9], 0xEB86D391);

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

} // namespace

const TBlockPath<std::uint32_t>& TMd5Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TMd5Framing, PortableBlock>();
    return kPath;
}

} // namespace orvanta
