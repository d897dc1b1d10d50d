/*
 * Defines RIPEMD-160 as a framing description and the engine class built on it through TBlockHash,
 * which together fix its padding, state size, identity and starting state.
 */
#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

// Stands apart from TMd4Framing because its state has five words, not four; the other constants
// are equal.
struct TRipemd160Framing {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::LittleEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo32;
    using TWord = std::uint32_t;
    // Five 32-bit words make the 160-bit digest, and kInitialState lists as many.
    static constexpr std::size_t kStateWords = 5;
    static const TBlockPath<TWord>& Path() noexcept;
};

// RIPEMD-160: two parallel lines of 80 steps over little-endian message words.
class THash_ripemd160 final : public THashEngineOf<THash_ripemd160, TBlockHash<TRipemd160Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{10, "RipeMD-160", 160,
        {{{"a", "0BDC9D2D256B3EE9DAAE347BE6F4DC835A467FFE"},
            {"abcdefghijklmnopqrstuvwxyz", "F71C27109C692C1B56BBDCEB5B9D2865B3708DBC"}}}};
    static constexpr TState kInitialState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
};

} // namespace orvanta
