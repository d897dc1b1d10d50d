#pragma once

#include "../platform/Component.h"
#include "../platform/Exception.h"
#include "../platform/SecureZero.h"
#include "../platform/Stream.h"
#include "BlockRun.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orvanta {

class THashEngine;
struct TEngineProbe; // tests' view of the fields; defined only by the tests

// The only error the engines raise: feeding or finishing an engine that was not started.
class EHashEngine : public Exception {
public:
    EHashEngine();
};

// A class reference: answers the class-level operations of one engine class without an
// instance, and makes engines of that class. A reference held as THashEngineClass
// answers with the values of the class it refers to.
class THashEngineClass {
public:
    virtual ~THashEngineClass() = default;

    virtual std::int32_t ClassId() const { return -1; }
    virtual std::string ClassAlgorithm() const { return {}; }
    virtual std::int32_t ClassHashSize() const { return -1; }
    virtual bool SelfTest() const { return false; }

    // A new, not yet started engine of the class. With an owner, the owner frees it;
    // without one, the caller does.
    virtual THashEngine* Create(TComponent* AOwner = nullptr) const = 0;
};

// The class reference of engine class T.
template <class T>
const THashEngineClass& ClassOf();

// The abstract engine base. Every operation here is the harmless default that an engine
// class overrides; the base answers -1, "", -1 and false and never becomes initialised.
class THashEngine : public TComponent {
public:
    explicit THashEngine(TComponent* AOwner = nullptr);
    ~THashEngine() override;

    // The class reference of the instance's actual class.
    virtual const THashEngineClass& ClassType() const;

    virtual void Init() {}
    // Writes HashSize / 8 bytes to Digest, then wipes the engine.
    virtual void Final(void* Digest) { (void)Digest; }
    virtual void Wipe() {}
    virtual void Update(const void* Buffer, std::uint32_t Size)
    {
        (void)Buffer;
        (void)Size;
    }

    // Class-level answers, asked through the instance.
    std::int32_t ClassId() const { return ClassType().ClassId(); }
    std::string ClassAlgorithm() const { return ClassType().ClassAlgorithm(); }
    std::int32_t ClassHashSize() const { return ClassType().ClassHashSize(); }
    bool SelfTest() const { return ClassType().SelfTest(); }

    // Feeds Size bytes from the stream's current position in 8192-byte reads, each read
    // handed to Update as it arrived, short or empty.
    void UpdateFromStream(TStream& Stream, std::uint32_t Size);
    // Feeds the stream from its current position to its end in 8192-byte reads, each
    // handed to Update as it arrived, until one delivers fewer bytes than asked (the
    // stream's end, or a failure it can tell of afterwards). Returns the bytes fed.
    std::uint64_t UpdateFromStreamToEnd(TStream& Stream);
    // Feeds the bytes of Text, without terminator. An empty text still calls Update.
    void UpdateFromString(std::string_view Text);

    // Published properties: reads give the class's values, writes are dropped, so a
    // value stored in a window layout cannot make an engine misreport itself.
    std::int32_t Id() const { return ClassId(); }
    void SetId(std::int32_t Value) { SetIgnoredInt(Value); }
    std::string Algorithm() const { return ClassAlgorithm(); }
    void SetAlgorithm(const std::string& Value);
    std::int32_t HashSize() const { return ClassHashSize(); }
    void SetHashSize(std::int32_t Value) { SetIgnoredInt(Value); }

    bool IsInitialized() const noexcept { return Initialized; }

    static constexpr std::uint32_t kStreamChunk = 8192;

protected:
    friend struct TEngineProbe;

    bool SetPublishedProperty(std::string_view PropName, const TPropertyValue& Value) override;

    bool Initialized = false;

private:
    void SetIgnoredInt(std::int32_t Value);
};

// ---------------------------------------------------------------------------------------
// Block framing, written once for all engines: input is buffered through Block, the
// message length is counted in bits, and Final appends the pad byte, zeros and the
// length field, adding a block when the length no longer fits. An algorithm supplies
// only its parameters, its initial values and its block function.

enum class TByteOrder { LittleEndian, BigEndian };

template <class Word, TByteOrder Order>
inline void StoreWord(std::uint8_t* Out, Word Value) noexcept
{
    for (std::size_t I = 0; I < sizeof(Word); ++I) {
        const std::size_t Shift = Order == TByteOrder::LittleEndian ? 8 * I : 8 * (sizeof(Word) - 1 - I);
        Out[I] = static_cast<std::uint8_t>(Value >> Shift);
    }
}

