#pragma once

// Many independent messages digested at once, one per lane of the algorithm's lane
// path, each giving byte for byte what the single-stream engine gives.
//
// A lane holds one message at a time and goes through
//   Free --Start/Resume--> Hungry --Feed--> Ready --Run--> Hungry ... --> Done --Final--> Free
// Feed hands a lane the next piece of its message, in any size, the last piece marked
// as such; Run compresses whole blocks in every Ready lane at once and returns as soon
// as a lane has used up its piece (Hungry: feed it) or finished its message (Done:
// take its digest, and the lane is free for the next message). Lanes that are not
// Ready while others run keep their chaining values aside, so lanes can be filled,
// finished and refilled in any order.
//
// Each lane finishes with its own padding and length: the bytes of a partial block and
// the padding go through the lane's tail buffer (two blocks), and are compressed in
// the lane like any other block.
//
// A lane's chaining value is an ordinary state: Suspend hands a Hungry lane's message
// over at a block edge, Resume takes one in, and TBlockHash's Resume and Suspend do the
// same for a single-stream engine, so a message can start in a lane and end in an
// engine, or the other way round.
//
// Feed does not copy whole blocks: the piece must stay readable and unchanged until the
// lane is Hungry or Done again. A lane set made with PieceBytes > 0 owns a piece buffer
// per lane (Piece) to read into, and FeedPiece hands over its first bytes. The lanes'
// buffers are offset from each other by 64 bytes, so the same place in every lane's
// buffer does not fall into the same cache set. What holds message bytes or state
// derived from them is wiped with SecureZero: a lane's tail and chaining value when its
// message is done, suspended or abandoned, the piece buffers when the set is destroyed.
//
// Not thread-safe: a lane set belongs to one thread at a time.

#include "../../platform/SecureZero.h"
#include "../BlockFraming.h"
#include "../ByteOrder.h"
#include "../HashEngine.h"
#include "LaneKernel.h"
#include "LanePaths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvanta {

enum class TLaneStatus {
    Free,   // no message
    Hungry, // a message that waits for its next piece
    Ready,  // a message with input to compress
    Done,   // a finished message whose digest waits for Final
};

// TEngine: one of the lane algorithms' engine classes (THash_md5, THash_sha384, ...);
// its framing traits, initial values and digest size say everything else.
template <class TEngine>
class TLaneHash {
public:
    using TTraits = typename TEngine::TFramingTraits;
    using TWord = typename TTraits::TWord;
    using TState = typename TEngine::TState;
    static constexpr std::size_t kBlockSize = TTraits::kBlockSize;
    static constexpr std::size_t kDigestBytes = static_cast<std::size_t>(TEngine::kIdentity.HashSize / 8);

    // Path: the algorithm's chosen lane path unless a test names another.
    explicit TLaneHash(std::size_t PieceBytes = 0, const TLanePath<TWord>& Path = LanePathFor<TTraits>())
        : Path_(Path), PieceBytes_(PieceBytes), Slots_(Path.Lanes), States_(Path.Lanes * TTraits::kStateWords),
          Held_(Path.Lanes * TTraits::kStateWords), Inputs_(Path.Lanes)
    {
        // Each lane: its tail, then its piece, the whole rounded to pages and then moved
        // on by one cache line per lane. Without pieces the tails alone lie side by
        // side: a few blocks in all, which share no cache sets.
        const std::size_t Used = 2 * kBlockSize + PieceBytes;
        const std::size_t Stride = PieceBytes == 0 ? Used : (Used + kPage - 1) / kPage * kPage + kLine;
        ArenaBytes_ = Stride * Path.Lanes + kPage;
        Arena_ = std::make_unique<std::uint8_t[]>(ArenaBytes_);
        const std::uintptr_t At = reinterpret_cast<std::uintptr_t>(Arena_.get());
        std::uint8_t* Base = Arena_.get() + ((kPage - At % kPage) % kPage);
        for (std::size_t Lane = 0; Lane < Path.Lanes; ++Lane) {
            Slots_[Lane].Tail = Base + Lane * Stride;
            Slots_[Lane].Piece = Slots_[Lane].Tail + 2 * kBlockSize;
        }
    }
    ~TLaneHash()
    {
        SecureZero(Arena_.get(), ArenaBytes_);
        SecureZero(States_.data(), States_.size() * sizeof(TWord));
        SecureZero(Held_.data(), Held_.size() * sizeof(TWord));
    }
    TLaneHash(const TLaneHash&) = delete;
    TLaneHash& operator=(const TLaneHash&) = delete;

