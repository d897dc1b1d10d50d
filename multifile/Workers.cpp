#include "Workers.h"

#include "StandardInput.h"

#include "engine/DigestText.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace orvanta::multifile {

unsigned ProcessorsAvailable()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&Set));
    const long Online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return Online > 0 ? static_cast<unsigned>(Online) : 1;
}

namespace {

// Where each of Count threads made by a thread running on processor Here should start:
// the other processors this process may run on, in turn from the one after Here; -1
// each where that cannot be told.
std::vector<int> StartingProcessors(unsigned Count, int Here)
{
    std::vector<int> Places(Count, -1);
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (Here < 0 || ::sched_getaffinity(0, sizeof Set, &Set) != 0)
        return Places;
    std::vector<int> Others;
    for (int Cpu = Here + 1; Cpu < CPU_SETSIZE; ++Cpu) {
        if (CPU_ISSET(Cpu, &Set))
            Others.push_back(Cpu);
    }
    for (int Cpu = 0; Cpu < Here; ++Cpu) {
        if (CPU_ISSET(Cpu, &Set))
            Others.push_back(Cpu);
    }
    for (unsigned I = 0; I < Count && !Others.empty(); ++I)
        Places[I] = Others[I % Others.size()];
    return Places;
}

// A new thread starts on the processor of the thread that made it. Some schedulers
// (seen on a virtual machine that packs its tasks onto few processors) leave it there,
// taking turns with its maker, for 10 to 80 ms while a processor beside them idles: at
// -j 2 on 10,000 files of 100 KiB, most runs spent 30 to 50 ms of their 0.14 s so, on
// 1.5 processors. So a thread that finds itself on its maker's processor moves to
// Place once, and at once gives the scheduler back every processor it was given:
// where it runs from then on is the scheduler's call, within what the user allowed.
// Only speed depends on it; a call refused leaves the thread where it was.
void StartOn(int Place, int MakersProcessor) noexcept
{
    cpu_set_t Given;
    CPU_ZERO(&Given);
    if (Place < 0 || ::sched_getcpu() != MakersProcessor || ::sched_getaffinity(0, sizeof Given, &Given) != 0)
        return;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(Place, &One);
    if (::sched_setaffinity(0, sizeof One, &One) == 0)
        ::sched_setaffinity(0, sizeof Given, &Given);
}

} // namespace

// Sixteen items per thread beyond four full lane batches (small files and streams):
// enough that a thread finding the head busy or parked has others to take, that threads
// seldom sleep between tiny files, and that every thread's batch can fill; an item holds
// a name, its engines and its digests, never file bytes, so the window costs little
// memory. Streams carried from run to run stay parked, and the lines after the oldest
// wait behind it: with room for one batch only, the window filled behind it, the
// threads ran out of files and ran their batches to the end with their lanes emptying
// (2,000 files of 4 KiB to 2 MiB, md5, -j 2: 144 against 108 ms with four).
// More threads than processors only take turns on them: each costs its buffers and
// wakes the others for nothing, so Jobs beyond what can run gets what can run.
TOrderedRun::TOrderedRun(unsigned Jobs, TReadProgress& Progress, THexCase Case)
    : FJobs(std::min(Jobs != 0 ? Jobs : ProcessorsAvailable(), ProcessorsAvailable())), FCase(Case),
      FProgress(Progress),
      FItems((16 + 4 * (TLaneBatch::kMessages + TLaneBatch::kStreams)) * std::size_t{FJobs} + 16),
      FReader(TFileReader::kDefaultPiece, &FControl),
      FLanes(Case, FStreamBudget)
{
}

TOrderedRun::~TOrderedRun()
{
    FStopping.store(true, std::memory_order_release);
    Wake();
    FThreads.clear(); // joins: each finishes the item in its hands first
}

void TOrderedRun::Add(
    std::string Path, std::vector<const THashEngineClass*> Classes, TFinish Finish, TSourceOptions Options)
{
    Append(true, std::move(Path), std::move(Classes), std::move(Finish), Options);
}

void TOrderedRun::Add(TFinish Finish)
{
    Append(false, {}, {}, std::move(Finish), {});
}

