#include "FileSource.h"

#include "Beneath.h"
#include "SecureZero.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace {

// The signal the kernel sends when someone opens a leased file for writing. SIGIO is
// what it falls back to anyway when a queued signal cannot be sent, so one handler for
// it covers every case; its default action would end the program.
constexpr int kLeaseSignal = SIGIO;

constexpr std::int64_t kSequentialHintFrom = std::int64_t{1} << 20;

// What the break handler may do with a descriptor, one slot per descriptor number below
// kLeaseSlots (no lease is taken above; the watch stands in).
//
// Invariants: a slot is other than kNoLease only while a source has that descriptor
// open and holds, or is taking, a lease on it. The handler acts only on a slot it
// moved from kLeaseHeld to kInHandler (acquire) and moves it back (release) when done;
// a source leaves kLeaseHeld for kNoLease only by a compare-and-swap from kLeaseHeld,
// before it closes the descriptor. So while the handler works, the descriptor number is
// still the same open file: it can never be closed and reused under the handler.
// L1 A slot is kLeaseHeld only once the lease it stands for is taken: while it is being
//    taken the slot is kTaking, on which the break handler makes no call and only notes
//    the signal (kTakingSignalled) for the taker to look into. A signal that comes late
//    for a file closed since, under the same number, could otherwise find no lease yet,
//    and give back the one taken between its look and its call: a file nobody wrote was
//    then refused as changed (about once in 2,700 runs of 48 files with writers beside).
enum : std::uint8_t { kNoLease, kLeaseHeld, kInHandler, kTaking, kTakingSignalled };
constexpr int kLeaseSlots = 1024;
std::atomic<std::uint8_t> gLeaseSlot[kLeaseSlots];
static_assert(std::atomic<std::uint8_t>::is_always_lock_free, "touched in a signal handler");

// Gives a broken lease back at once: the opener waits until we do (or for the system's
// lease-break time, 45 s by default). Finish sees the lease gone and refuses the read.
// Signals that carry no descriptor (sent by kill, or the kernel's plain fallback) are
// ignored; the kernel then takes the lease back itself when its time runs out.
void LeaseBroken(int, siginfo_t* Info, void*)
{
    if (Info == nullptr || Info->si_code != POLL_MSG || Info->si_fd < 0 || Info->si_fd >= kLeaseSlots)
        return;
    const int Fd = Info->si_fd;
    std::uint8_t Expected = kLeaseHeld;
    if (!gLeaseSlot[Fd].compare_exchange_strong(Expected, kInHandler, std::memory_order_acquire)) {
        // L1: a lease being taken on that number; its taker looks at it once taken.
        if (Expected == kTaking)
            gLeaseSlot[Fd].compare_exchange_strong(Expected, kTakingSignalled, std::memory_order_relaxed);
        return; // no lease on that number now, or another thread's handler is at it
    }
    const int Saved = errno;
    // A signal that comes late, for a lease given back and a descriptor closed since,
    // names a number that may now hold another file's lease: that one is intact and
    // reads F_RDLCK, while one being broken reads as what it is broken to.
    if (::fcntl(Fd, F_GETLEASE) != F_RDLCK)
        ::fcntl(Fd, F_SETLEASE, F_UNLCK);
    errno = Saved;
    gLeaseSlot[Fd].store(kLeaseHeld, std::memory_order_release);
}

// A stop by the terminal gives every lease of the process back first: a stopped run must
// not keep a writer waiting for the lease-break time (45 s by default).
//
// Invariants:
//  S1 gStopping is raised before the handler looks at any slot, and a thread takes a
//     lease only inside a taking section (gTakers counts the threads in one) that first
//     finds gStopping low. The handler waits until no other thread is in a section, so
//     after that wait every lease taken is in a slot marked kLeaseHeld, and none is
//     taken until gStopping is lowered again, after the process is continued.
//  S2 gStops moves before any lease is given back for a stop, and a source reads it when
//     it takes its lease: a lease found gone at Finish, with gStops moved since, may have
//     been given back for a stop, and the file is read again rather than refused.
//  S3 The handler gives back a lease as the break handler does, through the slot's
//     kLeaseHeld -> kInHandler -> kLeaseHeld moves, so it never acts on a descriptor
//     that is being closed. A slot kTaking can only be this very thread's (S1), stopped
//     inside its taking section: the handler gives back what may already be taken
//     (kTaking -> kInHandler -> kTakingSignalled), and the taker, on going on, finds
//     gStops moved and gives back what it takes after (L1).
std::atomic<bool> gStopping{false};
std::atomic<int> gTakers{0};
std::atomic<std::uint32_t> gStops{0};
thread_local volatile sig_atomic_t tInTaking = 0;
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free
        && std::atomic<std::uint32_t>::is_always_lock_free,
    "touched in a signal handler");

