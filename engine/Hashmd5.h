#pragma once

#include "Hashmd4.h"

namespace orvanta {

// MD5 frames its input exactly as MD4 does; only the block function differs.
struct TMd5Framing : TMd4Framing {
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
