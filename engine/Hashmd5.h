#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

struct TMd5Framing {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::LittleEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo32;
    using TWord = std::uint32_t;
    static constexpr std::size_t kStateWords = 4;
    static const TBlockPath<TWord>& Path() noexcept;
};

// MD5 (RFC 1321).
class THash_md5 final : public THashEngineOf<THash_md5, TBlockHash<TMd5Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{16, "MD5", 128,
        {{{"abc", "900150983CD24FB0D6963F7D28E17F72"},
            {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"}}}};
    static constexpr TState kInitialState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
};

} // namespace orvanta
