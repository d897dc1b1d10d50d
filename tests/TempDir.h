#pragma once

// Scratch files for tests, and a second process that holds a lock on a file or has it
// open for writing.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {

class TTempDir {
public:
    TTempDir()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "orvanta-test-XXXXXX").string();
        if (::mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FRoot = Pattern;
    }
    ~TTempDir()
    {
        std::error_code Ignored;
        std::filesystem::permissions(FRoot, std::filesystem::perms::owner_all, Ignored);
        std::filesystem::remove_all(FRoot, Ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string Path(const std::string& Name) const { return Name.empty() ? FRoot.string() : (FRoot / Name).string(); }

    std::string Write(const std::string& Name, const std::string& Content) const
    {
        const std::string P = Path(Name);
        std::ofstream(P, std::ios::binary) << Content;
        return P;
    }

    // A file of Size zero bytes that takes no disk space.
    std::string Sparse(const std::string& Name, std::int64_t Size) const
    {
        const std::string P = Write(Name, "");
        std::filesystem::resize_file(P, static_cast<std::uintmax_t>(Size));
        return P;
    }

private:
    std::filesystem::path FRoot;
};

// A child process that opens the file (and, for a lock holder, takes an exclusive lock on
// it) and keeps it so until this object is destroyed.
class TFileHolder {
public:
    enum class THold { Lock, OpenForWriting };

    TFileHolder(const std::string& FileName, THold How)
    {
        int Ready[2];
        if (::pipe(Ready) != 0)
            throw std::runtime_error("pipe failed");
        FChild = ::fork();
        if (FChild == 0) {
            ::close(Ready[0]);
            const bool Lock = How == THold::Lock;
            const int Fd = ::open(FileName.c_str(), Lock ? O_RDONLY : O_WRONLY);
            const char Ok = (Fd >= 0 && (!Lock || ::flock(Fd, LOCK_EX) == 0)) ? 1 : 0;
            if (::write(Ready[1], &Ok, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(Ready[1]);
        char Ok = 0;
        const bool Got = ::read(Ready[0], &Ok, 1) == 1;
        ::close(Ready[0]);
        if (FChild < 0 || !Got || Ok != 1)
            throw std::runtime_error("could not make a process hold the file");
    }
    ~TFileHolder()
    {
        if (FChild > 0) {
            ::kill(FChild, SIGKILL);
            ::waitpid(FChild, nullptr, 0);
        }
    }
    TFileHolder(const TFileHolder&) = delete;
    TFileHolder& operator=(const TFileHolder&) = delete;

private:
    pid_t FChild = -1;
};

// Whether a read lease on the file is granted here (to its owner, or to root on any
// file, where the file system keeps leases at all).
inline bool ReadLeaseGranted(const std::string& FileName)
{
    const int Fd = ::open(FileName.c_str(), O_RDONLY);
    const bool Granted = Fd >= 0 && ::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0;
    if (Fd >= 0) {
        ::fcntl(Fd, F_SETLEASE, F_UNLCK);
        ::close(Fd);
    }
    return Granted;
}

class TLockHolder : public TFileHolder {
public:
    explicit TLockHolder(const std::string& FileName) : TFileHolder(FileName, THold::Lock) {}
};

} // namespace orvanta
