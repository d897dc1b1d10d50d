#pragma once

// BLAKE2b and BLAKE2s (RFC 7693), unkeyed, sequential mode. BLAKE2 is no
// Merkle-Damgard hash: the byte counter and a last-block flag go into every
// compression instead of a padded length field, so the last block must be held back
// until Final; its framing lives here rather than in BlockFraming.h. The digest length
// is part of the parameter block folded into the initial state, so BLAKE2b-256 is its
// own hash, not BLAKE2b-512 cut short.

#include "../platform/SecureZero.h"
#include "ByteOrder.h"
#include "EngineClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orvanta {

// One code path of a BLAKE2 engine and the name it reports (--self-test, bug reports).
// Blocks compresses Count blocks from Input into the eight State words, first adding
// BlockBytes to the two-word byte counter for each block (so the counter is left
// advanced), the last of them flagged final when Last.
template <class TWord>
struct TBlake2Path {
    void (*Blocks)(TWord* State, TWord* Counter, const std::uint8_t* Input, std::size_t Count, std::size_t BlockBytes,
        bool Last) noexcept;
    const char* Name;
};

// BLAKE2b: 64-bit words, 128-byte blocks, 12 rounds, a 128-bit byte counter.
struct TBlake2bTraits {
    using TWord = std::uint64_t;
    static constexpr std::size_t kBlockSize = 128;
    // The SHA-512 initial values.
    static constexpr std::array<TWord, 8> kIv{0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B,
        0xA54FF53A5F1D36F1, 0x510E527FADE682D1, 0x9B05688C2B3E6C1F, 0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179};
    // The path the engine runs, chosen at its first use and kept; every path this build
    // has and this processor runs, best first and the portable one last.
    static const TBlake2Path<TWord>& Path() noexcept;
    static std::span<const TBlake2Path<TWord>> Paths() noexcept;
};

// BLAKE2s: 32-bit words, 64-byte blocks, 10 rounds, a 64-bit byte counter.
struct TBlake2sTraits {
    using TWord = std::uint32_t;
    static constexpr std::size_t kBlockSize = 64;
    // The SHA-256 initial values.
    static constexpr std::array<TWord, 8> kIv{
        0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
    // The path the engine runs, chosen at its first use and kept; every path this build
    // has and this processor runs, best first and the portable one last.
    static const TBlake2Path<TWord>& Path() noexcept;
    static std::span<const TBlake2Path<TWord>> Paths() noexcept;
};

// The chaining value an unkeyed, sequential BLAKE2 of DigestBytes bytes starts from:
// the IV with the first parameter word (digest length, key length 0, fanout 1,
// depth 1) folded in; every other parameter is zero.
template <class Traits>
constexpr std::array<typename Traits::TWord, 8> Blake2InitialState(std::size_t DigestBytes) noexcept
{
    std::array<typename Traits::TWord, 8> State = Traits::kIv;
    State[0] ^= static_cast<typename Traits::TWord>(0x01010000u | DigestBytes);
    return State;
}

template <class Traits>
class TBlake2Hash : public THashEngine {
public:
    using TFramingTraits = Traits;
    using TWord = typename Traits::TWord;
    using TState = std::array<TWord, 8>;
    static constexpr std::size_t kBlockSize = Traits::kBlockSize;

    explicit TBlake2Hash(TComponent* AOwner = nullptr) : THashEngine(AOwner) {}

    ~TBlake2Hash() override { WipeOnDestruction(); }

