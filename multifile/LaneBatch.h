#pragma once

// Small files digested many at a time. A thread keeps the whole content of each small
// file it reads (read to its end, and vouched for as one version, before it is kept)
// until it holds a batch; the batch then goes through the lane sets, one per algorithm,
// where enough of its files share the algorithm for the lanes to pay, and through the
// single-stream engines otherwise. Each thread has a batch of its own: nothing here is
// shared between threads.
//
// Memory: room for kMessages files of up to a piece each (32 x 256 KiB = 8 MiB of address
// space per thread at the default piece), reserved when the thread first keeps a file.
// The files of a batch lie one after the other from its start, so a batch touches only
// as many pages as its files fill, the same pages batch after batch: a run of small
// files never faults in a page per slot and file position, and what is wiped when the
// room goes back is only as far as any batch reached. Each lane set adds two blocks per
// lane (4 KiB for 32 lanes of MD5) and its states.
//
// Files longer than a piece may join a batch too, as streams (TLaneStream): such a file
// is open, not read, when it joins, and its lane reads it a buffer at a time (a stream's
// pieces, kStreamBuffer at most) into a buffer of its own while the batch runs, so that
// its pieces go through the lanes beside other files. Hand-over to the single-stream
// engine happens at a piece's edge. A batch holds at most kStreams of them, and every
// stream buffer of the run is counted against one TStreamBudget (32 MiB at most,
// whatever the number of threads).

#include "Pieces.h"

#include "engine/DigestText.h"
#include "engine/HashEngine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvanta::multifile {

// A file read piece by piece as its lane asks for it. Whoever opened it reads it and
// vouches for it: the batch only digests what Read gives, every byte once, in order.
class TLaneStream {
public:
    // What Read returns besides a count of bytes.
    static constexpr std::ptrdiff_t kEnd = 0;     // read to its end and vouched for as one version
    static constexpr std::ptrdiff_t kFailed = -1; // no digest (the stream knows why)
    static constexpr std::ptrdiff_t kAgain = -2;  // to be digested again from its first byte
    // The file's next bytes into Buffer: how many (at least one), or one of the above.
    // After kEnd or kFailed it is not called again.
    virtual std::ptrdiff_t Read(std::span<std::uint8_t> Buffer) noexcept = 0;

protected:
    ~TLaneStream() = default;
};

// How many stream buffers (of BufferSize each) a whole run may hold at once: bounds
// what is read ahead for the lanes at any number of threads. Any thread takes and gives
// back.
class TStreamBudget {
public:
    static constexpr std::size_t kBytes = std::size_t{32} << 20;

    explicit TStreamBudget(std::size_t BufferSize) : FAll(kBytes / BufferSize), FLeft(FAll) {}
    // One buffer, if any is left.
    bool Take() noexcept;
    void Give(std::size_t Count) noexcept;
    // Whether any buffer is taken now; a figure, which may lag behind.
    bool Out() const noexcept { return FLeft.load(std::memory_order_relaxed) != FAll; }

private:
    const std::size_t FAll;
    // B1: never below zero: taken only by a compare-and-swap from a positive count, given
    // back only what was taken. It orders nothing else (relaxed).
    std::atomic<std::size_t> FLeft;
};

// One file's whole content, or a stream, and where its digests go: Hex[i] for
// Classes[i]. A stream has one algorithm, reads into Buffer, and its Data and Size are
// the piece read last.
struct TBatchMessage {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::span<const THashEngineClass* const> Classes;
    std::vector<std::string>* Hex = nullptr;
    TLaneStream* Stream = nullptr;
    std::span<std::uint8_t> Buffer;
    // A stream carried over from a run to the next at a piece's edge: its chaining
    // value as its lane set's Suspend gave it (the widest state is 64 bytes) and the
    // bytes digested; wiped once a lane takes it back.
    bool Carried = false;
    std::array<std::uint8_t, 64> Chain{};
    std::uint64_t Digested = 0;
};

// A slot of a batch, handed out by Reserve for one file's read. It names the batch's run
// it belongs to, so a slot reserved before a run emptied the batch cannot be kept after.
struct TLaneSlot {
    std::size_t Index = 0;
    std::uint64_t Generation = 0;
    std::span<std::uint8_t> Space;
};

class TLaneBatch {
public:
    // As many files as the widest lane set has lanes.
    static constexpr std::size_t kMessages = 32;

    // Streams a batch holds at most: a stream buffer each.
    static constexpr std::size_t kStreams = 32;
    // A stream buffer holds at most this much: sixteen lanes' buffers then stay in the
    // core's second-level cache (1 MiB here), where the kernel copies into them and the
    // lanes read them back. Measured on 2,000 files of 4 KiB to 2 MiB, two cores: 6%
    // less processor time than with a 256 KiB piece per stream for SHA-256 and MD5;
    // 32 KiB and 16 KiB cost more in reads than they save (SHA-512: 2% and 15% more).
    static constexpr std::size_t kStreamBuffer = std::size_t{64} << 10;
    // The stream buffer of a batch of this piece size: what its TStreamBudget counts.
    static constexpr std::size_t StreamBufferFor(std::size_t PieceSize)
    {
        return PieceSize < kStreamBuffer ? PieceSize : kStreamBuffer;
    }