void StopRequested(int Signal, siginfo_t*, void*);

bool InstallStopHandler(int Signal)
{
    struct sigaction Action {};
    Action.sa_sigaction = StopRequested;
    Action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&Action.sa_mask);
    for (const int Other : kStopSignals)
        sigaddset(&Action.sa_mask, Other);
    return ::sigaction(Signal, &Action, nullptr) == 0;
}

void StopRequested(int Signal, siginfo_t*, void*)
{
    const int Saved = errno;
    gStopping.store(true, std::memory_order_seq_cst); // S1
    gStops.fetch_add(1, std::memory_order_seq_cst);   // S2
    // Threads in a taking section finish it in a few system calls that never wait; a
    // section this very thread was interrupted in is not waited for.
    const int Own = tInTaking != 0 ? 1 : 0;
    while (gTakers.load(std::memory_order_seq_cst) > Own) {
        const timespec Pause{0, 50000};
        ::nanosleep(&Pause, nullptr);
    }
    for (int Fd = 0; Fd < kLeaseSlots; ++Fd) {
        std::uint8_t Expected = kLeaseHeld;
        if (gLeaseSlot[Fd].compare_exchange_strong(Expected, kInHandler, std::memory_order_acquire)) { // S3
            ::fcntl(Fd, F_SETLEASE, F_UNLCK);
            gLeaseSlot[Fd].store(kLeaseHeld, std::memory_order_release);
        } else if (Expected == kTaking
            && gLeaseSlot[Fd].compare_exchange_strong(Expected, kInHandler, std::memory_order_acquire)) { // S3, L1
            ::fcntl(Fd, F_SETLEASE, F_UNLCK);
            gLeaseSlot[Fd].store(kTakingSignalled, std::memory_order_release);
        }
    }
    // Now stop as the signal's default action would, and carry on where we were once
    // continued.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    sigset_t Pending;
    sigemptyset(&Pending);
    sigaddset(&Pending, Signal);
    ::raise(Signal);
    ::pthread_sigmask(SIG_UNBLOCK, &Pending, nullptr); // the process stops here
    ::pthread_sigmask(SIG_BLOCK, &Pending, nullptr);   // until the handler returns
    InstallStopHandler(Signal);
    gStopping.store(false, std::memory_order_seq_cst);
    errno = Saved;
}

// Installed once, with the lease handler, for the stop signals that still have their
// default action; one that a program handles itself is left to it.
void InstallStopHandlers()
{
    for (const int Signal : kStopSignals) {
        struct sigaction Old {};
        if (::sigaction(Signal, nullptr, &Old) == 0 && (Old.sa_flags & SA_SIGINFO) == 0
            && Old.sa_handler == SIG_DFL)
            InstallStopHandler(Signal);
    }
}

// Takes Fd's slot back from kLeaseHeld, waiting out a handler busy on it on another
// thread (a few system calls). The handler never waits, so this cannot deadlock: on this
// thread it runs to its end before this code goes on.
void FreeLeaseSlot(int Fd)
{
    if (Fd < 0 || Fd >= kLeaseSlots)
        return;
    std::uint8_t Expected = kLeaseHeld;
    while (!gLeaseSlot[Fd].compare_exchange_weak(Expected, kNoLease, std::memory_order_acq_rel)) {
        if (Expected == kNoLease)
            return;
        Expected = kLeaseHeld;
        ::sched_yield();
    }
}

// Installed once for the whole process, before the first lease. A handler someone else
// set for the signal is left in place; without ours no lease is taken, since a broken
// one would then go to code that does not expect it.
bool LeaseSignalHandled()
{
    static const bool Handled = [] {
        struct sigaction Old {};
        if (::sigaction(kLeaseSignal, nullptr, &Old) != 0)
            return false;
        const bool Ours = (Old.sa_flags & SA_SIGINFO) != 0 && Old.sa_sigaction == LeaseBroken;
        const bool Free = (Old.sa_flags & SA_SIGINFO) == 0 && (Old.sa_handler == SIG_DFL || Old.sa_handler == SIG_IGN);
        if (Ours)
            return true;
        if (!Free)
            return false;
        struct sigaction Action {};
        Action.sa_sigaction = LeaseBroken;
        Action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&Action.sa_mask);
        if (::sigaction(kLeaseSignal, &Action, nullptr) != 0)
            return false;
        InstallStopHandlers();
        return true;
    }();
    return Handled;
}

