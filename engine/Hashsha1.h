#pragma once

#include "HashEngine.h"

namespace orvanta {

struct TSha1Framing
    : TFraming<64, TByteOrder::BigEndian, 0x80, TBitCount64Pair, std::uint32_t, 5> {
    static const TBlockPath<std::uint32_t>& Path() noexcept;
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
