#pragma once

// The read buffers of a run over many files and the sharing of one file's pieces between the
// threads that work on it.

#include "engine/HashEngine.h"
#include "engine/Hashblake3.h"
#include "platform/FileSource.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvanta::multifile {

class TReadProgress;

// What a run shares with every file it reads, for any thread to look at: whether it was
// cancelled, and how many bytes have been read. Neither publishes anything else, so
// every access to them is relaxed.
// A cache line of its own: the counts move with every piece, and nothing the threads poll
// should move with them.
struct alignas(64) TRunControl {
    //  C1 Set once, by the run's Cancel, and never cleared. It orders nothing: a thread
    //     that has not seen it yet opens one more file or reads one more piece, and that
    //     file still ends whole or cancelled. It is looked at only before a file is
    //     opened and before a piece is read (never between a read and the engines), so
    //     a digest is finished over a whole file or not at all.
    std::atomic<bool> Cancelled{false};
    //  C2 Bytes read from files so far, added as each read returns; a file read again
    //     (after a stop) counts again. A figure for display: it may lag behind the
    //     reads, and it says nothing of which files are done.
    std::atomic<std::uint64_t> BytesRead{0};
};

// In place of errno where a read ended because its run was cancelled (C1); no errno is
// negative.
inline constexpr int kCancelled = -1;

// Count page-aligned pieces of one size in one allocation. They hold file bytes, so
// they are wiped before the memory goes back: as far as any was filled, so that pages
// never filled are never touched and cost no memory.
class TPieceBuffers {
public:
    TPieceBuffers(std::size_t PieceSize, std::size_t Count);

    // For reading a piece another thread filled.
    const std::uint8_t* Piece(std::size_t Index) const { return FData.get() + Index * FPieceSize; }
    // For filling a piece: only the thread that reads the file, one at a time (the
    // reading role's hand-over orders them), and the count is read once every thread
    // has let go of the buffers.
    std::uint8_t* Fill(std::size_t Index)
    {
        FData.get_deleter().Filled = std::max(FData.get_deleter().Filled, (Index + 1) * FPieceSize);
        return FData.get() + Index * FPieceSize;
    }
    std::size_t PieceSize() const { return FPieceSize; }
    std::size_t Count() const { return FCount; }

private:
    struct TWipeAndFree {
        std::size_t Filled = 0; // bytes from the start that may hold file data
        void operator()(std::uint8_t* Data) const noexcept;
    };

    std::size_t FPieceSize;
    std::size_t FCount;
    std::unique_ptr<std::uint8_t, TWipeAndFree> FData;
};

