#pragma once

// Runs the files of a command on every core and hands their results over exactly as a
// run on one thread would. The caller adds items in output order; any thread reads and
// hashes an item's file; the caller's thread alone finishes items (prints lines and
// messages), in the order added. A window of items bounds what is in flight.
//
// Threads: the caller's, plus Jobs - 1 made once, at the first moment a second thread
// could help (never for one small file). Handing out an item costs an atomic compare-
// and-swap; a thread wakes another through one atomic counter, which is a system call
// only when the other is asleep. A thread's read buffers are made when it first reads a
// file, so threads that find nothing to read cost a stack and no more. A thread made
// that starts on its maker's processor moves to another once, and is then free to run
// on every processor the process was given (StartOn in Workers.cpp).
//
// Invariants (each atomic step in Workers.cpp names the one it keeps):
//  W1 An item's fields are written by the caller's thread only while the item is kFree
//     and outside [FFinished, FAdded); FAdded = Index + 1 (release) publishes them.
//  W2 Item Index goes to exactly one thread: FClaimed moves from Index to Index + 1 by
//     compare-and-swap, and only below FAdded.
//  W3 The thread that worked an item writes its Outcome, then State = kDone (release);
//     the caller's thread reads the Outcome only after seeing kDone (acquire), and alone
//     moves FFinished, so the slot is not reused before it is finished.
//  W4 No wake-up is lost: a thread reads FWake before it looks for work and sleeps only
//     on that value; an item added, an item done, a job posted and the stop all move
//     FWake after the change they announce.
//  W5 The board (jobs and their helper counts) is under FBoardLock. A job gets at most
//     Roles() - 1 helpers, so that with its owner there is one thread per role; Withdraw
//     returns only when no helper is left, so a job never outlives a helper inside it.
//  W6 Work never throws (whatever an item's reading throws is kept for the caller's
//     thread to rethrow in its turn), so a worker never dies holding an item.
//  W7 A small file's item may be parked in its thread's lane batch: read and closed,
//     Outcome.Read written, still short of kDone. Only that thread touches it until it
//     runs the batch, which writes the digests and then makes each item kDone (W3). A
//     thread runs its batch when the batch is full, when it finds no item to claim, and
//     before it could wait (helping or owning a piece job, opening or reading what may
//     be a FIFO or a device, or sleeping), so a parked item never keeps the caller's
//     thread waiting on a thread that waits itself. A parked file longer than a piece
//     (a stream) is open and unread until its batch runs, when that thread reads it:
//     its Outcome.Read is written then, from how the stream's reading went, before kDone.
//     A run of a full batch, after which the thread goes on claiming, may carry a
//     stream over, suspended at a piece's edge, still parked, to its next run; every
//     other run (no item to claim, before waiting) finishes every parked item.
//     It is taken as a stream only when as many files as its lanes need to hold are in
//     flight (this thread's streams, and items no thread has claimed yet), or on one
//     thread, where nobody else could read it meanwhile.
//  W8 Lines come out before a read that may wait: when the caller's thread is about to
//     read a stream (a FIFO, a terminal, a device: known from the open descriptor), it
//     first finishes every item before that one, waiting for those other threads are
//     working on, except from an item that itself waits on a stream (Streaming, stored
//     (release) and announced through FWake before that thread reads it). Other threads
//     never wait for the caller's, so this wait ends. Then the front end's WhenWaiting
//     writes the lines out.
//  W9 FFilesFinished counts each item that reads a file once, whatever its outcome,
//     incremented (relaxed) before the item is made kDone (W3): the caller's thread,
//     once it has finished an item, sees its count in. Elsewhere a figure only.
//  W10 FRunningBatches counts the threads inside their batch's run, moved (relaxed) on
//     the way in and out: a figure that only sizes a thread's share of the files in
//     flight; no item's state depends on it.
//  W11 FWaitingStreams counts the streams parked in batches that are not running: moved
//     (relaxed) up as a thread parks one, down by its batch's streams as the batch starts
//     to run, and up by those it carries over when the run ends. Each thread's own moves
//     never take its part below zero, so neither is the sum. A figure that only sizes a
//     thread's share of the long files in flight, like W10.
// Cancel and the byte count are the run's TRunControl (C1, C2 in Pieces.h); the stream
// budget is B1 (LaneBatch.h).
//
// Jobs: never more threads than processors this process may run on; on one, the
// caller's thread works each item as soon as it is added.

#include "LaneBatch.h"
#include "Pieces.h"
#include "ReadProgress.h"
#include "Reader.h"

#include "engine/DigestText.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::multifile {

// What an item's Finish receives: how the read went and, when it went well, the digest
// of each of the item's algorithms in hex, in the order they were given.
struct TOutcome {
    TReadResult Read;
    std::vector<std::string> Hex;
};

// The processors this process may run on: the default for Jobs.
unsigned ProcessorsAvailable();

class TOrderedRun final : public THelpBoard {
public:
    using TFinish = std::function<void(const TOutcome&)>;

    // Jobs: threads in all, the caller's included; 0 for one per available processor.
    // Case: how the digests of TOutcome::Hex are written.
    TOrderedRun(unsigned Jobs, TReadProgress& Progress, THexCase Case = THexCase::Lower);
    ~TOrderedRun();

    TOrderedRun(const TOrderedRun&) = delete;
    TOrderedRun& operator=(const TOrderedRun&) = delete;

