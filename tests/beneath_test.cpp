// Names of a checksum list opened only beneath the list's folder: the kernel's way and
// the walk must give the same object or the same errno for every name, a name that
// leaves the folder must say EXDEV however it leaves it, and a directory swapped for a
// link to the outside while names are opened through it must never yield the outside
// file. Then the same through TFileSource and the multi-file engine's threads.

#include "platform/Beneath.h"
#include "platform/FileSource.h"

#include "engine/Registry.h"
#include "multifile/Workers.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

// How TFileSource opens: never waiting on a FIFO.
constexpr int kRead = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

struct TWay {
    const char* Name;
    TBeneathWay Way;
};

// The walk always; the kernel's resolving where this kernel has it.
std::vector<TWay> WaysHere(int Directory, bool WithBest)
{
    std::vector<TWay> Ways{{"walk", TBeneathWay::Walk}};
    const int Probe = OpenBeneath(Directory, ".", O_PATH | O_CLOEXEC, TBeneathWay::Kernel);
    if (Probe >= 0) {
        ::close(Probe);
        Ways.push_back({"kernel", TBeneathWay::Kernel});
    } else {
        std::printf("openat2 refused here (%s): the walk alone is tested\n", std::strerror(errno));
    }
    if (WithBest)
        Ways.push_back({"best", TBeneathWay::Best});
    return Ways;
}

// OpenBeneath, but for the kernel's way asked again while it answers EAGAIN: a lookup
// through ".." fails so whenever anything on the system was renamed meanwhile (another
// test's rename loop, run beside this one), which says nothing of the name itself.
int OpenOrRetry(int Directory, const std::string& Name, int Flags, TBeneathWay Way)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const int Fd = OpenBeneath(Directory, Name, Flags, Way);
        if (Fd >= 0 || errno != EAGAIN || Way != TBeneathWay::Kernel || std::chrono::steady_clock::now() > Deadline)
            return Fd;
        std::this_thread::yield();
    }
}

std::pair<dev_t, ino_t> IdentityOf(int Fd)
{
    struct stat Info {};
    EXPECT_EQ(::fstat(Fd, &Info), 0);
    return {Info.st_dev, Info.st_ino};
}

std::pair<dev_t, ino_t> IdentityOf(const std::string& Path)
{
    struct stat Info {};
    EXPECT_EQ(::lstat(Path.c_str(), &Info), 0) << Path;
    return {Info.st_dev, Info.st_ino};
}

// A scratch folder "list" and, beside it, what must stay out of its names' reach.
class Beneath : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(FDir.Path("list/sub/deep"));
        FDir.Write("outside", "outside");
        FDir.Write("list/f", "abc");
        FDir.Write("list/sub/g", "g");
        FDir.Write("list/-", "abc");
        ASSERT_EQ(::mkfifo(FDir.Path("list/fifo").c_str(), 0600), 0);
        const std::pair<const char*, std::string> Links[] = {
            {"list/link-f", "f"},
            {"list/sub-link", "sub"},
            {"list/deep-link", "sub/deep"},
            {"list/sub/up", ".."},
            {"list/sub/link-up-f", "../f"},
            {"list/up", ".."},
            {"list/abs-out", FDir.Path("outside")},
            {"list/abs-in", FDir.Path("list/f")},
            {"list/abs-dir", FDir.Path("list/sub")},
            {"list/chain1", "chain2"},
            {"list/chain2", "sub/chain3"},
            {"list/sub/chain3", "../link-f"},
            {"list/loop1", "loop2"},
            {"list/loop2", "loop1"},
            {"list/dangling", "missing"},
            {"list/empty-dir-slash", "sub/"},
            {"list/file-slash", "f/"},
        };
        for (const auto& [Name, Target] : Links)
            ASSERT_EQ(::symlink(Target.c_str(), FDir.Path(Name).c_str()), 0) << Name;
        FList = ::open(FDir.Path("list").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(FList, 0);
    }
    void TearDown() override
    {
        if (FList >= 0)
            ::close(FList);
    }

    TTempDir FDir;
    int FList = -1;
};

