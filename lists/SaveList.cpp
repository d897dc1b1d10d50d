#include "SaveList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::lists {

namespace {

using TStatus = TSaveResult::TStatus;

// A descriptor closed however the save ends.
class TFd {
public:
    explicit TFd(int Fd = -1) noexcept : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return FFd; }
    void Reset(int Fd) noexcept
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
    }

private:
    int FFd;
};

TSaveResult Failure(int Error)
{
    return {TStatus::Failed, Error};
}

// What creating the temporary says of the folder: one the person may not write to is
// told apart, so that the caller can offer another place.
TSaveResult CreateFailure(int Error)
{
    const bool Refused = Error == EACCES || Error == EROFS || Error == EPERM;
    return {Refused ? TStatus::CannotCreate : TStatus::Failed, Error};
}

// The process's umask, read without changing it: umask(2) can only be asked by setting
// it, which would race with every other thread that makes a file meanwhile.
mode_t CurrentUmask()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(Line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

bool WriteAll(int Fd, std::string_view Bytes, int& Error)
{
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    if (::fsync(Fd) != 0) {
        Error = errno;
        return false;
    }
    return true;
}

// ".dl.iso.sha256.a1B2c3": a name beside the target that no other save picks by chance.
std::string TempName(const std::string& Base)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device Random;
    std::string Name(1, '.');
    Name.append(Base).append(1, '.');
    for (int I = 0; I < 8; ++I)
        Name += kLetters[Random() % (sizeof kLetters - 1)];
    return Name;
}

// Gives the open unnamed file Fd the name Name in DirFd, failing with EEXIST when the
// name is taken. Through /proc, which any user may do; AT_EMPTY_PATH needs a capability.
int LinkUnnamed(int Fd, int DirFd, const std::string& Name)
{
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    if (::linkat(AT_FDCWD, Self.c_str(), DirFd, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    return ::linkat(Fd, "", DirFd, Name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The unnamed file under a passing name, then renamed over Base.
int ReplaceWithUnnamed(int Fd, int DirFd, const std::string& Base)
{
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Temp = TempName(Base);
        const int Linked = LinkUnnamed(Fd, DirFd, Temp);
        if (Linked == EEXIST)
            continue;
        if (Linked != 0)
            return Linked;
        if (::renameat(DirFd, Temp.c_str(), DirFd, Base.c_str()) == 0)
            return 0;
        const int Error = errno;
        ::unlinkat(DirFd, Temp.c_str(), 0);
        return Error;
    }
    return EEXIST;
}

// A named temporary moved to Base; without Replace, never over an existing Base.
int MoveNamed(int DirFd, const std::string& Temp, const std::string& Base, bool Replace)
{
    if (Replace)
        return ::renameat(DirFd, Temp.c_str(), DirFd, Base.c_str()) == 0 ? 0 : errno;
    if (::renameat2(DirFd, Temp.c_str(), DirFd, Base.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name just as
    // atomically, and the temporary's name goes after it.
    if (::linkat(DirFd, Temp.c_str(), DirFd, Base.c_str(), 0) != 0)
        return errno;
    ::unlinkat(DirFd, Temp.c_str(), 0);
    return 0;
}

} // namespace

std::string TSaveResult::Reason() const
{
    return Status == TStatus::Exists ? std::string("the file already exists") : std::string(std::strerror(Error));
}

TSaveResult SaveAtomically(const std::string& Path, std::string_view Bytes, bool Replace)
{
    const std::size_t Slash = Path.rfind('/');
    const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
    const std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Base.empty() || Base == "." || Base == "..")
        return Failure(EISDIR);

    // The folder is held open, so every step below names the same one even if a name on
    // the way to it is moved meanwhile. O_PATH where it may not be read (write and search
    // only): then it cannot be flushed, which costs only durability of the name.
    TFd DirFd(::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool DirReadable = DirFd.Get() >= 0;
    if (!DirReadable) {
        if (errno != EACCES)
            return Failure(errno);
        DirFd.Reset(::open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (DirFd.Get() < 0)
            return CreateFailure(errno);
    }
    const mode_t Mode = 0666 & ~CurrentUmask();

    // Unnamed until it is whole: a crash or a full disk leaves nothing to clean up.
    TFd Unnamed(::openat(DirFd.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode));
    int Error = 0;
    if (Unnamed.Get() >= 0) {
        if (!WriteAll(Unnamed.Get(), Bytes, Error))
            return Failure(Error);
        Error = Replace ? ReplaceWithUnnamed(Unnamed.Get(), DirFd.Get(), Base) : LinkUnnamed(Unnamed.Get(), DirFd.Get(), Base);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return CreateFailure(errno);
    } else {
        // A file system without unnamed files: a named temporary, removed on failure.
        std::string Temp;
        TFd Named;
        for (int Attempt = 0; Attempt < 100 && Named.Get() < 0; ++Attempt) {
            Temp = TempName(Base);
            Named.Reset(::openat(DirFd.Get(), Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode));
            if (Named.Get() < 0 && errno != EEXIST)
                return CreateFailure(errno);
        }
        if (Named.Get() < 0)
            return Failure(EEXIST);
        if (!WriteAll(Named.Get(), Bytes, Error) || (Error = MoveNamed(DirFd.Get(), Temp, Base, Replace)) != 0) {
            ::unlinkat(DirFd.Get(), Temp.c_str(), 0);
            return Error == EEXIST && !Replace ? TSaveResult{TStatus::Exists, EEXIST} : Failure(Error);
        }
    }
    if (Error == EEXIST && !Replace)
        return {TStatus::Exists, EEXIST};
    if (Error != 0)
        return Failure(Error);
    // The new name on the disk too. The file is in place whatever this says, so a
    // failure here is not told as a failure to save.
    if (DirReadable)
        ::fsync(DirFd.Get());
    return {};
}

std::string ChecksumSuffix(const TEngineEntry& Engine)
{
    if (Engine.Name == "blake2b")
        return ".b2";
    std::string Suffix(1, '.');
    return Suffix.append(Engine.Name);
}

} // namespace orvanta::lists