    std::size_t Lanes() const noexcept { return Slots_.size(); }
    const TLanePath<TWord>& Path() const noexcept { return Path_; }
    TLaneStatus Status(std::size_t Lane) const noexcept { return Slots_[Lane].Status; }
    // The lowest Free lane, if any.
    std::optional<std::size_t> FreeLane() const noexcept
    {
        for (std::size_t Lane = 0; Lane < Slots_.size(); ++Lane)
            if (Slots_[Lane].Status == TLaneStatus::Free)
                return Lane;
        return std::nullopt;
    }

    // A new message in a Free lane, from the initial values.
    void Start(std::size_t Lane) { Resume(Lane, TEngine::kInitialState, 0); }
    // A message taken over at a block edge: its chaining value and the Bytes (whole
    // blocks) digested so far. The lane becomes Hungry.
    void Resume(std::size_t Lane, const TState& Chain, std::uint64_t Bytes)
    {
        TSlot& S = Expect(Lane, TLaneStatus::Free);
        if (Bytes % kBlockSize != 0)
            throw EHashEngine();
        std::copy(Chain.begin(), Chain.end(), HeldOf(Lane));
        S.Bytes = Bytes;
        S.Status = TLaneStatus::Hungry;
    }

    // The lane's own piece buffer (empty when the set was made without).
    std::span<std::uint8_t> Piece(std::size_t Lane)
    {
        if (Lane >= Slots_.size())
            throw EHashEngine();
        return {Slots_[Lane].Piece, PieceBytes_};
    }
    // The next Size bytes of a Hungry lane's message; Last says they end it. Data must
    // stay as it is until the lane is Hungry or Done again.
    void Feed(std::size_t Lane, const void* Data, std::size_t Size, bool Last)
    {
        TSlot& S = Expect(Lane, TLaneStatus::Hungry);
        const auto* In = static_cast<const std::uint8_t*>(Data);
        S.Bytes += Size;
        // A partial block held from the previous piece is topped up first and goes
        // through the tail on its own.
        if (S.TailFill > 0 && Size > 0) {
            const std::size_t Take = std::min(Size, kBlockSize - S.TailFill);
            std::memcpy(S.Tail + S.TailFill, In, Take);
            S.TailFill += Take;
            In += Take;
            Size -= Take;
            if (S.TailFill == kBlockSize) {
                S.TailFill = 0;
                S.TailBlocks = 1;
            }
        }
        S.Next = In;
        S.Left = Size;
        S.Last = Last;
        Settle(Lane);
    }
    // Feed from the lane's own piece buffer.
    void FeedPiece(std::size_t Lane, std::size_t Size, bool Last)
    {
        const std::span<std::uint8_t> Own = Piece(Lane);
        if (Size > Own.size())
            throw EHashEngine();
        Feed(Lane, Own.data(), Size, Last);
    }

