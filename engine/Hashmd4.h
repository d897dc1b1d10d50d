#pragma once

#include "HashEngine.h"

namespace orvanta {

struct TMd4Framing
    : TFraming<64, TByteOrder::LittleEndian, 0x80, TBitCount64Pair, std::uint32_t, 4> {
    static const TBlockPath<std::uint32_t>& Path() noexcept;
};

// MD4 (RFC 1320).
class THash_md4 final : public THashEngineOf<THash_md4, TBlockHash<TMd4Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{17, "MD4", 128,
        {{{"abc", "A448017AAF21D8525FC10AE87AA6729D"},
            {"abcdefghijklmnopqrstuvwxyz", "D79E1C308AA5BBCDEEA8ED63DF412DA9"}}}};
    static constexpr TState kInitialState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
};

} // namespace orvanta
