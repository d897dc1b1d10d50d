#pragma once

// Scratch files for tests, and a second process that holds a lock on a file.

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

// A child process that takes an exclusive lock on the file and keeps it until this
// object is destroyed.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& FileName)
    {
        int Ready[2];
        if (::pipe(Ready) != 0)
            throw std::runtime_error("pipe failed");
        FChild = ::fork();
        if (FChild == 0) {
            ::close(Ready[0]);
            const int Fd = ::open(FileName.c_str(), O_RDONLY);
            const char Ok = (Fd >= 0 && ::flock(Fd, LOCK_EX) == 0) ? 1 : 0;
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
            throw std::runtime_error("could not make a process hold the lock");
    }
    ~TLockHolder()
    {
        if (FChild > 0) {
            ::kill(FChild, SIGKILL);
            ::waitpid(FChild, nullptr, 0);
        }
    }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    pid_t FChild = -1;
};

} // namespace orvanta