void TOrderedRun::Append(bool Read, std::string Path, std::vector<const THashEngineClass*> Classes, TFinish Finish,
    TSourceOptions Options)
{
    // Standard input can be read by one item at a time only, in its turn: such an item
    // runs alone.
    const bool Alone = Read && IsStandardInput(Path);
    if (Alone)
        Drain();
    const std::uint64_t Index = FAdded.load(std::memory_order_relaxed);
    while (Index - FFinished == FItems.size())
        Step();
    TItem& Item = FItems[Index % FItems.size()];
    Item.Read = Read;
    Item.Path = std::move(Path);
    Item.Options = Options;
    Item.Classes = std::move(Classes);
    Item.Finish = std::move(Finish);
    Item.Streaming.store(false, std::memory_order_relaxed);
    Item.State.store(kReady, std::memory_order_relaxed);
    FAdded.store(Index + 1, std::memory_order_release); // W1: the item's fields are out
    // A second file to read is the first moment another thread could help.
    if (Read && ++FReadItems == 2)
        StartThreads();
    // A sleeping thread is woken only when there is an item for it beside the one this
    // thread will take: handing a tiny file over costs more than reading it here. But a
    // stream parked in a batch may hold the head for long, and with the window full this
    // thread works each item it adds itself until the head is done: while streams are
    // out, the one item goes to whoever is idle, or all of them would go to this thread
    // alone (seen as runs on one core of two, a third of the time).
    const std::uint64_t Unclaimed = Index + 1 - FClaimed.load(std::memory_order_acquire);
    if (Unclaimed >= 2 || (Unclaimed == 1 && Index + 1 - FFinished == FItems.size() && FStreamBudget.Out()))
        Wake();
    // On one thread nobody else would start it: work starts at once, as it would with
    // one tool per file, rather than once the window is full.
    if (FJobs == 1) {
        while (TryWork(FReader, FLanes, &FProgress)) {
        }
    }
    if (Alone)
        Drain();
    // Lines are shown as soon as they and all before them are done, not only when the
    // window fills.
    while (FFinished != FAdded.load(std::memory_order_relaxed) && FinishHead()) {
    }
}

void TOrderedRun::Drain()
{
    while (Step()) {
    }
}

bool TOrderedRun::Step()
{
    if (FFinished == FAdded.load(std::memory_order_relaxed))
        return false;
    const std::uint32_t Seen = FWake.load(std::memory_order_acquire);
    if (FinishHead() || TryWork(FReader, FLanes, &FProgress) || RunParked(FLanes) || TryHelp(nullptr))
        return true;
    // The next line waits on a stream another thread reads: what is printed goes out now
    // (W8).
    if (FWhenWaiting && FItems[FFinished % FItems.size()].Streaming.load(std::memory_order_acquire))
        FWhenWaiting();
    FWake.wait(Seen, std::memory_order_acquire);
    return true;
}

bool TOrderedRun::FinishHead()
{
    TItem& Item = FItems[FFinished % FItems.size()];
    if (Item.State.load(std::memory_order_acquire) != kDone) // W3
        return false;
    const TFinish Finish = std::move(Item.Finish);
    const TOutcome Outcome = std::move(Item.Outcome);
    const std::exception_ptr Failure = std::exchange(Item.Failure, nullptr);
    Item.Finish = nullptr;
    Item.Outcome = {};
    Item.State.store(kFree, std::memory_order_relaxed);
    ++FFinished;
    if (Failure)
        std::rethrow_exception(Failure);
    Finish(Outcome);
    return true;
}

bool TOrderedRun::Unclaimed() const
{
    return FClaimed.load(std::memory_order_acquire) < FAdded.load(std::memory_order_acquire);
}

bool TOrderedRun::TryWork(TFileReader& Reader, TLanes& Lanes, TReadProgress* Progress)
{
    std::uint64_t Index = FClaimed.load(std::memory_order_acquire);
    while (Index < FAdded.load(std::memory_order_acquire)) {
        if (FClaimed.compare_exchange_weak(Index, Index + 1, std::memory_order_acq_rel)) { // W2
            Work(Index, Reader, Lanes, Progress);
            return true;
        }
    }
    return false;
}

