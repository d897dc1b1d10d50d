#include "Beneath.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace {

int Fail(int Error)
{
    errno = Error;
    return -1;
}

// Set once openat2 was refused by the system itself (ENOSYS: a kernel before 5.6; E2BIG:
// a seccomp filter that cannot read its argument), never cleared: the walk is used from
// then on. A thread that still reads false only pays one more refused call, so relaxed
// loads and stores are enough; nothing else is published with the flag.
std::atomic<bool> gKernelRefuses{false};

int ByKernel(int Directory, const char* Name, int Flags)
{
    open_how How{};
    // openat, unlike openat2, adds O_LARGEFILE itself where off_t needs it.
    How.flags = static_cast<std::uint64_t>(static_cast<unsigned>(Flags | O_LARGEFILE));
    How.resolve = RESOLVE_BENEATH;
    return static_cast<int>(::syscall(SYS_openat2, Directory, Name, &How, sizeof How));
}

// The directories the walk stands in, from the caller's (never closed here) to the
// current one; ".." goes back one, and never above the first.
class TDirectoryStack {
public:
    explicit TDirectoryStack(int Start) : FStart(Start) {}
    ~TDirectoryStack()
    {
        const int Saved = errno;
        for (const int Fd : FOwned)
            ::close(Fd);
        errno = Saved;
    }
    TDirectoryStack(const TDirectoryStack&) = delete;
    TDirectoryStack& operator=(const TDirectoryStack&) = delete;

    int Top() const { return FOwned.empty() ? FStart : FOwned.back(); }
    void Push(int Fd) { FOwned.push_back(Fd); }
    // False at the start: a ".." there leaves it.
    bool Pop()
    {
        if (FOwned.empty())
            return false;
        ::close(FOwned.back());
        FOwned.pop_back();
        return true;
    }

private:
    const int FStart;
    std::vector<int> FOwned;
};

// Puts the parts of Path on Pending so that its first part comes off first. A trailing
// slash asks for a directory, as a "." after the last part does.
void PushParts(std::vector<std::string>& Pending, std::string_view Path)
{
    std::vector<std::string_view> Parts;
    std::size_t At = 0;
    while (At < Path.size()) {
        const std::size_t End = std::min(Path.find('/', At), Path.size());
        if (End > At)
            Parts.push_back(Path.substr(At, End - At));
        At = End + 1;
    }
    if (!Path.empty() && Path.back() == '/')
        Parts.push_back(".");
    for (auto Part = Parts.rbegin(); Part != Parts.rend(); ++Part)
        Pending.emplace_back(*Part);
}