struct TCase {
    const char* Name;  // "<list>" stands for the folder's absolute name
    int Flags;
    const char* Opens; // beneath the folder, what the name must open; nullptr: fails
    int Error;         // errno when it fails
};

TEST_F(Beneath, BothWaysOpenTheSameObjectOrFailTheSameWay)
{
    constexpr TCase kCases[] = {
        // Names that stay inside.
        {"f", kRead, "f", 0},
        {"sub/g", kRead, "sub/g", 0},
        {"sub/../f", kRead, "f", 0},
        {"./f", kRead, "f", 0},
        {"sub//./g", kRead, "sub/g", 0},
        {"sub/", kRead, "sub", 0},
        {"sub/..", kRead, ".", 0},
        {"-", kRead, "-", 0},
        {"fifo", kRead, "fifo", 0}, // opened without waiting for a writer
        // Links that stay inside, ".." after a link going up from where it leads.
        {"link-f", kRead, "f", 0},
        {"sub-link/g", kRead, "sub/g", 0},
        {"sub-link/../f", kRead, "f", 0},
        {"deep-link/../g", kRead, "sub/g", 0},
        {"sub/up/f", kRead, "f", 0},
        {"sub/link-up-f", kRead, "f", 0},
        {"chain1", kRead, "f", 0},
        {"empty-dir-slash", kRead, "sub", 0},
        {"link-f", O_PATH | O_CLOEXEC, "f", 0},
        {"link-f", O_PATH | O_NOFOLLOW | O_CLOEXEC, "link-f", 0},
        // Names that leave the folder.
        {"<list>/f", kRead, nullptr, EXDEV},
        {"/", kRead, nullptr, EXDEV},
        {"..", kRead, nullptr, EXDEV},
        {"../outside", kRead, nullptr, EXDEV},
        {"sub/../../outside", kRead, nullptr, EXDEV},
        {"up", kRead, nullptr, EXDEV},
        {"up/outside", kRead, nullptr, EXDEV},
        {"sub/up/../outside", kRead, nullptr, EXDEV},
        {"abs-out", kRead, nullptr, EXDEV},
        {"abs-in", kRead, nullptr, EXDEV}, // absolute, though it points inside
        {"abs-dir/g", kRead, nullptr, EXDEV},
        // Other failures, as open(2) gives them.
        {"loop1", kRead, nullptr, ELOOP},
        {"link-f", kRead | O_NOFOLLOW, nullptr, ELOOP},
        {"missing", kRead, nullptr, ENOENT},
        {"dangling", kRead, nullptr, ENOENT},
        {"missing/../f", kRead, nullptr, ENOENT},
        {"", kRead, nullptr, ENOENT},
        {"f/x", kRead, nullptr, ENOTDIR},
        {"f/", kRead, nullptr, ENOTDIR},
        {"f/..", kRead, nullptr, ENOTDIR},
        {"file-slash", kRead, nullptr, ENOTDIR},
        {"f", kRead | O_CREAT, nullptr, EINVAL},
    };
    const std::string List = FDir.Path("list");
    for (const TWay& Way : WaysHere(FList, true)) {
        for (const TCase& Case : kCases) {
            std::string Name = Case.Name;
            if (Name.starts_with("<list>"))
                Name = List + Name.substr(6);
            SCOPED_TRACE(std::string(Way.Name) + ": \"" + Name + "\"");
            errno = 0;
            const int Fd = OpenOrRetry(FList, Name, Case.Flags, Way.Way);
            const int Error = errno;
            if (Case.Opens != nullptr) {
                ASSERT_GE(Fd, 0) << std::strerror(Error);
                EXPECT_EQ(IdentityOf(Fd), IdentityOf(List + "/" + Case.Opens));
                ::close(Fd);
            } else {
                EXPECT_EQ(Fd, -1);
                EXPECT_EQ(Error, Case.Error) << std::strerror(Error);
                EXPECT_EQ(LeavesFolder(Error), Case.Error == EXDEV);
                if (Fd >= 0)
                    ::close(Fd);
            }
        }
    }
}

