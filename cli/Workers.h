#pragma once

// Runs the files of a command on every core and prints their results exactly as a run
// on one thread would. The caller adds items in output order; any thread reads and
// hashes an item's file; the caller's thread alone finishes items (prints lines and
// messages), in the order added. A window of items bounds what is in flight.
//
// Threads: the caller's, plus Jobs - 1 made once, at the first moment a second thread
// could help (never for one small file). Handing out an item costs an atomic compare-
// and-swap; a thread wakes another through one atomic counter, which is a system call
// only when the other is asleep.

#include "Algorithms.h"
#include "Pieces.h"
#include "Progress.h"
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

namespace orvanta::cli {

// What an item's Finish receives: how the read went and, when it went well, each
// row's digest in lower-case hex, in the order of the item's rows.
struct TOutcome {
    TReadResult Read;
    std::vector<std::string> Hex;
};

// The processors this process may run on: the default for -j.
unsigned ProcessorsAvailable();

class TOrderedRun final : public THelpBoard {
public:
    using TFinish = std::function<void(const TOutcome&)>;

    // Jobs: threads in all, the caller's included; 0 for one per available processor.
    // Case: how the digests of TOutcome::Hex are written.
    TOrderedRun(unsigned Jobs, TProgressLine& Progress, THexCase Case = THexCase::Lower);
    ~TOrderedRun();

    TOrderedRun(const TOrderedRun&) = delete;
    TOrderedRun& operator=(const TOrderedRun&) = delete;

    // An item that reads Path through the engines of Rows, opened with Options.
    void Add(std::string Path, std::vector<const TCliAlgorithm*> Rows, TFinish Finish, TSourceOptions Options = {});
    // An item that reads nothing: a message that must come out in its place.
    void Add(TFinish Finish);
    // Finishes every item added so far.
    void Drain();

    void Post(TPieceJob& Job) override;
    void Withdraw(TPieceJob& Job) override;

private:
    enum : std::uint32_t { kFree, kReady, kDone };
    struct TItem {
        std::atomic<std::uint32_t> State{kFree};
        bool Read = false;
        std::string Path;
        TSourceOptions Options;
        std::vector<const TCliAlgorithm*> Rows;
        TFinish Finish;
        TOutcome Outcome;
        std::exception_ptr Failure;
        // Kept from item to item: an engine per algorithm this slot has needed.
        std::map<const TCliAlgorithm*, std::unique_ptr<THashEngine>> Engines;
    };

    void Append(bool Read, std::string Path, std::vector<const TCliAlgorithm*> Rows, TFinish Finish,
        TSourceOptions Options);
    // One thing the caller's thread can do: finish the head, work an item, help a file,
    // or wait. False once nothing is left to finish.
    bool Step();
    bool FinishHead();
    bool TryWork(TFileReader& Reader, TProgressLine* Progress);
    bool TryHelp(TProgressLine* Progress);
    void Work(TItem& Item, TFileReader& Reader, TProgressLine* Progress);
    void WorkerLoop();
    void StartThreads();
    void Wake();
    bool Unclaimed() const;

    const unsigned FJobs;
    const THexCase FCase;
    TProgressLine& FProgress;
    std::vector<TItem> FItems; // the window, used as a ring
    // Items [FFinished, FAdded) are in the window; [FClaimed, FAdded) wait for a thread.
    std::atomic<std::uint64_t> FAdded{0};
    std::atomic<std::uint64_t> FClaimed{0};
    std::uint64_t FFinished = 0; // the caller's thread only
    std::atomic<std::uint32_t> FWake{0};
    std::atomic<bool> FStopping{false};
    TFileReader FReader; // the caller's
    // Files that take more than one read and welcome help, with how many threads help
    // each; touched once per such file and helper, never per piece.
    std::mutex FBoardLock;
    std::condition_variable FHelperLeft;
    std::vector<std::pair<TPieceJob*, int>> FBoard;
    std::atomic<int> FPosted{0};
    std::atomic<bool> FStarted{false};
    unsigned FReadItems = 0; // the caller's thread only
    std::vector<std::jthread> FThreads;
};

} // namespace orvanta::cli