TFileVersion VersionOf(const struct stat& Info)
{
    TFileVersion V;
    V.Device = static_cast<std::uint64_t>(Info.st_dev);
    V.Inode = static_cast<std::uint64_t>(Info.st_ino);
    V.Size = static_cast<std::int64_t>(Info.st_size);
    V.ModifiedSeconds = static_cast<std::int64_t>(Info.st_mtim.tv_sec);
    V.ModifiedNanoseconds = static_cast<std::int64_t>(Info.st_mtim.tv_nsec);
    V.ChangedSeconds = static_cast<std::int64_t>(Info.st_ctim.tv_sec);
    V.ChangedNanoseconds = static_cast<std::int64_t>(Info.st_ctim.tv_nsec);
    return V;
}

// Without a lease, the file's times vouch for what was read where they can: every write
// or truncation through a file descriptor on this machine gives the file the current
// time, on the file systems below, and that time moves on. A file whose times are
// older than the clock (read before its version was taken) by more than this could
// not be written after that without its times moving, so comparing its version before
// and after is enough. One changed more recently could (times are the coarse clock,
// and some file systems keep them to a second or two): it is watched and read twice.
constexpr std::int64_t kRecentSeconds = 2;

bool RecentlyChanged(const TFileVersion& V, const timespec& Clock)
{
    const std::int64_t Now = static_cast<std::int64_t>(Clock.tv_sec);
    return std::max(V.ModifiedSeconds, V.ChangedSeconds) >= Now - kRecentSeconds;
}

// A direct (O_DIRECT) write takes no lock a reader could wait on, and it reports itself
// to the watch only when it ends. Its bytes reach the file a part at a time, so one still
// under way from before the first read until after the second can show both reads the
// same mix. The write gave the file its time when it began, and no later write began
// since (the version would have moved), so once the clock is this far past the file's
// times, a write still under way has run this long: shorter ones have ended and told the
// watch. Waited for only by files changed that recently, read without a lease.
constexpr std::int64_t kSettleNanoseconds = 30'000'000;

void SettlePast(const TFileVersion& V)
{
    constexpr std::int64_t kBillion = 1'000'000'000;
    const std::int64_t Latest = std::max(V.ModifiedSeconds * kBillion + V.ModifiedNanoseconds,
        V.ChangedSeconds * kBillion + V.ChangedNanoseconds);
    // The file's time may be the coarse clock, up to a tick behind the write's start.
    timespec Tick{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &Tick);
    const std::int64_t Settle = kSettleNanoseconds + Tick.tv_sec * kBillion + Tick.tv_nsec;
    const auto Clock = [] {
        timespec Now{};
        ::clock_gettime(CLOCK_REALTIME, &Now);
        return Now.tv_sec * kBillion + Now.tv_nsec;
    };
    // A time ahead of the clock (set by hand, or another machine's) is waited for no
    // longer than a write that began now would be.
    const std::int64_t Until = std::min(Latest, Clock()) + Settle;
    for (;;) {
        const std::int64_t Left = Until - Clock();
        if (Left <= 0)
            return;
        const timespec Wait{static_cast<time_t>(Left / kBillion), static_cast<long>(Left % kBillion)};
        ::nanosleep(&Wait, nullptr);
    }
}

// Whether the file system Fd is on keeps the times of its files here, as the local ones
// do; a network or FUSE file system may report times it cached, or another machine's.
// Asked once a second per device and thread: a device number may be taken by another
// mount later, but not within a second of a read.
bool KeepsTimes(int Fd, std::uint64_t Device, const timespec& Clock)
{
    struct TKnown {
        std::uint64_t Device;
        std::int64_t Until;
        bool Keeps;
    };
    thread_local std::vector<TKnown> Known;
    const std::int64_t Now = static_cast<std::int64_t>(Clock.tv_sec);
    for (const TKnown& K : Known)
        if (K.Device == Device && K.Until > Now)
            return K.Keeps;
    struct statfs Info {};
    if (::fstatfs(Fd, &Info) != 0)
        return false;
    constexpr std::uint64_t kLocal[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC,
        F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC};
    const auto Type = static_cast<std::uint64_t>(Info.f_type);
    const bool Keeps = std::find(std::begin(kLocal), std::end(kLocal), Type) != std::end(kLocal);
    std::erase_if(Known, [&](const TKnown& K) { return K.Device == Device || K.Until <= Now; });
    Known.push_back({Device, Now + 1, Keeps});
    return Keeps;
}