TEST_F(Beneath, FollowsFortyLinksAndRefusesTheFortyFirst)
{
    // link0 -> link1 -> ... -> linkN -> f: N + 1 links on the way.
    const auto Chain = [&](int Count) {
        std::filesystem::create_directory(FDir.Path("list/" + std::to_string(Count)));
        const std::string Base = "list/" + std::to_string(Count) + "/link";
        for (int I = 0; I < Count; ++I) {
            const std::string Target = I + 1 < Count ? "link" + std::to_string(I + 1) : "../f";
            EXPECT_EQ(::symlink(Target.c_str(), FDir.Path(Base + std::to_string(I)).c_str()), 0);
        }
        return std::to_string(Count) + "/link0";
    };
    const std::string Forty = Chain(kBeneathMaxLinks);
    const std::string FortyOne = Chain(kBeneathMaxLinks + 1);
    for (const TWay& Way : WaysHere(FList, false)) {
        SCOPED_TRACE(Way.Name);
        const int Fd = OpenOrRetry(FList, Forty, kRead, Way.Way);
        EXPECT_GE(Fd, 0) << std::strerror(errno);
        if (Fd >= 0)
            ::close(Fd);
        EXPECT_EQ(OpenOrRetry(FList, FortyOne, kRead, Way.Way), -1);
        EXPECT_EQ(errno, ELOOP);
    }
}

// A child process swaps a directory of the folder with a link to the outside, over and
// over, with rename(2), while this process opens a file through that directory's name:
// every open that succeeds must have opened the inside file, whichever way resolved it.
TEST_F(Beneath, ADirectorySwappedForALinkOutsideNeverOpensTheOutsideFile)
{
    namespace fs = std::filesystem;
    fs::create_directories(FDir.Path("list/that/name"));
    fs::create_directories(FDir.Path("away/name"));
    FDir.Write("list/that/name/file", "inside");
    FDir.Write("away/name/file", "outside");
    // Both a relative link that climbs out and an absolute one, taking turns.
    ASSERT_EQ(::symlink("../away", FDir.Path("list/climbs").c_str()), 0);
    ASSERT_EQ(::symlink(FDir.Path("away").c_str(), FDir.Path("list/absolute").c_str()), 0);
    const auto Inside = IdentityOf(FDir.Path("list/that/name/file"));
    ASSERT_NE(Inside, IdentityOf(FDir.Path("away/name/file")));

    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::close(Ready[0]);
        const std::string That = FDir.Path("list/that");
        const std::string Held = FDir.Path("list/that.held");
        const std::string LinkNames[] = {FDir.Path("list/climbs"), FDir.Path("list/absolute")};
        // The directory out of the way, the link in its place, then both back.
        for (unsigned long Round = 0;; ++Round) {
            const std::string& Link = LinkNames[Round % 2];
            if (::rename(That.c_str(), Held.c_str()) != 0 || ::rename(Link.c_str(), That.c_str()) != 0
                || ::rename(That.c_str(), Link.c_str()) != 0 || ::rename(Held.c_str(), That.c_str()) != 0)
                ::_exit(1);
            if (Round == 0 && (::write(Ready[1], "r", 1) != 1 || ::close(Ready[1]) != 0))
                ::_exit(1);
        }
    }
    ::close(Ready[1]);
    char Got = 0;
    ASSERT_EQ(::read(Ready[0], &Got, 1), 1);
    ::close(Ready[0]);

    constexpr int kRounds = 20;
    constexpr int kOpensPerRound = 2000;
    const char* const kNames[] = {"that/name/file", "that/name/../name/file"};
    struct TCount {
        long Inside = 0, Outside = 0, Escapes = 0, Missing = 0, Retry = 0, Other = 0;
    };
    std::map<std::string, TCount> Counts;
    const std::vector<TWay> Ways = WaysHere(FList, true);
    for (int Round = 0; Round < kRounds; ++Round) {
        for (int I = 0; I < kOpensPerRound; ++I) {
            for (const TWay& Way : Ways) {
                TCount& Count = Counts[Way.Name];
                const int Fd = OpenBeneath(FList, kNames[I % 2], kRead, Way.Way);
                if (Fd >= 0) {
                    struct stat Info {};
                    const bool Same = ::fstat(Fd, &Info) == 0 && std::pair(Info.st_dev, Info.st_ino) == Inside;
                    ++(Same ? Count.Inside : Count.Outside);
                    ::close(Fd);
                } else if (errno == EXDEV) {
                    ++Count.Escapes;
                } else if (errno == ENOENT) {
                    ++Count.Missing; // between two renames
                } else if (errno == EAGAIN && Way.Way == TBeneathWay::Kernel) {
                    ++Count.Retry; // openat2 unsure of a ".." during a rename: its own word
                } else {
                    ++Count.Other;
                }
            }
        }
    }
    ::kill(Child, SIGKILL);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFSIGNALED(Status)) << "the renaming child failed";

    for (const auto& [Way, Count] : Counts) {
        SCOPED_TRACE(Way);
        std::printf("%s: %ld inside, %ld left the folder, %ld missing, %ld EAGAIN\n", Way.c_str(), Count.Inside,
            Count.Escapes, Count.Missing, Count.Retry);
        EXPECT_EQ(Count.Outside, 0);
        EXPECT_EQ(Count.Other, 0);
        // The race was run: both states were met in 40,000 opens.
        EXPECT_GT(Count.Inside, 0);
        EXPECT_GT(Count.Escapes + Count.Missing, 0);
    }
}