    // Compresses every Ready lane, all at once, until a lane is Hungry or Done; returns
    // at once when no lane is Ready.
    void Run() noexcept
    {
        const std::size_t Lanes = Slots_.size();
        for (;;) {
            std::size_t Count = std::numeric_limits<std::size_t>::max();
            const std::uint8_t* Any = nullptr;
            for (const TSlot& S : Slots_)
                if (S.Status == TLaneStatus::Ready) {
                    Count = std::min(Count, S.InBlocks);
                    Any = S.In;
                }
            if (Any == nullptr)
                return;
            // Lanes with nothing to do read some Ready lane's blocks; their words in the
            // state are scratch, their chaining values held aside.
            for (std::size_t Lane = 0; Lane < Lanes; ++Lane)
                Inputs_[Lane] = Slots_[Lane].Status == TLaneStatus::Ready ? Slots_[Lane].In : Any;
            Path_.Blocks(States_.data(), Inputs_.data(), Count);
            bool Changed = false;
            for (std::size_t Lane = 0; Lane < Lanes; ++Lane) {
                TSlot& S = Slots_[Lane];
                if (S.Status != TLaneStatus::Ready)
                    continue;
                S.In += Count * kBlockSize;
                S.InBlocks -= Count;
                if (!S.InTail) {
                    S.Next += Count * kBlockSize;
                    S.Left -= Count * kBlockSize;
                }
                if (S.InBlocks == 0) {
                    if (S.InTail) {
                        S.TailBlocks = 0;
                        SecureZero(S.Tail, 2 * kBlockSize);
                    }
                    Settle(Lane);
                    Changed = Changed || S.Status != TLaneStatus::Ready;
                }
            }
            if (Changed)
                return;
        }
    }

    // The digest of a Done lane (kDigestBytes bytes, as the engine's Final writes it);
    // the lane is wiped and Free.
    void Final(std::size_t Lane, void* Digest)
    {
        Expect(Lane, TLaneStatus::Done);
        auto* Out = static_cast<std::uint8_t*>(Digest);
        const TWord* Chain = HeldOf(Lane);
        std::uint8_t Word[sizeof(TWord)];
        for (std::size_t Done = 0, I = 0; Done < kDigestBytes; Done += sizeof(TWord), ++I) {
            StoreWord<TWord, TTraits::kOrder>(Word, Chain[I]);
            std::memcpy(Out + Done, Word, std::min(sizeof(TWord), kDigestBytes - Done));
        }
        SecureZeroObject(Word);
        Clear(Lane);
    }

    // Hands a Hungry lane's message over at a block edge (no partial block held): its
    // chaining value into Chain, the bytes digested as the result; the lane is Free.
    std::uint64_t Suspend(std::size_t Lane, TState& Chain)
    {
        const TSlot& S = Expect(Lane, TLaneStatus::Hungry);
        if (S.TailFill != 0)
            throw EHashEngine();
        std::copy(HeldOf(Lane), HeldOf(Lane) + TTraits::kStateWords, Chain.begin());
        const std::uint64_t Bytes = S.Bytes;
        Clear(Lane);
        return Bytes;
    }

    // Whether a Hungry lane holds no partial block, so that Suspend may hand it over.
    bool AtBlockEdge(std::size_t Lane) const noexcept
    {
        return Lane < Slots_.size() && Slots_[Lane].Status == TLaneStatus::Hungry && Slots_[Lane].TailFill == 0;
    }

    // Drops a lane's message in any state (its file could not be read): wiped, Free.
    void Abandon(std::size_t Lane) noexcept { Clear(Lane); }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kLine = 64;
    using TCounter = typename TTraits::TCounter;
    static constexpr std::size_t kLengthOffset = kBlockSize - TCounter::kLengthBytes;

    struct TSlot {
        TLaneStatus Status = TLaneStatus::Free;
        std::uint64_t Bytes = 0;        // message bytes fed so far
        const std::uint8_t* Next = nullptr; // the rest of the piece fed last
        std::size_t Left = 0;
        bool Last = false;              // that piece ends the message
        std::uint8_t* Tail = nullptr;   // two blocks: a partial block, or the final blocks
        std::size_t TailFill = 0;       // bytes of a partial block held in Tail
        std::size_t TailBlocks = 0;     // whole blocks in Tail waiting to be compressed
        bool Finishing = false;         // Tail holds the padded end of the message
        const std::uint8_t* In = nullptr; // what a Ready lane compresses next
        std::size_t InBlocks = 0;
        bool InTail = false;
        bool Live = false;              // its chaining value is in States_, not Held_
        std::uint8_t* Piece = nullptr;
    };