// One file read into a ring of pieces and fed to several engines, by as many threads
// as join in. The work is split into roles: reading the next piece, and each engine
// taking its next piece. A thread claims one idle role at a time for one piece (an
// atomic exchange), so the engines of one file run side by side and the slowest
// engine never waits for a lock; a piece is read again only when every engine has
// taken it (an atomic count per piece). Nothing here locks: per piece there is a claim,
// a count and, when a thread may be asleep, a wake-up.
//
// Invariants (each atomic step below names the one it keeps):
//  R1 A role is held by at most one thread: kIdle -> kBusy only by compare-and-swap
//     (acquire), back by an exchange (release) that hands its Next and everything the
//     holder wrote to the next holder. Role.Next and a piece's Count are plain data
//     under that rule.
//  R2 Piece P is filled only while its slot's Pending is 0 (every engine took the piece
//     before it) and is published by FPublished = P + 1 (release); an engine reads P only
//     below FPublished (acquire) and gives it up with Pending - 1 (release), after which
//     the reader, seeing 0 (acquire), may overwrite it.
//  R3 FEndAt is stored after the last piece is published, so an engine that sees its
//     Next at FEndAt has taken every piece.
//  R4 No wake-up is lost: a thread reads FEpoch before it looks for work and sleeps only
//     on that value. Whoever makes work possible for another moves FEpoch after doing it:
//     a step that made progress (a piece read is announced at once, before its reader
//     goes on to other work), a subtree's value computed (T2), a role finished, and a
//     role given back without progress when another thread found it busy meanwhile (it
//     marked it kWanted, and may be asleep on an epoch that nothing else would move).
//  R5 A step never throws while a role is held: the steps are noexcept (read() reports
//     errors by value, engines' Update neither allocates nor throws), so no role stays
//     kBusy for ever.
// An engine whose digest is a tree of independent subtrees (BLAKE3) takes the pieces
// out of order as well: a whole piece at an offset that is a multiple of the piece size
// is a whole subtree, whose chaining value any thread may compute (a claim, outside the
// roles) while the engine's role, still strictly in order, only merges the values. Per
// piece buffer and such engine there is one claim word, the piece's number and its
// state together, and one 32-byte value:
//  T1 The reader sets the claim of piece P to (P, Open) when P may be taken out of order
//     (whole, aligned) and to (P, None) when not, before P is published (R2 orders it,
//     and the buffer is free: no claim on its previous piece is still Claimed, T3).
//  T2 A thread claims P only by compare-and-swap from (P, Open) to (P, Claimed), and
//     only once P + 1 is published, so P is known not to be the file's last and a value
//     computed is never thrown away. The piece number in the word makes a claim fail
//     once the buffer holds another piece. The holder computes the value into the slot
//     and stores (P, Ready) (release); the engine's role reads it after seeing Ready
//     (acquire).
//  T3 The engine's role at P takes an Open piece for itself by compare-and-swap to
//     (P, None) and hashes it where it is; finds Claimed and waits (the claim's end
//     moves FEpoch, R4); finds Ready and merges the value. Only then does it give the
//     piece up (R2's Pending - 1), so the buffer is never read into while a claim on it
//     is still being computed.
// A cancelled run (C1) ends the reading role as a failed read does, with kCancelled in
// FError, before the next piece is read: the engines stop as they do on an error (R3).
class TPieceJob {
public:
    // More than every algorithm at once: a check line's candidates or every one asked for.
    static constexpr std::size_t kMaxEngines = 32;

    // Piece 0 of Buffers already holds First bytes of Fd, read by the caller. Control:
    // the run's, whose cancel stops the reading and whose byte count each piece adds
    // to (nullptr: none).
    TPieceJob(TPieceBuffers& Buffers, TFileSource& Source, std::span<THashEngine* const> Engines, std::size_t First,
        TRunControl* Control = nullptr);

    // Wipes the subtrees' values: they are derived from the file's bytes.
    ~TPieceJob();

    TPieceJob(const TPieceJob&) = delete;
    TPieceJob& operator=(const TPieceJob&) = delete;

    // Works on the file until it is done, or until Leave() answers true (a helper's
    // way back to work of its own). Progress: what shows the file's progress, on the
    // thread that owns it, else nullptr.
    template <class TLeave>
    void Participate(TReadProgress* Progress, TLeave Leave)
    {
        while (!Finished() && !Leave())
            WorkOrWait(Progress);
    }
    void Participate(TReadProgress* Progress)
    {
        Participate(Progress, [] { return false; });
    }