TEST_F(Beneath, FileSourceOpensBeneathTheFolderAsItOpensAnyName)
{
    const TSourceOptions Options{.Beneath = FList};
    TFileSource Source;
    ASSERT_EQ(Source.Open("sub-link/../f", Options), TSourceStatus::Ok) << std::strerror(Source.Error());
    char Buffer[8] = {};
    EXPECT_EQ(Source.ReadFull(Buffer, sizeof Buffer), 3u);
    EXPECT_EQ(std::string(Buffer), "abc");
    EXPECT_EQ(Source.Finish(), TSourceStatus::Ok);

    const std::string List = FDir.Path("list");
    for (const std::string& Name : {List + "/f", std::string("../outside"), std::string("up/outside"),
             std::string("abs-in"), std::string("sub/../../list/f")}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(Source.Open(Name, Options), TSourceStatus::OpenFailed);
        EXPECT_EQ(Source.Error(), EXDEV);
        EXPECT_TRUE(LeavesFolder(Source.Error()));
    }
    EXPECT_EQ(Source.Open("missing", Options), TSourceStatus::OpenFailed);
    EXPECT_EQ(Source.Error(), ENOENT);
    EXPECT_FALSE(LeavesFolder(Source.Error()));

    // The other options keep their meaning: a FIFO refused without waiting for a writer,
    // a last part that is a link refused, a link on the way followed.
    EXPECT_EQ(Source.Open("fifo", {.RegularOnly = true, .Beneath = FList}), TSourceStatus::NotRegular);
    EXPECT_EQ(Source.Open("link-f", {.NoFollow = true, .Beneath = FList}), TSourceStatus::NotRegular);
    EXPECT_EQ(Source.Open("sub-link/g", {.NoFollow = true, .Beneath = FList}), TSourceStatus::Ok);
    EXPECT_EQ(Source.Finish(), TSourceStatus::Ok);
}