    TSlot& Expect(std::size_t Lane, TLaneStatus Status)
    {
        if (Lane >= Slots_.size() || Slots_[Lane].Status != Status)
            throw EHashEngine();
        return Slots_[Lane];
    }
    TWord* HeldOf(std::size_t Lane) noexcept { return Held_.data() + Lane * TTraits::kStateWords; }

    // Moves a lane's chaining value between the kernel's word-major state, where Ready
    // lanes keep it, and the held copy of every other lane.
    void Place(std::size_t Lane, bool Live) noexcept
    {
        TSlot& S = Slots_[Lane];
        if (S.Live == Live)
            return;
        TWord* Held = HeldOf(Lane);
        for (std::size_t Word = 0; Word < TTraits::kStateWords; ++Word) {
            TWord& InState = States_[Word * Slots_.size() + Lane];
            if (Live)
                InState = Held[Word];
            else
                Held[Word] = InState;
        }
        S.Live = Live;
    }

    // What a lane does next, from what it holds: tail blocks first, then whole blocks
    // of its piece; a rest shorter than a block waits in the tail for the next piece,
    // or, after the last piece, becomes the padded end of the message.
    void Settle(std::size_t Lane) noexcept
    {
        TSlot& S = Slots_[Lane];
        if (S.TailBlocks > 0) {
            S.Status = TLaneStatus::Ready;
            S.In = S.Tail;
            S.InBlocks = S.TailBlocks;
            S.InTail = true;
        } else if (S.Left >= kBlockSize) {
            S.Status = TLaneStatus::Ready;
            S.In = S.Next;
            S.InBlocks = S.Left / kBlockSize;
            S.InTail = false;
        } else if (S.Finishing) {
            S.Status = TLaneStatus::Done;
        } else {
            // An empty piece may come as a null pointer, which memcpy must not see.
            if (S.Left > 0)
                std::memcpy(S.Tail + S.TailFill, S.Next, S.Left);
            S.TailFill += S.Left;
            S.Left = 0;
            if (S.Last) {
                Pad(S);
                Settle(Lane);
                return;
            }
            S.Status = TLaneStatus::Hungry;
        }
        Place(Lane, S.Status == TLaneStatus::Ready);
    }

    // The pad byte, zeros and the length field after the TailFill bytes in Tail: one
    // block, or two when the length no longer fits after them.
    void Pad(TSlot& S) noexcept
    {
        std::memset(S.Tail + S.TailFill, 0, 2 * kBlockSize - S.TailFill);
        S.Tail[S.TailFill] = TTraits::kPadByte;
        S.TailBlocks = S.TailFill >= kLengthOffset ? 2 : 1;
        TCounter Length;
        Length.SetByteCount(S.Bytes);
        Length.template StoreLength<TTraits::kOrder>(S.Tail + S.TailBlocks * kBlockSize - TCounter::kLengthBytes);
        Length.ClearCount();
        S.TailFill = 0;
        S.Finishing = true;
    }

    void Clear(std::size_t Lane) noexcept
    {
        TSlot& S = Slots_[Lane];
        for (std::size_t Word = 0; Word < TTraits::kStateWords; ++Word)
            SecureZero(&States_[Word * Slots_.size() + Lane], sizeof(TWord));
        SecureZero(HeldOf(Lane), TTraits::kStateWords * sizeof(TWord));
        SecureZero(S.Tail, 2 * kBlockSize);
        std::uint8_t* const Tail = S.Tail;
        std::uint8_t* const Piece = S.Piece;
        S = TSlot{};
        S.Tail = Tail;
        S.Piece = Piece;
    }

    const TLanePath<TWord> Path_;
    std::size_t PieceBytes_;
    std::vector<TSlot> Slots_;
    std::vector<TWord> States_; // word-major, for the kernel
    std::vector<TWord> Held_;   // lane-major, the chaining values of lanes not Ready
    std::vector<const std::uint8_t*> Inputs_;
    std::unique_ptr<std::uint8_t[]> Arena_;
    std::size_t ArenaBytes_ = 0;
};

} // namespace orvanta