void TOrderedRun::Work(std::uint64_t Index, TFileReader& Reader, TLanes& Lanes, TReadProgress* Progress) noexcept
{
    TItem& Item = FItems[Index % FItems.size()];
    try {
        if (Item.Read) {
            std::vector<THashEngine*> Engines;
            for (const THashEngineClass* Class : Item.Classes) {
                std::unique_ptr<THashEngine>& Engine = Item.Engines[Class];
                if (!Engine)
                    Engine.reset(Class->Create(nullptr));
                Engines.push_back(Engine.get());
            }
            // Reading a large file may wait for other threads, and a FIFO for its writer:
            // the parked items go first (W7), and on the caller's thread, every line
            // before this one that is done or can be done without a stream (W8).
            TFileReader::TKeep Keep;
            Keep.Batch = Lanes.Batch.Worth(Item.Classes) ? &Lanes.Batch : nullptr;
            // A file longer than a piece goes to the lanes only beside enough others: its
            // share of the long files that may be in flight (the items no thread has
            // claimed yet, this one, and the streams parked in batches not running), shared
            // with the threads not busy with a batch of their own (W10, W11), rounded up,
            // and at least this thread's streams and this one. A thread that found only
            // the unclaimed items (16 files of 64 MiB at -j 2, another thread with two
            // streams already) came out one short of SHA-256's 8 lanes about one run in
            // eight, and read its files alone: 0.23 s against 0.17. The counts may be
            // stale, which costs speed, never a digest.
            std::unique_ptr<TStreamedRead> Stream;
            struct TReservation {
                TLaneBatch& Batch;
                bool Held;
                ~TReservation()
                {
                    if (Held)
                        Batch.DropStream();
                }
            } Reserved{Lanes.Batch, false};
            if (Keep.Batch != nullptr) {
                const std::uint64_t Unclaimed =
                    FAdded.load(std::memory_order_acquire) - FClaimed.load(std::memory_order_acquire);
                const unsigned Busy = FRunningBatches.load(std::memory_order_relaxed); // W10
                const unsigned Sharing = FJobs > Busy ? FJobs - Busy : 1;
                const std::uint64_t Pool = Unclaimed + 1 + FWaitingStreams.load(std::memory_order_relaxed); // W11
                const std::uint64_t Share =
                    std::max<std::uint64_t>(Lanes.Batch.Streams() + 1, (Pool + Sharing - 1) / Sharing);
                const std::size_t InFlight = FJobs == 1
                    ? TLaneBatch::kStreams
                    : static_cast<std::size_t>(std::min<std::uint64_t>(Share, TLaneBatch::kStreams));
                Reserved.Held = Lanes.Batch.ReserveStream(Item.Classes, InFlight);
                if (Reserved.Held) {
                    Stream = std::make_unique<TStreamedRead>(&FControl);
                    Keep.Stream = Stream.get();
                }
            }
            Keep.BeforeWaiting = [this, &Lanes, &Item, Index](bool WaitsOnStream) {
                RunParked(Lanes);
                if (!WaitsOnStream)
                    return;
                Item.Streaming.store(true, std::memory_order_release); // W8
                Wake();
                if (&Lanes == &FLanes)
                    FinishBefore(Index);
            };
            Item.Outcome.Read =
                Reader.Feed(Item.Path, Item.Options, Engines, FJobs > 1 ? this : nullptr, Progress, &Keep);
            if (Keep.Streamed) {
                Lanes.Batch.KeepStream(*Stream, Item.Classes, Item.Outcome.Hex);
                FWaitingStreams.fetch_add(1, std::memory_order_relaxed); // W11
                Reserved.Held = false;
                Item.LaneStream = std::move(Stream);
                Lanes.Parked.push_back(&Item); // W7: read, and done, when its batch runs
                if (Lanes.Batch.Full())
                    RunParked(Lanes, true);
                return;
            }
            if (Keep.Kept) {
                Lanes.Batch.Keep(
                    Keep.Slot, static_cast<std::size_t>(Item.Outcome.Read.Bytes), Item.Classes, Item.Outcome.Hex);
                Lanes.Parked.push_back(&Item); // W7: not done until its batch runs
                if (Lanes.Batch.Full())
                    RunParked(Lanes, true);
                return;
            }
            if (Item.Outcome.Read.Status == TSourceStatus::Ok) {
                for (THashEngine* Engine : Engines)
                    Item.Outcome.Hex.push_back(FinishToHex(*Engine, FCase));
            }
        }
    } catch (...) {
        Item.Failure = std::current_exception(); // W6
    }
    if (Item.Read)
        FFilesFinished.fetch_add(1, std::memory_order_relaxed); // W9: before kDone
    Item.State.store(kDone, std::memory_order_release); // W3: the outcome is out
    Wake(); // W4
}

bool TOrderedRun::RunParked(TLanes& Lanes, bool Carry) noexcept
{
    if (Lanes.Parked.empty())
        return false;
    std::exception_ptr Failure;
    FRunningBatches.fetch_add(1, std::memory_order_relaxed); // W10
    FWaitingStreams.fetch_sub(Lanes.Batch.Streams(), std::memory_order_relaxed); // W11
    try {
        Lanes.Batch.Run(Carry);
    } catch (...) {
        Failure = std::current_exception(); // W6: each parked item reports it in its turn
    }
    FWaitingStreams.fetch_add(Lanes.Batch.Streams(), std::memory_order_relaxed); // W11: those carried over
    FRunningBatches.fetch_sub(1, std::memory_order_relaxed); // W10
    std::size_t Still = 0;
    for (TItem* Item : Lanes.Parked) {
        // W7: a stream carried over stays parked, unread beyond a piece's edge, for the
        // batch's next run.
        if (!Failure && Item->LaneStream && Lanes.Batch.Carried(*Item->LaneStream)) {
            Lanes.Parked[Still++] = Item;
            continue;
        }
        if (Item->LaneStream) {
            // W7: a stream's digest stands only where its reading ended vouched for; the
            // file is closed by now, or here.
            Item->Outcome.Read = Item->LaneStream->Result;
            if (Item->Outcome.Read.Status != TSourceStatus::Ok)
                Item->Outcome.Hex.clear();
            Item->LaneStream.reset();
        }
        if (Failure) {
            Item->Outcome.Hex.clear();
            Item->Failure = Failure;
        }
        FFilesFinished.fetch_add(1, std::memory_order_relaxed); // W9: before kDone
        Item->State.store(kDone, std::memory_order_release); // W3, W7: its digests are out
    }
    Lanes.Parked.resize(Still);
    Wake(); // W4
    return true;
}

