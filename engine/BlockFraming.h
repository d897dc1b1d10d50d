#pragma once

// Block framing, written once for all engines: input is buffered through Block, the
// message length is counted in bits, and Final appends the pad byte, zeros and the
// length field, adding a block when the length no longer fits. An algorithm supplies
// only its framing traits, its initial values and its block function.

#include "../platform/SecureZero.h"
#include "BlockRun.h"
#include "ByteOrder.h"
#include "HashEngine.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvanta {

// A bit count kept as two words of THalf bits each: 2 x 32 bits in MD4, MD5, SHA-1,
// SHA-256 and the RIPEMD engines, 2 x 64 bits in SHA-384 and SHA-512. The length field
// is the two words, low word first in little-endian order, high word first in big.
template <class THalf>
struct TBitCountTwoWords {
    THalf BitCountHi = 0;
    THalf BitCountLo = 0;

    static constexpr std::size_t kLengthBytes = 2 * sizeof(THalf);

    void AddBytes(std::uint32_t Size) noexcept
    {
        // Size * 8 needs 35 bits: with 32-bit halves the top three go straight to the
        // high half.
        if constexpr (sizeof(THalf) < 8)
            BitCountHi += Size >> 29;
        const THalf Bits = static_cast<THalf>(THalf{Size} << 3);
        BitCountLo += Bits;
        if (BitCountLo < Bits)
            ++BitCountHi;
    }
    template <TByteOrder Order>
    void StoreLength(std::uint8_t* Field) const noexcept
    {
        const bool LowFirst = Order == TByteOrder::LittleEndian;
        StoreWord<THalf, Order>(Field, LowFirst ? BitCountLo : BitCountHi);
        StoreWord<THalf, Order>(Field + sizeof(THalf), LowFirst ? BitCountHi : BitCountLo);
    }
    void ClearCount() noexcept { SecureZero(this, sizeof *this); }

    // The count in bytes, for a message that moves between an engine and a lane at a
    // block edge; messages stay below 2^61 bytes, the most the 64-bit count holds.
    std::uint64_t ByteCount() const noexcept
    {
        if constexpr (sizeof(THalf) < 8)
            return ((std::uint64_t{BitCountHi} << 32) | BitCountLo) >> 3;
        else
            return (BitCountLo >> 3) | (BitCountHi << 61);
    }
    void SetByteCount(std::uint64_t Bytes) noexcept
    {
        if constexpr (sizeof(THalf) < 8) {
            BitCountLo = static_cast<THalf>(Bytes << 3);
            BitCountHi = static_cast<THalf>(Bytes >> 29);
        } else {
            BitCountLo = Bytes << 3;
            BitCountHi = Bytes >> 61;
        }
    }
};

// A 64-bit bit count as two 32-bit words.
using TBitCountTwo32 = TBitCountTwoWords<std::uint32_t>;
// A 128-bit bit count as two 64-bit words.
using TBitCountTwo64 = TBitCountTwoWords<std::uint64_t>;

// A 64-bit bit count in one word (Tiger).
struct TBitCountOne64 {
    std::uint64_t BitCount = 0;

    static constexpr std::size_t kLengthBytes = 8;

    void AddBytes(std::uint32_t Size) noexcept { BitCount += std::uint64_t{Size} << 3; }
    template <TByteOrder Order>
    void StoreLength(std::uint8_t* Field) const noexcept
    {
        StoreWord<std::uint64_t, Order>(Field, BitCount);
    }
    void ClearCount() noexcept { SecureZero(this, sizeof *this); }

    std::uint64_t ByteCount() const noexcept { return BitCount >> 3; }
    void SetByteCount(std::uint64_t Bytes) noexcept { BitCount = Bytes << 3; }
};

// What an algorithm tells the framing, as named members of its traits struct:
//   kBlockSize   bytes per block
//   kOrder       byte order of message words, length field and digest
//   kPadByte     the byte written just after the message
//   TCounter     the bit count, one of the counters above
//   TWord        the chaining-value word
//   kStateWords  words of chaining value
//   Path()       the code path the engine chose (see BlockRun.h): a function that
//                compresses one block, and one that takes a run of whole blocks through
//                Block, compressing each and zeroing Block again, as one Compress per
//                block would, with one call for the whole run.
template <class T>
concept BlockFramingTraits = requires {
    { T::kBlockSize } -> std::convertible_to<std::size_t>;
    { T::kOrder } -> std::convertible_to<TByteOrder>;
    { T::kPadByte } -> std::convertible_to<std::uint8_t>;
    { T::kStateWords } -> std::convertible_to<std::size_t>;
    { T::TCounter::kLengthBytes } -> std::convertible_to<std::size_t>;
    { T::Path() } -> std::same_as<const TBlockPath<typename T::TWord>&>;
} && std::unsigned_integral<typename T::TWord> && (T::TCounter::kLengthBytes < T::kBlockSize);

