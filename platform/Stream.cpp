#include "Stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

[[noreturn]] void RaiseOpenError(const std::string& FileName, const std::string& Reason)
{
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + Reason);
}

} // namespace

TFileStream::TFileStream(const std::string& FileName)
{
    // O_NONBLOCK keeps open() from waiting for a writer when the name is a FIFO; the
    // type check right after turns such a name away.
    FHandle = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        RaiseOpenError(FileName, std::strerror(errno));

    struct stat Info {};
    const char* Problem = nullptr;
    int Error = 0;
    if (::fstat(FHandle, &Info) != 0) {
        Error = errno;
    } else if (S_ISDIR(Info.st_mode)) {
        Error = EISDIR;
    } else if (!S_ISREG(Info.st_mode)) {
        Problem = "Not a regular file";
    } else if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            Problem = "The file is in use by another process";
        else
            Error = errno;
    }
    if (Problem != nullptr || Error != 0) {
        ::close(FHandle);
        FHandle = -1;
        RaiseOpenError(FileName, Problem != nullptr ? Problem : std::strerror(Error));
    }

    // Back to blocking reads; tell the kernel we read front to back.
    const int Flags = ::fcntl(FHandle, F_GETFL);
    if (Flags >= 0)
        ::fcntl(FHandle, F_SETFL, Flags & ~O_NONBLOCK);
    ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle); // also drops the lock
}

std::uint32_t TFileStream::Read(void* Buffer, std::uint32_t Count)
{
    auto* Out = static_cast<unsigned char*>(Buffer);
    std::uint32_t Done = 0;
    // A regular file may still return short counts (signals, network file systems), so
    // keep reading until the count is met, the file ends, or it fails.
    while (Done < Count) {
        const ssize_t Got = ::read(FHandle, Out + Done, Count - Done);
        if (Got > 0) {
            Done += static_cast<std::uint32_t>(Got);
        } else if (Got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return Done;
}

std::int64_t TFileStream::Size()
{
    struct stat Info {};
    if (::fstat(FHandle, &Info) != 0)
        return 0;
    return static_cast<std::int64_t>(Info.st_size);
}

} // namespace orvanta