// The target of the link Fd (opened with O_PATH | O_NOFOLLOW) itself.
bool ReadLink(int Fd, std::string& Target)
{
    Target.resize(PATH_MAX);
    const ssize_t Length = ::readlinkat(Fd, "", Target.data(), Target.size());
    if (Length < 0)
        return false;
    if (static_cast<std::size_t>(Length) >= Target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    Target.resize(static_cast<std::size_t>(Length));
    return true;
}

// A part that did not open as the walk wanted, looked at once more as itself: its kind
// and a link's target are read from one descriptor, so they belong to one object even
// while the name is renamed back and forth.
struct TLook {
    enum TKind { Failed, Directory, Link, Other } Kind = Failed;
    int Fd = -1; // a Directory's, to stand in
};

TLook Look(int Directory, const std::string& Part, std::string& Target)
{
    const int Fd = ::openat(Directory, Part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return {};
    struct stat Info {};
    TLook Result;
    if (::fstat(Fd, &Info) != 0)
        Result.Kind = TLook::Failed;
    else if (S_ISDIR(Info.st_mode))
        return {TLook::Directory, Fd};
    else if (S_ISLNK(Info.st_mode))
        Result.Kind = ReadLink(Fd, Target) ? TLook::Link : TLook::Failed;
    else
        Result.Kind = TLook::Other;
    const int Saved = errno;
    ::close(Fd);
    errno = Saved;
    return Result;
}

// The last part, opened as itself: a link fails with ELOOP, to be followed by the walk
// unless the caller asked for O_NOFOLLOW. O_PATH opens a link as itself without failing,
// so there the descriptor tells.
int OpenLast(int Directory, const std::string& Part, int Flags)
{
    const int Fd = ::openat(Directory, Part.c_str(), Flags | O_NOFOLLOW);
    if (Fd < 0 || (Flags & O_PATH) == 0 || (Flags & O_NOFOLLOW) != 0)
        return Fd;
    struct stat Info {};
    if (::fstat(Fd, &Info) == 0 && !S_ISLNK(Info.st_mode))
        return Fd;
    ::close(Fd);
    return Fail(ELOOP);
}

// The walk: every step is an *at call relative to a directory descriptor already held,
// so what a name is can change under it (a rename, a link put in a directory's place),
// but the only ways up are ".." (a pop of the stack, refused at its bottom) and a link's
// target (read and put through the same rules), never the kernel's own "..".
int ByWalk(int Start, const char* Name, int Flags)
{
    const std::string_view Whole(Name);
    if (Whole.size() >= PATH_MAX)
        return Fail(ENAMETOOLONG);
    if (Whole.empty())
        return Fail(ENOENT);
    if (Whole.front() == '/')
        return Fail(EXDEV);
    TDirectoryStack Directories(Start);
    std::vector<std::string> Pending;
    PushParts(Pending, Whole);
    int Links = 0;
    std::string Target;
    while (!Pending.empty()) {
        const std::string Part = std::move(Pending.back());
        Pending.pop_back();
        const bool Last = Pending.empty();
        if (Part == ".." && !Directories.Pop())
            return Fail(EXDEV);
        if (Part == "." || Part == "..") {
            if (Last)
                return ::openat(Directories.Top(), ".", Flags);
            continue;
        }
        if (!Last) {
            const int Fd = ::openat(Directories.Top(), Part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (Fd >= 0) {
                Directories.Push(Fd);
                continue;
            }
            // A link (or anything else that is not a directory) says ENOTDIR here.
            if (errno != ENOTDIR && errno != ELOOP)
                return -1;
        } else {
            const int Fd = OpenLast(Directories.Top(), Part, Flags);
            if (Fd >= 0 || errno != ELOOP || (Flags & O_NOFOLLOW) != 0)
                return Fd;
        }
        const TLook Looked = Look(Directories.Top(), Part, Target);
        if (Looked.Kind == TLook::Failed)
            return -1;
        if (Looked.Kind == TLook::Directory && !Last) {
            Directories.Push(Looked.Fd);
            continue;
        }
        if (Looked.Kind == TLook::Other && !Last)
            return Fail(ENOTDIR);
        if (Looked.Kind != TLook::Link) {
            // A last part that was a link a moment ago and is something else now: looked
            // at again, counted as a link, so that a name switched back and forth cannot
            // keep the walk going for ever.
            if (Looked.Fd >= 0)
                ::close(Looked.Fd);
            if (++Links > kBeneathMaxLinks)
                return Fail(ELOOP);
            Pending.push_back(Part);
            continue;
        }
        if (++Links > kBeneathMaxLinks)
            return Fail(ELOOP);
        if (Target.empty())
            return Fail(ENOENT);
        // Where an absolute target points depends on where the folder is: refused even
        // when it happens to point inside, as the kernel refuses it.
        if (Target.front() == '/')
            return Fail(EXDEV);
        PushParts(Pending, Target);
    }
    // Not reached: the last part always returns, and a link's target has at least one.
    return Fail(ENOENT);
}

} // namespace

int OpenBeneath(int Directory, const std::string& Name, int Flags, TBeneathWay Way)
{
    // O_TMPFILE holds O_DIRECTORY's bit: only the whole of it means a new file.
    if ((Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE)
        return Fail(EINVAL);
    switch (Way) {
    case TBeneathWay::Kernel: return ByKernel(Directory, Name.c_str(), Flags);
    case TBeneathWay::Walk: return ByWalk(Directory, Name.c_str(), Flags);
    case TBeneathWay::Best: break;
    }
    if (!gKernelRefuses.load(std::memory_order_relaxed)) {
        const int Fd = ByKernel(Directory, Name.c_str(), Flags);
        if (Fd >= 0)
            return Fd;
        if (errno == ENOSYS || errno == E2BIG)
            gKernelRefuses.store(true, std::memory_order_relaxed);
        // EPERM: a filter's refusal, or the file's own (then the walk meets it too).
        // EAGAIN: the kernel could not be sure a ".." stayed inside while something was
        // renamed, or a lease holder refuses an open that may not wait; the walk, which
        // never asks the kernel for "..", answers both.
        else if (errno != EPERM && errno != EAGAIN)
            return -1;
    }
    return ByWalk(Directory, Name.c_str(), Flags);
}

} // namespace orvanta