    // An item that reads Path through an engine of each of Classes, opened with Options.
    void Add(std::string Path, std::vector<const THashEngineClass*> Classes, TFinish Finish,
        TSourceOptions Options = {});
    // An item that reads nothing: a message that must come out in its place.
    void Add(TFinish Finish);
    // Finishes every item added so far.
    void Drain();
    // Called on the caller's thread, with every line before it finished, before it reads
    // what may wait for another process for as long as it likes: the moment to write
    // out what was printed (W8).
    void WhenWaiting(std::function<void()> Wait) { FWhenWaiting = std::move(Wait); }

    // From any thread. Every item that reads a file and has not opened it yet, added
    // before or after, finishes without opening it, and a file being read stops before
    // its next piece: both with Read.Cancelled() and no digest (C1). A file already read
    // keeps its digest, and items that read nothing finish as added. The caller's thread
    // still finishes every item in order (Drain). A read waiting inside the system (a
    // FIFO with no writer) ends only when that read does.
    void Cancel() noexcept { FControl.Cancelled.store(true, std::memory_order_relaxed); } // C1
    bool Cancelled() const noexcept { return FControl.Cancelled.load(std::memory_order_relaxed); }
    // Figures for a progress display, from any thread; they may lag behind. Items that
    // read a file and whose reading is over, with a digest or not (W9), and bytes read
    // from files so far (C2).
    std::uint64_t FilesFinished() const noexcept { return FFilesFinished.load(std::memory_order_relaxed); }
    std::uint64_t BytesRead() const noexcept { return FControl.BytesRead.load(std::memory_order_relaxed); }

    void Post(TPieceJob& Job) override;
    void Withdraw(TPieceJob& Job) override;

private:
    enum : std::uint32_t { kFree, kReady, kDone };
    struct TItem {
        std::atomic<std::uint32_t> State{kFree};
        std::atomic<bool> Streaming{false}; // W8: its reader waits on a stream
        bool Read = false;
        std::string Path;
        TSourceOptions Options;
        std::vector<const THashEngineClass*> Classes;
        TFinish Finish;
        TOutcome Outcome;
        std::exception_ptr Failure;
        // Kept from item to item: an engine per algorithm this slot has needed.
        std::map<const THashEngineClass*, std::unique_ptr<THashEngine>> Engines;
        // A parked file read as a stream by its thread's batch (W7), open until then.
        std::unique_ptr<TStreamedRead> LaneStream;
    };

    // A thread's kept small files and the items they belong to (W7).
    struct TLanes {
        // Room for a full batch from the start: parking never allocates, so a kept file
        // is always parked with its item.
        TLanes(THexCase Case, TStreamBudget& Budget) : Batch(TFileReader::kDefaultPiece, Case, &Budget)
        {
            Parked.reserve(TLaneBatch::kMessages + TLaneBatch::kStreams);
        }
        TLaneBatch Batch;
        std::vector<TItem*> Parked;
    };

    void Append(bool Read, std::string Path, std::vector<const THashEngineClass*> Classes, TFinish Finish,
        TSourceOptions Options);
    // One thing the caller's thread can do: finish the head, work an item, help a file,
    // or wait. False once nothing is left to finish.
    bool Step();
    bool FinishHead();
    bool TryWork(TFileReader& Reader, TLanes& Lanes, TReadProgress* Progress);
    bool TryHelp(TReadProgress* Progress);
    void Work(std::uint64_t Index, TFileReader& Reader, TLanes& Lanes, TReadProgress* Progress) noexcept;
    // The caller's thread, inside item Index, finishes the items before it (W8).
    void FinishBefore(std::uint64_t Index);
    // Digests the parked items and makes them kDone; false when none was parked. Carry:
    // the batch is full and this thread goes on claiming items, so streams may be
    // carried over to its next run, parked still (W7).
    bool RunParked(TLanes& Lanes, bool Carry = false) noexcept;
    void WorkerLoop() noexcept;
    void StartThreads();
    void Wake();
    bool Unclaimed() const;

    const unsigned FJobs;
    const THexCase FCase;
    TReadProgress& FProgress;
    std::vector<TItem> FItems; // the window, used as a ring
    // Items [FFinished, FAdded) are in the window; [FClaimed, FAdded) wait for a thread.
    std::atomic<std::uint64_t> FAdded{0};   // W1
    std::atomic<std::uint64_t> FClaimed{0}; // W2
    std::uint64_t FFinished = 0; // the caller's thread only (W3)
    std::atomic<std::uint32_t> FWake{0};    // W4
    std::atomic<bool> FStopping{false};
    TRunControl FControl; // C1, C2; before the readers, which keep its address
    TStreamBudget FStreamBudget{TLaneBatch::StreamBufferFor(TFileReader::kDefaultPiece)}; // B1; before the batches
    alignas(64) std::atomic<std::uint64_t> FFilesFinished{0}; // W9
    std::atomic<unsigned> FRunningBatches{0}; // W10
    std::atomic<std::uint64_t> FWaitingStreams{0}; // W11
    TFileReader FReader; // the caller's
    TLanes FLanes;       // the caller's
    // Files that take more than one read and welcome help, with how many threads help
    // each; touched once per such file and helper, never per piece.
    std::mutex FBoardLock;
    std::condition_variable FHelperLeft;
    std::vector<std::pair<TPieceJob*, int>> FBoard;
    std::atomic<int> FPosted{0}; // jobs on the board: a look without the lock (W5)
    std::atomic<bool> FStarted{false};
    unsigned FReadItems = 0; // the caller's thread only
    std::function<void()> FWhenWaiting;
    std::vector<std::jthread> FThreads;
};

} // namespace orvanta::multifile