template <BlockFramingTraits Traits>
class TBlockHash : public THashEngine, protected Traits::TCounter {
public:
    using TFramingTraits = Traits;
    using TWord = typename Traits::TWord;
    using TState = std::array<TWord, Traits::kStateWords>;
    static constexpr std::size_t kBlockSize = Traits::kBlockSize;

    explicit TBlockHash(TComponent* AOwner = nullptr) : THashEngine(AOwner) {}

    ~TBlockHash() override { WipeOnDestruction(); }

    void Wipe() override
    {
        this->ClearCount();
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
        this->AddBytes(Size);
        const auto* Input = static_cast<const std::uint8_t*>(Buffer);
        // Top up a partly filled Block first; then every whole block of the rest goes
        // through Block in one run, however the caller's pieces fall on block edges.
        if (BufferIndex > 0) {
            const std::uint32_t Take = std::min(Size, static_cast<std::uint32_t>(kBlockSize) - BufferIndex);
            std::memcpy(Block.data() + BufferIndex, Input, Take);
            BufferIndex += Take;
            if (BufferIndex < kBlockSize)
                return;
            Input += Take;
            Size -= Take;
            Compress();
        }
        if (const std::size_t Count = Size / kBlockSize; Count > 0) {
            CompressBlocks(Input, Count);
            Input += Count * kBlockSize;
        }
        BufferIndex = static_cast<std::uint32_t>(Size % kBlockSize);
        std::memcpy(Block.data(), Input, BufferIndex);
    }

    // A message moves between this engine and a lane (engine/lanes/LaneHash.h) at a
    // block edge: its chaining value and the bytes digested so far are all there is.
    // Resume starts the engine from them, as Init starts it from the initial values;
    // Bytes must be whole blocks.
    void Resume(const TState& Chain, std::uint64_t Bytes)
    {
        if (Bytes % kBlockSize != 0)
            throw EHashEngine();
        Wipe();
        State = Chain;
        this->SetByteCount(Bytes);
        Initialized = true;
    }
    // Hands the message over where it stands: the chaining value into Chain, the bytes
    // digested as the result, and the engine wiped. Only at a block edge, with no bytes
    // of a partial block held.
    std::uint64_t Suspend(TState& Chain)
    {
        if (!Initialized || BufferIndex != 0)
            throw EHashEngine();
        Chain = State;
        const std::uint64_t Bytes = this->ByteCount();
        Wipe();
        return Bytes;
    }

protected:
    friend struct TEngineProbe;

    using TCounterFields = typename Traits::TCounter;
    static constexpr std::size_t kLengthOffset = kBlockSize - TCounterFields::kLengthBytes;

    // Init of an engine: wipe, load the initial chaining values, start.
    void Start(const TState& InitialState)
    {
        Wipe();
        State = InitialState;
        Initialized = true;
    }

    // Final of an engine that writes DigestBytes bytes of State.
    void Finish(void* Digest, std::size_t DigestBytes)
    {
        if (!Initialized)
            throw EHashEngine();
        Block[BufferIndex] = Traits::kPadByte;
        if (BufferIndex >= kLengthOffset)
            Compress();
        this->template StoreLength<Traits::kOrder>(Block.data() + kLengthOffset);
        Compress();
        auto* Out = static_cast<std::uint8_t*>(Digest);
        std::uint8_t Word[sizeof(TWord)];
        for (std::size_t Done = 0, I = 0; Done < DigestBytes; Done += sizeof(TWord), ++I) {
            StoreWord<TWord, Traits::kOrder>(Word, State[I]);
            std::memcpy(Out + Done, Word, std::min(sizeof(TWord), DigestBytes - Done));
        }
        SecureZeroObject(Word);
        Wipe();
    }

    void CompressBlocks(const std::uint8_t* Input, std::size_t Count) noexcept
    {
        Traits::Path().Blocks(State.data(), Block.data(), Input, Count);
    }

    void Compress() noexcept
    {
        Traits::Path().Block(State.data(), Block.data());
        BufferIndex = 0;
        // Block is read again by later calls, so a plain fill is never optimised away.
        Block.fill(0);
    }

    // What destruction does, in a function of its own so that a test can run it on a
    // live engine and read the fields afterwards. The derived parts hold no state of
    // their own, so this wipe clears all of it.
    void WipeOnDestruction() noexcept
    {
        if (Initialized)
            TBlockHash::Wipe();
    }

    std::uint32_t BufferIndex = 0;
    TState State{};
    std::array<std::uint8_t, kBlockSize> Block{};
};

} // namespace orvanta
