#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

struct TSha1Framing {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::BigEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo32;
    using TWord = std::uint32_t;
    static constexpr std::size_t kStateWords = 5;
    static const TBlockPath<TWord>& Path() noexcept;
    // Every path this build has and this processor runs, best (Path()) first and the
    // portable one last, for tests that hold each against the portable one.
    static std::span<const TBlockPath<TWord>> Paths() noexcept;
};

// SHA-1 (FIPS 180-2).
class THash_sha1 final : public THashEngineOf<THash_sha1, TBlockHash<TSha1Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{2, "SHA1", 160,
        {{{"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
            {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"}}}};
    static constexpr TState kInitialState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
};

} // namespace orvanta
