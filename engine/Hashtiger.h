#pragma once

#include "BlockFraming.h"
#include "EngineClass.h"

namespace orvanta {

// Tiger as first published: pad byte 0x01, a single 64-bit bit count, 64-bit words
// stored least significant byte first.
struct TTigerFraming {
    static constexpr std::size_t kBlockSize = 64;
    static constexpr TByteOrder kOrder = TByteOrder::LittleEndian;
    static constexpr std::uint8_t kPadByte = 0x01;
    using TCounter = TBitCountOne64;
    using TWord = std::uint64_t;
    static constexpr std::size_t kStateWords = 3;
    static const TBlockPath<TWord>& Path() noexcept;
};

// Tiger (1996), three passes, 192-bit digest a, b, c.
class THash_tiger final : public THashEngineOf<THash_tiger, TBlockHash<TTigerFraming>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{18, "Tiger", 192,
        {{{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-",
              "F71C8583902AFB879EDFE610F82C0D4786A3A534504486B5"},
            {"Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham",
                "8A866829040A410C729AD23F5ADA711603B3CDD357E4C15E"}}}};
    static constexpr TState kInitialState{0x0123456789ABCDEF, 0xFEDCBA9876543210, 0xF096A5B4C3B2E187};
};

} // namespace orvanta
