#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

struct TSha512Framing {
    static constexpr std::size_t kBlockSize = 128;
    static constexpr TByteOrder kOrder = TByteOrder::BigEndian;
    static constexpr std::uint8_t kPadByte = 0x80;
    using TCounter = TBitCountTwo64;
    using TWord = std::uint64_t;
    static constexpr std::size_t kStateWords = 8;
    static const TBlockPath<TWord>& Path() noexcept;
    // Every path this build has and this processor runs, best (Path()) first and the
    // portable one last, for tests that hold each against the portable one.
    static std::span<const TBlockPath<TWord>> Paths() noexcept;
};

// What SHA-384 and SHA-512 share: the 64-bit words, the 128-byte block with its 128-bit
// bit count, feeding, the one block function and wiping. It has no initial values and
// no digest of its own, so it keeps the base's defaults for identity, Init and Final
// and never becomes initialised.
class THash_sha512base : public TBlockHash<TSha512Framing> {
public:
    using TBlockHash::TBlockHash;

    const THashEngineClass& ClassType() const override { return ClassOf<THash_sha512base>(); }
};

// SHA-384 (FIPS 180-2): the SHA-512 block function from other initial values, with
// the digest cut to the first six words.
class THash_sha384 final : public THashEngineOf<THash_sha384, THash_sha512base> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{29, "SHA384", 384,
        {{{"abc",
              "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED163"
              "1A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
            {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
             "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
                "09330C33F71147E83D192FC782CD1B4753111B173B3B05D2"
                "2FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039"}}}};
    static constexpr TState kInitialState{0xCBBB9D5DC1059ED8, 0x629A292A367CD507, 0x9159015A3070DD17,
        0x152FECD8F70E5939, 0x67332667FFC00B31, 0x8EB44A8768581511, 0xDB0C2E0D64F98FA7, 0x47B5481DBEFA4FA4};
};

// SHA-512 (FIPS 180-2).
class THash_sha512 final : public THashEngineOf<THash_sha512, THash_sha512base> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{30, "SHA512", 512,
        {{{"abc",
              "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
              "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
            {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
             "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
                "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
                "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"}}}};
    static constexpr TState kInitialState{0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B,
        0xA54FF53A5F1D36F1, 0x510E527FADE682D1, 0x9B05688C2B3E6C1F, 0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179};
};

} // namespace orvanta