    // Budget: where stream buffers are counted (nullptr: this batch takes no streams).
    // EveryLane: lanes for every algorithm that has a lane path, whether or not they
    // pay on this processor, a lane handed back once it would run alone, so that tests
    // run the same schedule on every lane path, the portable lanes included.
    TLaneBatch(std::size_t PieceSize, THexCase Case, TStreamBudget* Budget = nullptr, bool EveryLane = false);
    ~TLaneBatch();
    TLaneBatch(const TLaneBatch&) = delete;
    TLaneBatch& operator=(const TLaneBatch&) = delete;

    // Whether a file with these algorithms is worth keeping: some algorithm's lane set
    // pays for a full batch on this processor (never on the portable lanes, nor for
    // SHA-256 on fewer than 16 lanes).
    bool Worth(std::span<const THashEngineClass* const> Classes);
    // Room for the next file, a piece long; the batch must not be Full. Bytes read there
    // and not kept must be wiped by whoever read them.
    TLaneSlot Reserve();
    // The file read into Slot is kept, Size bytes of it. Slot must be the one Reserve
    // gave last, with no Run since: anything else is a fault of the caller, refused with
    // std::logic_error, never a file recorded in the wrong slot.
    void Keep(const TLaneSlot& Slot, std::size_t Size, std::span<const THashEngineClass* const> Classes,
        std::vector<std::string>& Hex);
    // Whether a file longer than a piece, with these algorithms, may be read as a stream
    // now: it has one algorithm, whose lanes hold on long messages with InFlight of them
    // (the streams this thread may expect to hold, the file itself among them) on this
    // processor; the batch has room for a stream; the budget has a buffer left. True
    // takes that buffer, for KeepStream or DropStream to settle before anything else is
    // asked of the batch. The batch is Full once it holds as many streams as InFlight
    // said at its first stream (or as its lanes need to hold, if more).
    bool ReserveStream(std::span<const THashEngineClass* const> Classes, std::size_t InFlight);
    // The reserved buffer goes to Stream, whose file is open and unread: its lane reads it
    // when the batch runs. Stream and Hex must outlive the batch's next Run.
    void KeepStream(TLaneStream& Stream, std::span<const THashEngineClass* const> Classes,
        std::vector<std::string>& Hex);
    // The reserved buffer goes back unused.
    void DropStream();
    std::size_t Streams() const { return FStreams; }
    bool Full() const { return FKept.size() - FStreams == kMessages || FStreams >= FStreamTarget; }
    bool Empty() const { return FKept.empty(); }
    // Digests every kept file into its Hex, in the order of its algorithms, and empties
    // the batch. A stream's digest is there only when its Read ended with kEnd; its
    // Hex is left empty otherwise. Carry: streams whose lanes would be left running
    // too few to hold may stay in the batch, suspended at a piece's edge, to go on in
    // the lanes of its next run beside the files kept meanwhile, rather than end in the
    // single-stream engine; Carried tells a stream so kept.
    void Run(bool Carry = false);
    bool Carried(const TLaneStream& Stream) const;

    class TLanes; // a lane set of one algorithm, behind one interface

private:
    void RunAlgorithm(const THashEngineClass& Class, bool Carry);
    // The algorithm's lane set, made on first use; nullptr for one without lanes.
    TLanes* LanesOf(const THashEngineClass& Class);

    const std::size_t FPieceSize;
    const std::size_t FStreamBuffer;
    const THexCase FCase;
    TStreamBudget* const FBudget;
    const bool FEveryLane;
    // Files lie one after the other, each starting a cache line past the line the one
    // before ended in: files of one size at page-multiple offsets would put the same
    // block offset of every lane into the same cache sets.
    struct TWipeAndFree {
        TWipeAndFree() noexcept {} // not = default: the enclosing class is incomplete here
        std::size_t Reached = 0; // bytes from the start that ever held a file
        void operator()(std::uint8_t* Data) const noexcept;
    };
    std::unique_ptr<std::uint8_t, TWipeAndFree> FSlots;
    std::size_t FFill = 0; // where the next file goes
    std::vector<TBatchMessage> FKept;
    std::uint64_t FGeneration = 0; // runs so far
    // Stream buffers: kStreams pieces, made on the first stream and wiped as far as any
    // stream reached when they go back.
    std::unique_ptr<std::uint8_t, TWipeAndFree> FStreamBuffers;
    std::size_t FStreams = 0;  // streams in FKept
    std::uint32_t FBuffersUsed = 0; // which of the kStreams stream buffers hold a stream
    std::size_t FStreamTarget = kStreams; // the streams it runs with
    bool FReserved = false;    // a budget buffer taken by ReserveStream, not yet settled
    // Made on first use and kept: per algorithm, its lane set (none for algorithms
    // without lanes) and a single-stream engine.
    std::map<const THashEngineClass*, std::unique_ptr<TLanes>> FLanes;
    std::map<const THashEngineClass*, std::unique_ptr<THashEngine>> FEngines;
};

} // namespace orvanta::multifile