    void Wipe() override
    {
        SecureZeroObject(Counter);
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
        // A block is compressed only once a byte after it has arrived: the last block
        // of the message, even a full one, waits in Block for Final's flag.
        if (Size > kBlockSize - BufferIndex) {
            const std::uint32_t Take = static_cast<std::uint32_t>(kBlockSize - BufferIndex);
            std::memcpy(Block.data() + BufferIndex, Input, Take);
            Input += Take;
            Size -= Take;
            Traits::Path().Blocks(State.data(), Counter.data(), Block.data(), 1, kBlockSize, false);
            // Block is read again by later calls, so a plain fill is never optimised away.
            Block.fill(0);
            BufferIndex = 0;
            // Every whole block but the last straight from Input, in one run.
            const std::size_t Count = (Size - 1) / kBlockSize;
            Traits::Path().Blocks(State.data(), Counter.data(), Input, Count, kBlockSize, false);
            Input += Count * kBlockSize;
            Size -= static_cast<std::uint32_t>(Count * kBlockSize);
        }
        std::memcpy(Block.data() + BufferIndex, Input, Size);
        BufferIndex += Size;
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
        // The rest of Block is already zero: that is the padding.
        Traits::Path().Blocks(State.data(), Counter.data(), Block.data(), 1, BufferIndex, true);
        auto* Out = static_cast<std::uint8_t*>(Digest);
        std::uint8_t Word[sizeof(TWord)];
        for (std::size_t Done = 0, I = 0; Done < DigestBytes; Done += sizeof(TWord), ++I) {
            StoreWord<TWord, TByteOrder::LittleEndian>(Word, State[I]);
            std::memcpy(Out + Done, Word, std::min(sizeof(TWord), DigestBytes - Done));
        }
        SecureZeroObject(Word);
        Wipe();
    }

    void WipeOnDestruction() noexcept
    {
        if (Initialized)
            TBlake2Hash::Wipe();
    }

    std::array<TWord, 2> Counter{}; // bytes compressed so far: low word, high word
    std::uint32_t BufferIndex = 0;  // 0 to kBlockSize: a full block may wait here
    TState State{};
    std::array<std::uint8_t, kBlockSize> Block{};
};

// BLAKE2b-512, what b2sum prints by default.
class THash_blake2b final : public THashEngineOf<THash_blake2b, TBlake2Hash<TBlake2bTraits>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{31, "BLAKE2b-512", 512,
        {{{"abc",
              "BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D1"
              "7D87C5392AAB792DC252D5DE4533CC9518D38AA8DBF1925AB92386EDD4009923"},
            {"",
                "786A02F742015903C6C6FD852552D272912F4740E15847618A86E217F71F5419"
                "D25E1031AFEE585313896444934EB04B903A685B1448B755D56F701AFE9BE2CE"}}}};
    static constexpr TState kInitialState = Blake2InitialState<TBlake2bTraits>(64);
};

// BLAKE2b with a 256-bit digest (b2sum -l 256).
class THash_blake2b256 final : public THashEngineOf<THash_blake2b256, TBlake2Hash<TBlake2bTraits>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{32, "BLAKE2b-256", 256,
        {{{"abc", "BDDD813C634239723171EF3FEE98579B94964E3BB1CB3E427262C8C068D52319"},
            {"", "0E5751C026E543B2E8AB2EB06099DAA1D1E5DF47778F7787FAAB45CDF12FE3A8"}}}};
    static constexpr TState kInitialState = Blake2InitialState<TBlake2bTraits>(32);
};

// BLAKE2b with a 384-bit digest (b2sum -l 384).
class THash_blake2b384 final : public THashEngineOf<THash_blake2b384, TBlake2Hash<TBlake2bTraits>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{33, "BLAKE2b-384", 384,
        {{{"abc",
              "6F56A82C8E7EF526DFE182EB5212F7DB9DF1317E57815DBDA46083FC30F54EE6"
              "C66BA83BE64B302D7CBA6CE15BB556F4"},
            {"",
                "B32811423377F52D7862286EE1A72EE540524380FDA1724A6F25D7978C6FD324"
                "4A6CAF0498812673C5E05EF583825100"}}}};
    static constexpr TState kInitialState = Blake2InitialState<TBlake2bTraits>(48);
};

// BLAKE2s-256.
class THash_blake2s256 final : public THashEngineOf<THash_blake2s256, TBlake2Hash<TBlake2sTraits>> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{34, "BLAKE2s-256", 256,
        {{{"abc", "508C5E8C327C14E2E1A72BA34EEB452F37458B209ED63A294D999B4C86675982"},
            {"", "69217A3079908094E11121D042354A7C1F55B6482CA1A51E1B250DFD1ED0EEF9"}}}};
    static constexpr TState kInitialState = Blake2InitialState<TBlake2sTraits>(32);
};

} // namespace orvanta
