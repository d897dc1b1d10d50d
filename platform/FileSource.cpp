#include "FileSource.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
// open and holds, or is about to take, a lease on it. The handler acts only on a slot it
// moved from kLeaseHeld to kInHandler (acquire) and moves it back (release) when done;
// a source leaves kLeaseHeld for kNoLease only by a compare-and-swap from kLeaseHeld,
// before it closes the descriptor. So while the handler works, the descriptor number is
// still the same open file: it can never be closed and reused under the handler.
enum : std::uint8_t { kNoLease, kLeaseHeld, kInHandler };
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
    if (!gLeaseSlot[Fd].compare_exchange_strong(Expected, kInHandler, std::memory_order_acquire))
        return; // no lease on that number now, or another thread's handler is at it
    const int Saved = errno;
    // A signal that comes late, for a lease given back and a descriptor closed since,
    // names a number that may now hold another file's lease: that one is intact and
    // reads F_RDLCK, while one being broken reads as what it is broken to.
    if (::fcntl(Fd, F_GETLEASE) != F_RDLCK)
        ::fcntl(Fd, F_SETLEASE, F_UNLCK);
    errno = Saved;
    gLeaseSlot[Fd].store(kLeaseHeld, std::memory_order_release);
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
        return ::sigaction(kLeaseSignal, &Action, nullptr) == 0;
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

} // namespace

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
    ReleaseLease();
    if (FWatch >= 0)
        ::close(FWatch);
    FWatch = -1;
    if (FOwned && FFd >= 0)
        ::close(FFd); // also drops the lock
    FFd = -1;
    FOwned = false;
}

TSourceStatus TFileSource::Open(const std::string& Name, TSourceOptions Options)
{
    Close();
    FError = 0;
    // O_NONBLOCK keeps open() from waiting for a writer when a regular file was asked for
    // and the name is a FIFO; the type check right after turns it away.
    const int Flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (Options.RegularOnly ? O_NONBLOCK : 0)
        | (Options.NoFollow ? O_NOFOLLOW : 0);
    FFd = ::open(Name.c_str(), Flags);
    if (FFd < 0) {
        // O_NOFOLLOW's answer for a link; a loop among the directories above cannot be
        // told apart, and is not a file to read either.
        if (Options.NoFollow && errno == ELOOP)
            return Fail(TSourceStatus::NotRegular, 0);
        return Fail(TSourceStatus::OpenFailed, errno);
    }
    FOwned = true;

    const auto IsExcluded = [&](const TFileVersion& V) {
        return Options.Exclude != nullptr && *Options.Exclude == TFileIdentity{V.Device, V.Inode};
    };
    // The lease (or else the watch) comes first and the one look at the version after
    // it: from then on a writer either breaks the lease or, where there is none, is
    // reported by the watch when its write ends. Anything but a regular file is refused
    // a lease, which costs nothing.
    switch (TakeLease()) {
    case TLease::Held: break;
    case TLease::Refused: {
        struct stat Info {};
        if (::fstat(FFd, &Info) == 0 && IsExcluded(VersionOf(Info)))
            return Fail(TSourceStatus::Excluded, 0);
        return Fail(TSourceStatus::OpenForWriting, EAGAIN);
    }
    case TLease::Unavailable: Watch(); break;
    }
    if (const TSourceStatus Status = Examine(); Status != TSourceStatus::Ok)
        return Status;
    if (IsExcluded(FBefore))
        return Fail(TSourceStatus::Excluded, 0);
    if (!FRegular && FWatch >= 0) {
        ::close(FWatch); // nothing to compare for a stream
        FWatch = -1;
    }
    if (Options.RegularOnly && !FRegular)
        return Fail(TSourceStatus::NotRegular, 0);
    if (Options.Exclusive && ::flock(FFd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Fail(TSourceStatus::Locked, errno) : Fail(TSourceStatus::OpenFailed, errno);
    if (Options.RegularOnly) {
        // Back to blocking reads.
        const int Now = ::fcntl(FFd, F_GETFL);
        if (Now >= 0)
            ::fcntl(FFd, F_SETFL, Now & ~O_NONBLOCK);
    }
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
    if (FFd >= kLeaseSlots || !LeaseSignalHandled() || ::fcntl(FFd, F_SETSIG, kLeaseSignal) != 0)
        return TLease::Unavailable;
    // The slot before the lease: a break that comes at once finds it.
    gLeaseSlot[FFd].store(kLeaseHeld, std::memory_order_release);
    FLeased = ::fcntl(FFd, F_SETLEASE, F_RDLCK) == 0;
    if (FLeased)
        return TLease::Held;
    const int Error = errno;
    FreeLeaseSlot(FFd);
    // Refused with EAGAIN while anyone has the file open for writing; with EACCES,
    // EINVAL and the like where it is not ours or the file system keeps no leases
    // (network and FUSE ones).
    return Error == EAGAIN ? TLease::Refused : TLease::Unavailable;
}

void TFileSource::ReleaseLease()
{
    if (!FLeased)
        return;
    FreeLeaseSlot(FFd);
    ::fcntl(FFd, F_SETLEASE, F_UNLCK);
    FLeased = false;
}

void TFileSource::Watch()
{
    FWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FWatch < 0)
        return; // out of inotify instances: the version comparison stands alone
    // Through the descriptor, so the watch is on the file open here even if its name
    // has been given to another meanwhile.
    char Path[48];
    std::snprintf(Path, sizeof Path, "/proc/self/fd/%d", FFd);
    if (::inotify_add_watch(FWatch, Path, IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE) < 0) {
        ::close(FWatch);
        FWatch = -1;
    }
}

bool TFileSource::WatchFired()
{
    if (FWatch < 0)
        return false;
    // A write reports itself only when it ends, and one that began before the read and
    // is still going on now has left no trace yet. Asking where the data starts takes
    // the file's inode lock on ext4, btrfs and tmpfs, which a write holds from start to
    // end: this waits for a write under way to end (its report follows at once), and
    // costs nothing when there is none. The answer itself does not matter.
    ::lseek(FFd, 0, SEEK_DATA);
    alignas(inotify_event) char Events[sizeof(inotify_event) + NAME_MAX + 1];
    const ssize_t Got = ::read(FWatch, Events, sizeof Events);
    // Any event at all, a queue overflow included; nothing queued reads as EAGAIN.
    return Got != -1 || errno != EAGAIN;
}

ssize_t TFileSource::Read(void* Buffer, std::size_t Count)
{
    for (;;) {
        const ssize_t Got = ::read(FFd, Buffer, Count);
        if (Got >= 0)
            return Got;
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

TSourceStatus TFileSource::Finish()
{
    if (FError != 0) {
        ReleaseLease();
        return TSourceStatus::ReadFailed;
    }
    // Pipes, terminals and devices have no version to compare: what came is all there is.
    if (!FRegular)
        return TSourceStatus::Ok;
    // A lease no longer held was broken: someone opened the file for writing meanwhile.
    const bool Broken = FLeased && ::fcntl(FFd, F_GETLEASE) != F_RDLCK;
    ReleaseLease();
    struct stat Info {};
    if (::fstat(FFd, &Info) != 0) {
        FError = errno;
        return TSourceStatus::ReadFailed;
    }
    // The watch is asked last: a write that ends before this is reported, even one that
    // began before the first look at the version and so left the times as they were.
    if (Broken || VersionOf(Info) != FBefore || WatchFired())
        return TSourceStatus::Changed;
    return TSourceStatus::Ok;
}

} // namespace orvanta
