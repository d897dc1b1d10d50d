#pragma once

// SHA3-224, SHA3-256, SHA3-384 and SHA3-512 (FIPS 202): the Keccak-f[1600] sponge
// with capacity twice the digest length. A sponge keeps no message length: bytes are
// absorbed a rate's worth at a time, and Final appends the domain bits 01, the pad10*1
// and squeezes the digest from the first rate bytes (every SHA-3 digest fits in one).

#include "../platform/SecureZero.h"
#include "ByteOrder.h"
#include "EngineClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace orvanta {

// Keccak-f[1600] on the 25 lanes, lane (x, y) at index x + 5y: the portable code.
void KeccakF1600(std::array<std::uint64_t, 25>& Lanes) noexcept;

// A code path of the sponge and the name it reports (--self-test, bug reports). Absorb
// XORs each of Count blocks of RateWords little-endian words from Input into the first
// lanes and runs the permutation after each.
struct TSha3Path {
    void (*Absorb)(std::array<std::uint64_t, 25>& Lanes, const std::uint8_t* Input, std::size_t Count,
        std::size_t RateWords) noexcept;
    const char* Name;
};

// The sponge's paths, shared by the four SHA-3 engines.
struct TKeccakPaths {
    // The path the engines run, chosen at the first use and kept.
    static const TSha3Path& Path() noexcept;
    // Every path this build has and this processor runs, best first and the portable
    // one last, for tests that hold each against the portable one.
    static std::span<const TSha3Path> Paths() noexcept;
};

// The 200 bytes of 0xA3 of the standard's 1600-bit examples.
inline constexpr std::array<char, 200> kSha3ExampleBytes = [] {
    std::array<char, 200> Bytes{};
    Bytes.fill(static_cast<char>(0xA3));
    return Bytes;
}();
inline constexpr std::string_view kSha3Example1600{kSha3ExampleBytes.data(), kSha3ExampleBytes.size()};

template <std::size_t DigestBytes>
struct TSha3Traits : TKeccakPaths {
    static constexpr std::size_t kBlockSize = 200 - 2 * DigestBytes; // the rate
};

template <class Traits>
class TSha3Hash : public THashEngine {
public:
    using TFramingTraits = Traits;
    using TState = std::array<std::uint64_t, 25>;
    static constexpr std::size_t kBlockSize = Traits::kBlockSize;
    static_assert(kBlockSize % 8 == 0 && kBlockSize < 200);

    explicit TSha3Hash(TComponent* AOwner = nullptr) : THashEngine(AOwner) {}

    ~TSha3Hash() override { WipeOnDestruction(); }

    void Wipe() override
    {
        BufferIndex = 0;
        SecureZeroObject(Block);
        SecureZeroObject(State);
        Initialized = false;
    }

    void Update(const void* Buffer, std::uint32_t Size) override
    {
        if (!Initialized)
            throw EHashEngine();
        if (Size == 0)
            return;
        const auto* Input = static_cast<const std::uint8_t*>(Buffer);
        if (BufferIndex > 0) {
            const std::uint32_t Take = std::min(Size, static_cast<std::uint32_t>(kBlockSize) - BufferIndex);
            std::memcpy(Block.data() + BufferIndex, Input, Take);
            BufferIndex += Take;
            if (BufferIndex < kBlockSize)
                return;
            Input += Take;
            Size -= Take;
            Absorb(Block.data(), 1);
            // Block is read again by later calls, so a plain fill is never optimised away.
            Block.fill(0);
            BufferIndex = 0;
        }
        // The whole blocks straight from Input, in one run.
        const std::size_t Count = Size / kBlockSize;
        Absorb(Input, Count);
        Input += Count * kBlockSize;
        Size -= static_cast<std::uint32_t>(Count * kBlockSize);
        std::memcpy(Block.data(), Input, Size);
        BufferIndex = Size;
    }

protected:
    friend struct TEngineProbe;

