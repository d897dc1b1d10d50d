#pragma once

#include "Hashmd4.h"

namespace orvanta {

// RIPEMD-128 frames its input exactly as MD4 does; only the block function differs.
struct TRipemd128Framing : TMd4Framing {
    static const TBlockPath<TWord>& Path() noexcept;
};

// RIPEMD-128: two parallel lines of 64 steps over little-endian message words.
class THash_ripemd128 final : public THashEngineOf<THash_ripemd128, TBlockHash<TRipemd128Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{27, "RipeMD-128", 128,
        {{{"a", "86BE7AFA339D0FC7CFC785E72F578D33"},
            {"abcdefghijklmnopqrstuvwxyz", "FD2AA607F71DC8F510714922B371834E"}}}};
    static constexpr TState kInitialState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
};

} // namespace orvanta