    bool Finished() const { return FRolesLeft.load(std::memory_order_acquire) == 0; }
    // Threads that can work at once: the reader, one per engine, and, when an engine
    // takes pieces out of order, one per piece the ring can hold beside the one read.
    std::size_t Roles() const { return FEngines.size() + 1 + FClaimants; }
    // After Finished: 0 when every byte to the end went into every engine, else errno,
    // or kCancelled when the run was cancelled first.
    int Error() const { return FError.load(std::memory_order_acquire); }
    std::uint64_t Bytes() const { return FBytes.load(std::memory_order_relaxed); }

private:
    // kWanted: busy, and another thread found it so and may be waiting for it (R4).
    enum : std::uint8_t { kIdle, kBusy, kWanted, kDone };
    struct TRole {
        std::atomic<std::uint8_t> State{kIdle};
        std::atomic<std::uint64_t> Next{0}; // the piece it takes next
    };
    struct TSlot {
        std::size_t Count = 0;         // written by the reader before the piece is published
        std::uint64_t ChunkIndex = 0;  // likewise: its first byte's offset over 1 KiB (T1)
        std::atomic<int> Pending{0};   // engines yet to take the piece in it
    };
    // The claim word of T1-T3: piece << 2 | state. None: not to be claimed (not a whole
    // subtree, or taken by the engine's role itself).
    enum : std::uint64_t { kTreeNone, kTreeOpen, kTreeClaimed, kTreeReady };
    struct TSubtree {
        std::atomic<std::uint64_t> Claim{kTreeNone};
        std::array<std::uint8_t, 32> Cv{}; // written by the claim's holder, read after Ready
    };
    // An engine that takes pieces out of order, and where its claims are.
    struct TTreeEngine {
        TBlake3Hash* Engine = nullptr;
        std::size_t Index = 0; // of its claim in each slot's row of FSubtrees
    };

    void WorkOrWait(TReadProgress* Progress) noexcept;
    // Moves FEpoch and wakes whoever waits on it (R4).
    void Announce() noexcept;
    // Whether anything was done or given back that may let a waiting thread go on.
    bool TryRole(std::size_t Index) noexcept;
    // One piece's work for a role the caller holds; true when the role is done.
    bool ReadStep(TRole& Role) noexcept;
    bool EngineStep(TRole& Role, THashEngine& Engine, const TTreeEngine* Tree) noexcept;
    // Computes one claimable subtree's value (T2); whether it did.
    bool TryClaim() noexcept;
    // What the reader sets for the piece it has just read into Slot at Offset (T1).
    void OpenClaims(std::uint64_t Piece, TSlot& Slot, std::uint64_t Offset, std::size_t Count) noexcept;
    TSubtree& Subtree(std::uint64_t Piece, std::size_t Tree) noexcept
    {
        return FSubtrees[(Piece % FBuffers.Count()) * FTrees.size() + Tree];
    }

    TPieceBuffers& FBuffers;
    TFileSource& FSource;
    std::span<THashEngine* const> FEngines;
    TRunControl* const FControl;
    std::unique_ptr<TRole[]> FRoles;  // the reader, then one per engine
    std::unique_ptr<TSlot[]> FSlots;  // one per piece buffer
    // The engines that take pieces out of order, with their position in FEngines (their
    // role is FRoles[1 + position]); empty when none does or the pieces are no subtrees.
    std::vector<std::pair<std::size_t, TTreeEngine>> FTrees;
    std::size_t FSubtreeChunks = 0; // chunks in a piece, when FTrees is not empty
    std::size_t FClaimants = 0;     // threads beyond the roles that claims keep busy
    std::unique_ptr<TSubtree[]> FSubtrees; // per slot, one per tree engine (T1-T3)
    std::uint64_t FReadOffset = 0; // bytes read so far: the reading role's holder only (R1)
    std::atomic<std::uint64_t> FPublished{0};  // pieces readable: [0, FPublished) (R2)
    std::atomic<std::uint64_t> FEndAt{UINT64_MAX};  // the number of pieces, once known (R3)
    std::atomic<int> FError{0};  // errno or kCancelled; stored before FEndAt, read after it
    std::atomic<int> FRolesLeft; // 0: every role kDone, nothing left to do
    std::atomic<std::uint64_t> FBytes{0}; // for progress only: relaxed
    std::atomic<std::uint32_t> FEpoch{0};  // idle threads wait on it (R4)
};

// Where a file's job finds threads to help it: the run's pool. Posting costs a lock once
// per file that needs more than one read, never per piece.
class THelpBoard {
public:
    // Before the owner works on Job: idle threads may join it from now on.
    virtual void Post(TPieceJob& Job) = 0;
    // After Job is finished: no thread joins it any more, and every helper has left.
    virtual void Withdraw(TPieceJob& Job) = 0;

protected:
    ~THelpBoard() = default;
};

} // namespace orvanta::multifile