    void Start(const TState& InitialState)
    {
        Wipe();
        State = InitialState;
        Initialized = true;
    }

    void Finish(void* Digest, std::size_t DigestBytes)
    {
        if (!Initialized)
            throw EHashEngine();
        // The SHA-3 domain bits 01 and the first bit of pad10*1, then its last bit at
        // the end of the rate; both in one byte when only one byte is left.
        Block[BufferIndex] = 0x06;
        Block[kBlockSize - 1] |= 0x80;
        Absorb(Block.data(), 1);
        auto* Out = static_cast<std::uint8_t*>(Digest);
        std::uint8_t Word[8];
        for (std::size_t Done = 0, I = 0; Done < DigestBytes; Done += 8, ++I) {
            StoreWord<std::uint64_t, TByteOrder::LittleEndian>(Word, State[I]);
            std::memcpy(Out + Done, Word, std::min<std::size_t>(8, DigestBytes - Done));
        }
        SecureZeroObject(Word);
        Wipe();
    }

    void Absorb(const std::uint8_t* Input, std::size_t Count) noexcept
    {
        if (Count > 0)
            Traits::Path().Absorb(State, Input, Count, kBlockSize / 8);
    }

    void WipeOnDestruction() noexcept
    {
        if (Initialized)
            TSha3Hash::Wipe();
    }

    std::uint32_t BufferIndex = 0; // below kBlockSize: a full block is absorbed at once
    TState State{};
    std::array<std::uint8_t, kBlockSize> Block{};
};

// SHA3-224.
class THash_sha3_224 final : public THashEngineOf<THash_sha3_224, TSha3Hash<TSha3Traits<28>>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{35, "SHA3-224", 224,
        {{{"abc", "E642824C3F8CF24AD09234EE7D3C766FC9A3A5168D0C94AD73B46FDF"},
            {kSha3Example1600, "9376816ABA503F72F96CE7EB65AC095DEEE3BE4BF9BBC2A1CB7E11E0"}}}};
    static constexpr TState kInitialState{};
};

// SHA3-256.
class THash_sha3_256 final : public THashEngineOf<THash_sha3_256, TSha3Hash<TSha3Traits<32>>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{36, "SHA3-256", 256,
        {{{"abc", "3A985DA74FE225B2045C172D6BD390BD855F086E3E9D525B46BFE24511431532"},
            {kSha3Example1600, "79F38ADEC5C20307A98EF76E8324AFBFD46CFD81B22E3973C65FA1BD9DE31787"}}}};
    static constexpr TState kInitialState{};
};

// SHA3-384.
class THash_sha3_384 final : public THashEngineOf<THash_sha3_384, TSha3Hash<TSha3Traits<48>>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{37, "SHA3-384", 384,
        {{{"abc",
              "EC01498288516FC926459F58E2C6AD8DF9B473CB0FC08C2596DA7CF0E49BE4B2"
              "98D88CEA927AC7F539F1EDF228376D25"},
            {kSha3Example1600,
                "1881DE2CA7E41EF95DC4732B8F5F002B189CC1E42B74168ED1732649CE1DBCDD"
                "76197A31FD55EE989F2D7050DD473E8F"}}}};
    static constexpr TState kInitialState{};
};

// SHA3-512.
class THash_sha3_512 final : public THashEngineOf<THash_sha3_512, TSha3Hash<TSha3Traits<64>>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{38, "SHA3-512", 512,
        {{{"abc",
              "B751850B1A57168A5693CD924B6B096E08F621827444F70D884F5D0240D2712E"
              "10E116E9192AF3C91A7EC57647E3934057340B4CF408D5A56592F8274EEC53F0"},
            {kSha3Example1600,
                "E76DFAD22084A8B1467FCF2FFA58361BEC7628EDF5F3FDC0E4805DC48CAEECA8"
                "1B7C13C30ADF52A3659584739A2DF46BE589C51CA1A4A8416DF6545A1CE8BA00"}}}};
    static constexpr TState kInitialState{};
};

} // namespace orvanta