std::atomic<bool> gNoWatch{false};        // some thread could get no inotify instance
std::atomic<bool> gNoWatchNoticed{false}; // TakeNoWatchNotice has said so

std::uint64_t Rotate(std::uint64_t X, int By)
{
    return (X << By) | (X >> (64 - By));
}

} // namespace

// One inotify instance per thread, made the first time the thread opens a file it gets no
// lease on, and kept for the thread's life. A watch is added per file and removed when
// the file is closed. Events are read by whichever source asks first and kept per watch,
// so a source finished on another thread than the one that opened it (the window's job)
// still sees its own: the lock orders the readers of the queue.
struct TFileSource::TWatchInstance {
    int Fd = -1;
    std::mutex Lock;
    std::vector<int> Active; // watches added and not removed
    std::vector<int> Fired;  // those of them with an event read (or lost to an overflow)

    ~TWatchInstance()
    {
        if (Fd >= 0)
            ::close(Fd);
    }

    // The calling thread's instance; nullptr while no instance can be had (the user's
    // limit), tried again at the next file.
    static std::shared_ptr<TWatchInstance> OfThisThread()
    {
        thread_local std::shared_ptr<TWatchInstance> Own;
        if (!Own) {
            const int Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (Fd < 0) {
                gNoWatch.store(true, std::memory_order_relaxed);
                return nullptr;
            }
            Own = std::make_shared<TWatchInstance>();
            Own->Fd = Fd;
        }
        return Own;
    }

    // A watch for writes, metadata changes and a writer's close on the open file Target;
    // -1 when none can be added (the user's limit of watches).
    int Add(int Target)
    {
        // Through the descriptor, so the watch is on the file open here even if its
        // name has been given to another meanwhile.
        char Path[48];
        std::snprintf(Path, sizeof Path, "/proc/self/fd/%d", Target);
        std::lock_guard Guard(Lock);
        const int Id = ::inotify_add_watch(Fd, Path, IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE);
        if (Id >= 0) {
            // A new watch on an inode already watched here gets the same number: keep one.
            if (std::find(Active.begin(), Active.end(), Id) != Active.end())
                return -1;
            Active.push_back(Id);
            std::erase(Fired, Id);
        }
        return Id;
    }

    // Whether anything was reported for watch Id since it was added.
    bool FiredFor(int Id)
    {
        std::lock_guard Guard(Lock);
        constexpr std::size_t kLargest = sizeof(inotify_event) + NAME_MAX + 1;
        alignas(inotify_event) char Events[16 * kLargest];
        for (;;) {
            const ssize_t Got = ::read(Fd, Events, sizeof Events);
            if (Got <= 0) {
                if (Got < 0 && errno == EINTR)
                    continue;
                // Nothing queued reads as EAGAIN; anything else leaves us unsure.
                if (Got == 0 || errno != EAGAIN)
                    Fired = Active;
                break;
            }
            for (ssize_t At = 0; At + static_cast<ssize_t>(sizeof(inotify_event)) <= Got;) {
                inotify_event Event;
                std::memcpy(&Event, Events + At, sizeof Event);
                At += static_cast<ssize_t>(sizeof(inotify_event) + Event.len);
                if ((Event.mask & IN_Q_OVERFLOW) != 0) {
                    Fired = Active; // events were lost: any watch may have had one
                    continue;
                }
                if ((Event.mask & IN_IGNORED) == 0
                    && std::find(Active.begin(), Active.end(), Event.wd) != Active.end()
                    && std::find(Fired.begin(), Fired.end(), Event.wd) == Fired.end())
                    Fired.push_back(Event.wd);
            }
            // A read gives every event queued that fits; with room left for the largest,
            // the queue was empty when it returned, and a second read would only say so.
            if (static_cast<std::size_t>(Got) <= sizeof Events - kLargest)
                break;
        }
        return std::find(Fired.begin(), Fired.end(), Id) != Fired.end();
    }