// Another process holds a write lease on the file: an open that may not wait is refused,
// and the source opens again, waiting for the holder to give the lease up, as it does for
// any name.
TEST_F(Beneath, FileSourceWaitsForALeaseHolderBeneathTheFolder)
{
    const std::string File = FDir.Path("list/f");
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::close(Ready[0]);
        sigset_t Break;
        ::sigemptyset(&Break);
        ::sigaddset(&Break, SIGIO);
        ::sigprocmask(SIG_BLOCK, &Break, nullptr);
        const int Fd = ::open(File.c_str(), O_RDONLY);
        const char Held = Fd >= 0 && ::fcntl(Fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        if (::write(Ready[1], &Held, 1) != 1 || Held != 'y')
            ::_exit(1);
        int Signal = 0;
        ::sigwait(&Break, &Signal);
        ::fcntl(Fd, F_SETLEASE, F_UNLCK);
        ::pause();
        ::_exit(0);
    }
    ::close(Ready[1]);
    char Held = 'n';
    const bool Got = ::read(Ready[0], &Held, 1) == 1;
    ::close(Ready[0]);
    if (!Got || Held != 'y') {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        GTEST_SKIP() << "no write lease on a file here";
    }
    TFileSource Source;
    const TSourceStatus Opened = Source.Open("f", {.Beneath = FList});
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    ASSERT_EQ(Opened, TSourceStatus::Ok) << std::strerror(Source.Error());
    char Buffer[8] = {};
    EXPECT_EQ(Source.ReadFull(Buffer, sizeof Buffer), 3u);
    EXPECT_EQ(Source.Finish(), TSourceStatus::Ok);
}

class TNoProgress final : public multifile::TReadProgress {
public:
    void Begin(const std::string&, std::int64_t) override {}
    void Advance(std::uint64_t) override {}
    void Clear() override {}
};

// The multi-file engine's threads open each item's name beneath the folder given: names
// inside give their digests, names that leave it none and nothing read.
TEST_F(Beneath, OrderedRunItemsOpenBeneathTheFolder)
{
    constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct TItem {
        const char* Name;
        const char* Hex; // nullptr: leaves the folder
    };
    // "-" is a file of the folder here, not standard input.
    constexpr TItem kItems[] = {{"f", kAbc}, {"../outside", nullptr}, {"sub/link-up-f", kAbc}, {"abs-out", nullptr},
        {"-", kAbc}, {"up/outside", nullptr}, {"chain1", kAbc}, {"sub/up/../outside", nullptr}};
    const std::vector<const THashEngineClass*> Classes{&EngineNamed("sha256").Class()};
    for (const unsigned Jobs : {1u, 0u}) {
        SCOPED_TRACE(Jobs == 0 ? "every processor" : "one thread");
        TNoProgress Progress;
        multifile::TOrderedRun Run(Jobs, Progress);
        std::vector<multifile::TOutcome> Outcomes;
        for (int Round = 0; Round < 4; ++Round)
            for (const TItem& Item : kItems)
                Run.Add(Item.Name, Classes, [&Outcomes](const multifile::TOutcome& Outcome) { Outcomes.push_back(Outcome); },
                    {.RegularOnly = true, .Beneath = FList});
        Run.Drain();
        ASSERT_EQ(Outcomes.size(), 4 * std::size(kItems));
        for (std::size_t I = 0; I < Outcomes.size(); ++I) {
            const TItem& Item = kItems[I % std::size(kItems)];
            const multifile::TOutcome& Outcome = Outcomes[I];
            SCOPED_TRACE(Item.Name);
            if (Item.Hex != nullptr) {
                EXPECT_EQ(Outcome.Read.Status, TSourceStatus::Ok) << Outcome.Read.Reason();
                ASSERT_EQ(Outcome.Hex.size(), 1u);
                EXPECT_EQ(Outcome.Hex[0], Item.Hex);
            } else {
                EXPECT_EQ(Outcome.Read.Status, TSourceStatus::OpenFailed);
                EXPECT_EQ(Outcome.Read.Error, EXDEV);
                EXPECT_EQ(Outcome.Read.Bytes, 0u);
                EXPECT_TRUE(Outcome.Hex.empty());
            }
        }
    }
}

} // namespace
} // namespace orvanta