void TOrderedRun::FinishBefore(std::uint64_t Index)
{
    while (FFinished < Index) {
        const std::uint32_t Seen = FWake.load(std::memory_order_acquire); // W4: before looking
        if (FinishHead())
            continue;
        // W8: an item that waits on a stream of its own may wait for ever; the lines
        // from it on come out in their turn.
        if (FItems[FFinished % FItems.size()].Streaming.load(std::memory_order_acquire))
            break;
        FWake.wait(Seen, std::memory_order_acquire);
    }
    if (FWhenWaiting)
        FWhenWaiting();
}

bool TOrderedRun::TryHelp(TReadProgress* Progress)
{
    if (FPosted.load(std::memory_order_acquire) == 0)
        return false;
    TPieceJob* Job = nullptr;
    {
        std::lock_guard Guard(FBoardLock);
        for (auto& [Posted, Helpers] : FBoard) {
            // W5: one thread per role at most; more would only be woken on every piece
            // to find each role taken.
            if (!Posted->Finished() && static_cast<std::size_t>(Helpers) + 1 < Posted->Roles()) {
                Job = Posted;
                ++Helpers;
                break;
            }
        }
    }
    if (Job == nullptr)
        return false;
    // Items waiting for a thread come first: a file to itself keeps a thread busiest.
    Job->Participate(Progress, [this] { return Unclaimed(); });
    {
        std::lock_guard Guard(FBoardLock);
        for (auto& [Posted, Helpers] : FBoard) {
            if (Posted == Job)
                --Helpers;
        }
    }
    // Through the run's own condition variable: the job may be gone once its owner sees
    // no helper left.
    FHelperLeft.notify_all();
    return true;
}

void TOrderedRun::Post(TPieceJob& Job)
{
    // Only the caller's thread runs while no thread has been made.
    if (!FStarted.load(std::memory_order_acquire))
        StartThreads();
    {
        std::lock_guard Guard(FBoardLock);
        FBoard.emplace_back(&Job, 0);
    }
    FPosted.fetch_add(1, std::memory_order_acq_rel);
    Wake();
}

void TOrderedRun::Withdraw(TPieceJob& Job)
{
    std::unique_lock Guard(FBoardLock);
    const auto Entry = [&] {
        return std::find_if(FBoard.begin(), FBoard.end(), [&](const auto& Posted) { return Posted.first == &Job; });
    };
    FHelperLeft.wait(Guard, [&] { return Entry()->second == 0; });
    FBoard.erase(Entry());
    FPosted.fetch_sub(1, std::memory_order_acq_rel);
}

void TOrderedRun::StartThreads()
{
    if (FStarted.exchange(true) || FJobs < 2)
        return;
    const int Here = ::sched_getcpu();
    const std::vector<int> Places = StartingProcessors(FJobs - 1, Here);
    for (unsigned I = 1; I < FJobs; ++I) {
        try {
            FThreads.emplace_back([this, Place = Places[I - 1], Here] {
                StartOn(Place, Here);
                WorkerLoop();
            });
        } catch (const std::system_error&) {
            break; // fewer threads than asked is only slower
        }
    }
}

void TOrderedRun::WorkerLoop() noexcept
{
    // Its ring is made by the first file it reads.
    TFileReader Reader(TFileReader::kDefaultPiece, &FControl);
    TLanes Lanes(FCase, FStreamBudget); // its batch buffers likewise
    for (;;) {
        const std::uint32_t Seen = FWake.load(std::memory_order_acquire); // W4: before looking
        // Stopping: the run is over, whether or not items are parked here; nobody waits
        // for them any more.
        if (FStopping.load(std::memory_order_acquire))
            return;
        if (TryWork(Reader, Lanes, nullptr) || RunParked(Lanes) || TryHelp(nullptr))
            continue;
        FWake.wait(Seen, std::memory_order_acquire);
    }
}

void TOrderedRun::Wake()
{
    FWake.fetch_add(1, std::memory_order_acq_rel); // W4: after the change it announces
    FWake.notify_all();
}

} // namespace orvanta::multifile
