#pragma once

// The read buffers of orvanta-sum and the sharing of one file's pieces between the
// threads that work on it.

#include "engine/HashEngine.h"
#include "platform/FileSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvanta::cli {

class TProgressLine;

// Count page-aligned pieces of one size in one allocation. They hold file bytes, so
// they are wiped before the memory goes back.
class TPieceBuffers {
public:
    TPieceBuffers(std::size_t PieceSize, std::size_t Count);

    std::uint8_t* Piece(std::size_t Index) const { return FData.get() + Index * FPieceSize; }
    std::size_t PieceSize() const { return FPieceSize; }
    std::size_t Count() const { return FCount; }

private:
    struct TWipeAndFree {
        std::size_t Bytes;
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
class TPieceJob {
public:
    // More than every algorithm at once: a check line's candidates or -a's list.
    static constexpr std::size_t kMaxEngines = 32;

    // Piece 0 of Buffers already holds First bytes of Fd, read by the caller.
    TPieceJob(
        const TPieceBuffers& Buffers, TFileSource& Source, std::span<THashEngine* const> Engines, std::size_t First);

    TPieceJob(const TPieceJob&) = delete;
    TPieceJob& operator=(const TPieceJob&) = delete;

    // Works on the file until it is done, or until Leave() answers true (a helper's
    // way back to work of its own). Progress: the line to update, on the thread that
    // owns it, else nullptr.
    template <class TLeave>
    void Participate(TProgressLine* Progress, TLeave Leave)
    {
        while (!Finished() && !Leave())
            WorkOrWait(Progress);
    }
    void Participate(TProgressLine* Progress)
    {
        Participate(Progress, [] { return false; });
    }

    bool Finished() const { return FRolesLeft.load(std::memory_order_acquire) == 0; }
    // After Finished: 0 when every byte to the end went into every engine, else errno.
    int Error() const { return FError.load(std::memory_order_acquire); }
    std::uint64_t Bytes() const { return FBytes.load(std::memory_order_relaxed); }

private:
    enum : std::uint8_t { kIdle, kBusy, kDone };
    struct TRole {
        std::atomic<std::uint8_t> State{kIdle};
        std::atomic<std::uint64_t> Next{0}; // the piece it takes next
    };
    struct TSlot {
        std::size_t Count = 0;         // written by the reader before the piece is published
        std::atomic<int> Pending{0};   // engines yet to take the piece in it
    };

    void WorkOrWait(TProgressLine* Progress);
    bool TryRole(std::size_t Index);
    // One piece's work for a role the caller holds; true when the role is done.
    bool ReadStep(TRole& Role);
    bool EngineStep(TRole& Role, THashEngine& Engine);

    const TPieceBuffers& FBuffers;
    TFileSource& FSource;
    std::span<THashEngine* const> FEngines;
    std::unique_ptr<TRole[]> FRoles;  // the reader, then one per engine
    std::unique_ptr<TSlot[]> FSlots;  // one per piece buffer
    std::atomic<std::uint64_t> FPublished{0};  // pieces readable: [0, FPublished)
    std::atomic<std::uint64_t> FEndAt{UINT64_MAX};  // the number of pieces, once known
    std::atomic<int> FError{0};
    std::atomic<int> FRolesLeft;
    std::atomic<std::uint64_t> FBytes{0};
    std::atomic<std::uint32_t> FEpoch{0};  // moves on every step; idle threads wait on it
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

} // namespace orvanta::cli
