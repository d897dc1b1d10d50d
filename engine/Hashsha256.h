#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

struct TSha256Framing {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::BigEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo32;
    using TWord = std::uint32_t;
    static constexpr std::size_t kStateWords = 8;
    static const TBlockPath<TWord>& Path() noexcept;
    // Every path this build has and this processor runs, best (Path()) first and the
    // portable one last, for tests that hold each against the portable one.
    static std::span<const TBlockPath<TWord>> Paths() noexcept;
};

// SHA-256 (FIPS 180-2).
class THash_sha256 final : public THashEngineOf<THash_sha256, TBlockHash<TSha256Framing>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{28, "SHA256", 256,
        {{{"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
            {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"}}}};
    static constexpr TState kInitialState{
        0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
};

} // namespace orvanta