    void Remove(int Id)
    {
        std::lock_guard Guard(Lock);
        ::inotify_rm_watch(Fd, Id);
        std::erase(Active, Id);
        std::erase(Fired, Id);
    }
};

bool TFileSource::TakeNoWatchNotice()
{
    return gNoWatch.load(std::memory_order_relaxed) && !gNoWatchNoticed.exchange(true, std::memory_order_relaxed);
}

void TFileSource::TStreamCheck::Word(std::uint64_t W) noexcept
{
    A = Rotate((A ^ W) * 0x9e3779b97f4a7c15ULL, 29);
    B = Rotate((B + W) * 0xc2b2ae3d27d4eb4fULL, 31) ^ A;
}

void TFileSource::TStreamCheck::Add(const void* Data, std::size_t Count) noexcept
{
    const auto* In = static_cast<const unsigned char*>(Data);
    std::size_t Held = static_cast<std::size_t>(Bytes % 8);
    Bytes += Count;
    while (Count > 0 && (Held != 0 || Count < 8)) {
        Partial[Held++] = *In++;
        --Count;
        if (Held == 8) {
            std::uint64_t W;
            std::memcpy(&W, Partial, 8);
            Word(W);
            Held = 0;
        }
    }
    for (; Count >= 8; Count -= 8, In += 8) {
        std::uint64_t W;
        std::memcpy(&W, In, 8);
        Word(W);
    }
    while (Count-- > 0)
        Partial[Held++] = *In++;
}

bool TFileSource::TStreamCheck::operator==(const TStreamCheck& Other) const noexcept
{
    const std::size_t Held = static_cast<std::size_t>(Bytes % 8);
    return A == Other.A && B == Other.B && Bytes == Other.Bytes && std::memcmp(Partial, Other.Partial, Held) == 0;
}

TFileSource::~TFileSource()
{
    Close();
}

TSourceStatus TFileSource::Fail(TSourceStatus Status, int Error)
{
    Close();
    FError = Error;
    return Status;
}

void TFileSource::Close()
{
    ReleaseLease(FOwned && FFd >= 0);
    if (FWatch && FWatchId >= 0)
        FWatch->Remove(FWatchId);
    FWatch.reset();
    FWatchId = -1;
    if (FOwned && FFd >= 0)
        ::close(FFd); // also drops the lock
    FFd = -1;
    FOwned = false;
    FStreamWaiting = false;
    FTwice = false;
}

TSourceStatus TFileSource::Open(const std::string& Name, TSourceOptions Options)
{
    Close();
    FError = 0;
    // The open never waits: a FIFO would wait here for a writer, before anything could
    // tell the caller that it may. What the file is comes from the descriptor; a FIFO
    // waits for its writer at its first Read.
    const int Flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (Options.NoFollow ? O_NOFOLLOW : 0);
    const auto OpenName = [&](int With) {
        return Options.Beneath == -1 ? ::open(Name.c_str(), With) : OpenBeneath(Options.Beneath, Name, With);
    };
    FFd = OpenName(Flags);
    // Another process holds a lease on the file that our open breaks: without waiting,
    // the open is refused instead of waiting for the holder to give it up (as on a file
    // server), so it waits, as any blocking open does. A FIFO is never refused so.
    if (FFd < 0 && errno == EWOULDBLOCK)
        FFd = OpenName(Flags & ~O_NONBLOCK);
    if (FFd < 0) {
        // O_NOFOLLOW's answer for a link; a loop among the directories above cannot be
        // told apart, and is not a file to read either.
        if (Options.NoFollow && errno == ELOOP)
            return Fail(TSourceStatus::NotRegular, 0);
        return Fail(TSourceStatus::OpenFailed, errno);
    }
    FOwned = true;
    return Settle(Options);
}

