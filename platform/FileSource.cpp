#include "FileSource.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// The signal the kernel sends when someone opens a leased file for writing. SIGIO is
// what it falls back to anyway when a queued signal cannot be sent, so one handler for
// it covers every case; its default action would end the program.
constexpr int kLeaseSignal = SIGIO;

constexpr std::int64_t kSequentialHintFrom = std::int64_t{1} << 20;

// Gives a broken lease back at once: the opener waits until we do (or for the system's
// lease-break time, 45 s by default). Finish sees the lease gone and refuses the read.
// Signals that carry no descriptor (sent by kill, or the kernel's plain fallback) are
// ignored; the kernel then takes the lease back itself when its time runs out.
void LeaseBroken(int, siginfo_t* Info, void*)
{
    const int Saved = errno;
    if (Info != nullptr && Info->si_code == POLL_MSG)
        ::fcntl(Info->si_fd, F_SETLEASE, F_UNLCK);
    errno = Saved;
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
    const int Flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (Options.RegularOnly ? O_NONBLOCK : 0);
    FFd = ::open(Name.c_str(), Flags);
    if (FFd < 0)
        return Fail(TSourceStatus::OpenFailed, errno);
    FOwned = true;

    // The lease comes first and the one look at the version after it: from then on a
    // writer either breaks the lease or, where there is none, leaves its mark in the
    // version. Anything but a regular file is refused a lease, which costs nothing.
    if (!TakeLease())
        return Fail(TSourceStatus::OpenForWriting, EAGAIN);
    if (const TSourceStatus Status = Examine(); Status != TSourceStatus::Ok)
        return Status;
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

bool TFileSource::TakeLease()
{
    if (!LeaseSignalHandled() || ::fcntl(FFd, F_SETSIG, kLeaseSignal) != 0)
        return true;
    FLeased = ::fcntl(FFd, F_SETLEASE, F_RDLCK) == 0;
    // Refused with EAGAIN while anyone has the file open for writing; with EACCES,
    // EINVAL and the like where it is not ours or the file system keeps no leases
    // (network and FUSE ones): then the version comparison stands alone.
    return FLeased || errno != EAGAIN;
}

void TFileSource::ReleaseLease()
{
    if (FLeased)
        ::fcntl(FFd, F_SETLEASE, F_UNLCK);
    FLeased = false;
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
    if (Broken || VersionOf(Info) != FBefore)
        return TSourceStatus::Changed;
    return TSourceStatus::Ok;
}

} // namespace orvanta
