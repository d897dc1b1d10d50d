/*
 * Defines MD4 as a framing description plus an engine class: TBlockHash is instantiated with
 * TMd4Framing, and THash_md4 adds the identity, known digests and starting state.
 */
#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

// MD5 and RIPEMD-128 derive from this and hide only Path, so changing a constant here changes
// their framing too.
struct TMd4Framing {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::LittleEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo32;
    using TWord = std::uint32_t;
    static constexpr std::size_t kStateWords = 4;
    static const TBlockPath<TWord>& Path() noexcept;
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