TSourceStatus TFileSource::Settle(const TSourceOptions& Options)
{
    FOptions = Options;
    const auto IsExcluded = [&](const TFileVersion& V) {
        return Options.Exclude != nullptr && *Options.Exclude == TFileIdentity{V.Device, V.Inode};
    };
    // The lease comes first and the one look at the version after it: from then on a
    // writer breaks it. Anything but a regular file is refused a lease, which costs
    // nothing. Where there is none, the times, a watch, or a second read vouch instead.
    bool Unleased = false;
    switch (TakeLease()) {
    case TLease::Held: break;
    case TLease::Refused: {
        struct stat Info {};
        if (::fstat(FFd, &Info) == 0 && IsExcluded(VersionOf(Info)))
            return Fail(TSourceStatus::Excluded, 0);
        return Fail(TSourceStatus::OpenForWriting, EAGAIN);
    }
    case TLease::Unavailable: Unleased = true; break;
    }
    timespec Clock{};
    if (Unleased) {
        // A write under way (it holds the inode lock; see WatchFired) ends before the
        // version is taken, so none can be half done when the first read starts.
        ::lseek(FFd, 0, SEEK_DATA);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &Clock);
    }
    if (const TSourceStatus Status = Examine(); Status != TSourceStatus::Ok)
        return Status;
    if (IsExcluded(FBefore))
        return Fail(TSourceStatus::Excluded, 0);
    if (Options.RegularOnly && !FRegular)
        return Fail(TSourceStatus::NotRegular, 0);
    if (Options.Exclusive && ::flock(FFd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Fail(TSourceStatus::Locked, errno) : Fail(TSourceStatus::OpenFailed, errno);
    FTwice = false;
    FFirst = {};
    if (Unleased && FRegular) {
        // See kRecentSeconds. A file changed recently is watched from now on: a write
        // that ended before the watch came ended before the first read too, and one that
        // overlaps the reads reports itself once it ends. Where the file system may not
        // keep times, the watch comes first and the version is taken again after it, as
        // the times alone are no evidence there.
        bool Recent = RecentlyChanged(FBefore, Clock);
        const bool TimesKept = KeepsTimes(FFd, FBefore.Device, Clock);
        if (Recent || !TimesKept) {
            Watch();
            if (!TimesKept && FWatch) {
                ::clock_gettime(CLOCK_REALTIME_COARSE, &Clock);
                if (const TSourceStatus Status = Examine(); Status != TSourceStatus::Ok)
                    return Status;
                Recent = RecentlyChanged(FBefore, Clock);
            }
        }
        // Read a second time at Finish and compared: a recent file, as a write reports
        // itself only after it lets the file go; and one that nothing else vouches for.
        FTwice = Recent || (!TimesKept && !FWatch);
    }
    // A stream waits for its writer at its first Read. A regular file keeps O_NONBLOCK,
    // which reads of regular files do not heed on Linux's file systems, so no call is
    // spent on taking it off; one that answers EAGAIN all the same gets it off then.
    FStreamWaiting = !FRegular && FOwned;
    return TSourceStatus::Ok;
}

TSourceStatus TFileSource::Adopt(int Fd)
{
    Close();
    FFd = Fd;
    FError = 0;
    return Examine();
}

TSourceStatus TFileSource::Examine()
{
    struct stat Info {};
    if (::fstat(FFd, &Info) != 0)
        return Fail(TSourceStatus::OpenFailed, errno);
    if (S_ISDIR(Info.st_mode))
        return Fail(TSourceStatus::OpenFailed, EISDIR);
    FRegular = S_ISREG(Info.st_mode);
    FSizeHint = FRegular ? static_cast<std::int64_t>(Info.st_size) : -1;
    FBefore = VersionOf(Info);
    // Worth a system call only where the kernel's read-ahead has far to go.
    if (FRegular && FSizeHint >= kSequentialHintFrom)
        ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return TSourceStatus::Ok;
}

TFileSource::TLease TFileSource::TakeLease()
{
    if (FFd >= kLeaseSlots || !LeaseSignalHandled())
        return TLease::Unavailable;
    // The taking section (S1): no lease is taken while a stop gives them back.
    struct TSection {
        TSection()
        {
            tInTaking = 1;
            gTakers.fetch_add(1, std::memory_order_seq_cst);
        }
        ~TSection()
        {
            gTakers.fetch_sub(1, std::memory_order_seq_cst);
            tInTaking = 0;
        }
    } Section;
    if (gStopping.load(std::memory_order_seq_cst) || ::fcntl(FFd, F_SETSIG, kLeaseSignal) != 0)
        return TLease::Unavailable;
    FStopsAtLease = gStops.load(std::memory_order_seq_cst); // S2
    // The slot before the lease: a break that comes at once is noted (L1).
    gLeaseSlot[FFd].store(kTaking, std::memory_order_release);
    FLeased = ::fcntl(FFd, F_SETLEASE, F_RDLCK) == 0;
    if (FLeased) {
        std::uint8_t Expected = kTaking;
        if (!gLeaseSlot[FFd].compare_exchange_strong(Expected, kLeaseHeld, std::memory_order_acq_rel)) {
            // L1: a signal came while the lease was taken, for it or for a file closed
            // since under this number, or a stop gave leases back. From kLeaseHeld on the
            // handler deals with any break; one that came before is looked at here: a
            // lease being broken reads as what it is broken to, and one a stop may have
            // missed is given back as the stop would have (Finish then reads it again).
            gLeaseSlot[FFd].store(kLeaseHeld, std::memory_order_release);
            if (gStops.load(std::memory_order_seq_cst) != FStopsAtLease || ::fcntl(FFd, F_GETLEASE) != F_RDLCK)
                ::fcntl(FFd, F_SETLEASE, F_UNLCK);
        }
        return TLease::Held;
    }
    const int Error = errno;
    // No handler is busy on a slot being taken (L1, S1), and none moves it to kNoLease.
    gLeaseSlot[FFd].store(kNoLease, std::memory_order_release);
    // Refused with EAGAIN while anyone has the file open for writing; with EACCES,
    // EINVAL and the like where it is not ours or the file system keeps no leases
    // (network and FUSE ones).
    return Error == EAGAIN ? TLease::Refused : TLease::Unavailable;
}

void TFileSource::ReleaseLease(bool Closing)
{
    if (!FLeased)
        return;
    // The slot goes first, before the descriptor could be closed (see gLeaseSlot).
    FreeLeaseSlot(FFd);
    // A close removes every lease held through the open file it ends, as F_UNLCK does,
    // and wakes a writer waiting for it the same way.
    if (!Closing)
        ::fcntl(FFd, F_SETLEASE, F_UNLCK);
    FLeased = false;
}

void TFileSource::Watch()
{
    FWatch = TWatchInstance::OfThisThread();
    if (!FWatch)
        return; // no instance to be had: the file is read twice instead
    FWatchId = FWatch->Add(FFd);
    if (FWatchId < 0)
        FWatch.reset();
}

bool TFileSource::WatchFired()
{
    if (!FWatch)
        return false;
    // A write reports itself only when it ends, and one that began before the read and
    // is still going on now has left no trace yet. Asking where the data starts takes
    // the file's inode lock on ext4, btrfs and tmpfs, which a buffered write holds from
    // start to end: this waits for such a write under way to end, and costs nothing when
    // there is none. The answer itself does not matter. (A write posts its report only
    // after it lets the lock go, so a report can still be late: a file that could have
    // been written without its times moving was read twice, which does not depend on
    // the report.)
    ::lseek(FFd, 0, SEEK_DATA);
    return FWatch->FiredFor(FWatchId);
}

void TFileSource::AwaitStream()
{
    FStreamWaiting = false;
    // A FIFO opened without waiting has no writer yet, perhaps; a read would then see
    // the end at once. poll() waits for data, or for a writer that came and went (a
    // hang-up is reported only after a writer has been there), as a blocking open and
    // read would.
    struct stat Info {};
    if (::fstat(FFd, &Info) == 0 && S_ISFIFO(Info.st_mode)) {
        pollfd Ready{FFd, POLLIN, 0};
        while (::poll(&Ready, 1, -1) < 0 && errno == EINTR) {
        }
    }
    ::fcntl(FFd, F_SETFL, 0);
}

ssize_t TFileSource::Read(void* Buffer, std::size_t Count)
{
    if (FStreamWaiting)
        AwaitStream();
    for (;;) {
        const ssize_t Got = ::read(FFd, Buffer, Count);
        if (Got >= 0) {
            if (FTwice)
                FFirst.Add(Buffer, static_cast<std::size_t>(Got));
            return Got;
        }
        if (errno == EAGAIN && FRegular && FOwned) {
            // The open asked for no other status flag: one that sets none takes
            // O_NONBLOCK off alone.
            if (::fcntl(FFd, F_SETFL, 0) == 0)
                continue;
        }
        if (errno != EINTR) {
            FError = errno;
            return -1;
        }
    }
}

std::size_t TFileSource::ReadFull(void* Buffer, std::size_t Count)
{
    auto* Out = static_cast<unsigned char*>(Buffer);
    std::size_t Done = 0;
    // A regular file may still return short counts (signals, network file systems), so
    // keep reading until the count is met, the file ends, or it fails.
    while (Done < Count) {
        const ssize_t Got = Read(Out + Done, Count - Done);
        if (Got <= 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return Done;
}

bool TFileSource::SecondReadAgrees()
{
    constexpr std::size_t kChunk = 64 << 10;
    const std::unique_ptr<unsigned char[]> Buffer(new unsigned char[kChunk]);
    TStreamCheck Second;
    bool Ended = false;
    // What the first read brought into the page cache could still be there, torn, while
    // a direct write (which bypasses the cache and takes no lock we could wait on) is
    // under way: the second read goes to the file itself, clean cached pages dropped.
    ::posix_fadvise(FFd, 0, 0, POSIX_FADV_DONTNEED);
    // One byte past what the first read delivered: the second must end where it ended.
    while (Second.Bytes <= FFirst.Bytes) {
        const ssize_t Got = ::pread(FFd, Buffer.get(), kChunk, static_cast<off_t>(Second.Bytes));
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (Got == 0) {
            Ended = true;
            break;
        }
        Second.Add(Buffer.get(), static_cast<std::size_t>(Got));
    }
    SecureZero(Buffer.get(), kChunk);
    return Ended && Second == FFirst;
}

TSourceStatus TFileSource::Finish()
{
    return Conclude(false);
}

TSourceStatus TFileSource::FinishAndClose()
{
    const TSourceStatus Status = Conclude(true);
    if (Status != TSourceStatus::Stopped)
        Close();
    return Status;
}

TSourceStatus TFileSource::Conclude(bool Closing)
{
    if (FError != 0) {
        ReleaseLease(Closing);
        return TSourceStatus::ReadFailed;
    }
    // Pipes, terminals and devices have no version to compare: what came is all there is.
    if (!FRegular)
        return TSourceStatus::Ok;
    // A lease no longer held was broken: someone opened the file for writing meanwhile,
    // or it was given back when the process was stopped (S2).
    const bool Leased = FLeased;
    const bool Broken = Leased && ::fcntl(FFd, F_GETLEASE) != F_RDLCK;
    const bool Stopped = Broken && gStops.load(std::memory_order_seq_cst) != FStopsAtLease;
    // A file read again after a stop keeps its descriptor, so its lease is given back by
    // a call: one being broken by a writer's open would otherwise stay until the
    // system's lease-break time.
    ReleaseLease(Closing && !Stopped);
    if (Stopped)
        return TSourceStatus::Stopped;
    if (Broken)
        return TSourceStatus::Changed;
    // A lease held from before the version was taken until now is the whole proof, and
    // a second look at the version would add nothing to it. The kernel grants a read
    // lease only while nobody has the file open for writing (a shared writable map or a
    // write in flight keeps it so), and breaks it at the next such open and at a
    // truncate of the name; a file's bytes and size change by no other way. The times
    // can move without a writer (a utimensat, a chmod, a rename touch the change time),
    // but not the content. What the lease cannot see (a write to the device beneath the
    // file system, another machine's: no lease is granted on a network file system) a
    // second fstat would not see either.
    if (Leased)
        return TSourceStatus::Ok;
    // The second read comes after the wait for a write under way, so a write that tore
    // the first read has ended and the second sees its bytes: a buffered one holds the
    // lock the lseek waits on, a direct one has had the time SettlePast gives it.
    if (FTwice) {
        SettlePast(FBefore);
        ::lseek(FFd, 0, SEEK_DATA);
        if (!SecondReadAgrees())
            return TSourceStatus::Changed;
    }
    struct stat Info {};
    if (::fstat(FFd, &Info) != 0) {
        FError = errno;
        return TSourceStatus::ReadFailed;
    }
    // The watch is asked last: a write that ends before this is reported, even one that
    // began before the first look at the version and so left the times as they were.
    if (VersionOf(Info) != FBefore || WatchFired())
        return TSourceStatus::Changed;
    return TSourceStatus::Ok;
}

TSourceStatus TFileSource::Restart()
{
    if (!FOwned || !FRegular || FFd < 0)
        return Fail(TSourceStatus::ReadFailed, EINVAL);
    ReleaseLease();
    if (FWatch && FWatchId >= 0)
        FWatch->Remove(FWatchId);
    FWatch.reset();
    FWatchId = -1;
    FError = 0;
    if (::lseek(FFd, 0, SEEK_SET) != 0)
        return Fail(TSourceStatus::ReadFailed, errno);
    return Settle(FOptions);
}

} // namespace orvanta