// A bit count kept as two halves of THalf bits each: 2 x 32 bits in MD4, MD5, SHA-1,
// SHA-256 and the RIPEMD engines, 2 x 64 bits in SHA-384 and SHA-512. The length field
// is the two halves, low half first in little-endian order, high half first in big.
template <class THalf>
struct TBitCountPair {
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
};

using TBitCount64Pair = TBitCountPair<std::uint32_t>;
using TBitCount128Pair = TBitCountPair<std::uint64_t>;

// A single 64-bit bit count (Tiger).
struct TBitCount64 {
    std::uint64_t BitCount = 0;

    static constexpr std::size_t kLengthBytes = 8;

    void AddBytes(std::uint32_t Size) noexcept { BitCount += std::uint64_t{Size} << 3; }
    template <TByteOrder Order>
    void StoreLength(std::uint8_t* Field) const noexcept
    {
        StoreWord<std::uint64_t, Order>(Field, BitCount);
    }
    void ClearCount() noexcept { SecureZero(this, sizeof *this); }
};

// The parameters an algorithm gives the framing. Traits derive from this and add
//   static const TBlockPath<TWord>& Path() noexcept;
// the code path the engine chose (see BlockRun.h): a function that compresses one block,
// and one that takes a run of whole blocks through Block, compressing each and zeroing
// Block again, as one Compress per block would, with one call for the whole run.
template <std::size_t BlockSize, TByteOrder Order, std::uint8_t PadByte, class Counter, class Word,
    std::size_t StateWords>
struct TFraming {
    static constexpr std::size_t kBlockSize = BlockSize;
    static constexpr TByteOrder kOrder = Order;
    static constexpr std::uint8_t kPadByte = PadByte;
    using TCounter = Counter;
    using TWord = Word;
    static constexpr std::size_t kStateWords = StateWords;
};

template <class Traits>
class TBlockHash : public THashEngine, protected Traits::TCounter {
public:
    using TFramingTraits = Traits;
    using TWord = typename Traits::TWord;
    using TState = std::array<TWord, Traits::kStateWords>;
    static constexpr std::size_t kBlockSize = Traits::kBlockSize;

    explicit TBlockHash(TComponent* AOwner = nullptr) : THashEngine(AOwner) {}

    ~TBlockHash() override
    {
        // The derived parts hold no state of their own, so this wipe clears all of it.
        if (Initialized)
            TBlockHash::Wipe();
    }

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

    std::uint32_t BufferIndex = 0;
    TState State{};
    std::array<std::uint8_t, kBlockSize> Block{};
};

// The concrete layer of an engine class: its class reference, Init and Final, taken
// from the class's constants kIdentity and kInitialState.
template <class Derived, class Base>
class THashEngineOf : public Base {
public:
    using Base::Base;

    const THashEngineClass& ClassType() const override { return ClassOf<Derived>(); }
    void Init() override { this->Start(Derived::kInitialState); }
    void Final(void* Digest) override
    {
        this->Finish(Digest, static_cast<std::size_t>(Derived::kIdentity.HashSize / 8));
    }
};

// ---------------------------------------------------------------------------------------
// Class-level identity.

struct TSelfTestVector {
    std::string_view Message;
    std::string_view Digest; // upper-case hex, in the byte order Final writes
};

struct TEngineIdentity {
    std::int32_t Id;
    std::string_view Algorithm;
    std::int32_t HashSize;
    std::array<TSelfTestVector, 2> SelfTest;
};

// Runs both vectors on a fresh engine of the class (always both), frees it, and answers
// whether both matched.
bool RunSelfTest(const THashEngineClass& Class, const std::array<TSelfTestVector, 2>& Vectors);

template <class T>
concept HasEngineIdentity = requires { T::kIdentity; };

template <class T>
class TEngineClassOf final : public THashEngineClass {
public:
    std::int32_t ClassId() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return T::kIdentity.Id;
        else
            return THashEngineClass::ClassId();
    }
    std::string ClassAlgorithm() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return std::string(T::kIdentity.Algorithm);
        else
            return THashEngineClass::ClassAlgorithm();
    }
    std::int32_t ClassHashSize() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return T::kIdentity.HashSize;
        else
            return THashEngineClass::ClassHashSize();
    }
    bool SelfTest() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return RunSelfTest(*this, T::kIdentity.SelfTest);
        else
            return THashEngineClass::SelfTest();
    }
    THashEngine* Create(TComponent* AOwner) const override { return new T(AOwner); }
};

template <class T>
const THashEngineClass& ClassOf()
{
    static const TEngineClassOf<T> kClass;
    return kClass;
}

} // namespace orvanta
