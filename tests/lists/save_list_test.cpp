// Saving a checksum file whole or not at all: the target as it was when not replacing,
// no temporary left behind after any failure, a full disk reported.

#include "lists/SaveList.h"

#include "../TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta::lists {
namespace {

namespace fs = std::filesystem;
using TStatus = TSaveResult::TStatus;

std::string ReadWhole(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

std::vector<std::string> Listing(const std::string& Dir)
{
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Dir))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// A small tmpfs of its own, unmounted at the end; empty Path when this process may not
// mount one (not root, or in a container that forbids it).
class TSmallMount {
public:
    TSmallMount(const TTempDir& Dir, const char* Options, unsigned long Flags = 0)
        : FPath(Dir.Path("mount"))
    {
        fs::create_directory(FPath);
        if (::mount("tmpfs", FPath.c_str(), "tmpfs", Flags, Options) != 0)
            FPath.clear();
    }
    ~TSmallMount()
    {
        if (!FPath.empty())
            ::umount(FPath.c_str());
    }
    TSmallMount(const TSmallMount&) = delete;
    TSmallMount& operator=(const TSmallMount&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

TEST(SaveAtomically, WritesANewFileWithTheUmasksMode)
{
    const TTempDir Dir;
    const mode_t Old = ::umask(027);
    const TSaveResult Saved = SaveAtomically(Dir.Path("dl.iso.sha256"), "abc  dl.iso\n", false);
    ::umask(Old);
    ASSERT_TRUE(Saved.Saved()) << Saved.Reason();
    EXPECT_EQ(ReadWhole(Dir.Path("dl.iso.sha256")), "abc  dl.iso\n");
    struct stat Info {};
    ASSERT_EQ(::stat(Dir.Path("dl.iso.sha256").c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0640u);
    EXPECT_EQ(Listing(Dir.Path("")), std::vector<std::string>{"dl.iso.sha256"});
}

// Whatever holds the name (a file, a folder, a link to nowhere), it stays as it was
// unless replacing was asked for, and no temporary stays beside it either way.
TEST(SaveAtomically, NeverOverAnExistingNameUnlessAskedAndThenWhole)
{
    struct TCase {
        const char* What;
        void (*Make)(const TTempDir&);
    };
    const TCase Cases[] = {
        {"file", [](const TTempDir& Dir) { Dir.Write("list", "old contents\n"); }},
        {"dangling link", [](const TTempDir& Dir) { fs::create_symlink(Dir.Path("nowhere"), Dir.Path("list")); }},
        {"folder", [](const TTempDir& Dir) { fs::create_directory(Dir.Path("list")); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TTempDir Dir;
        Case.Make(Dir);
        const fs::file_status Before = fs::symlink_status(Dir.Path("list"));
        const TSaveResult Kept = SaveAtomically(Dir.Path("list"), "new\n", false);
        EXPECT_EQ(Kept.Status, TStatus::Exists);
        EXPECT_EQ(fs::symlink_status(Dir.Path("list")).type(), Before.type());
        if (fs::is_regular_file(Before)) {
            EXPECT_EQ(ReadWhole(Dir.Path("list")), "old contents\n");
        }
        EXPECT_EQ(Listing(Dir.Path("")), std::vector<std::string>{"list"});

        const TSaveResult Replaced = SaveAtomically(Dir.Path("list"), "new\n", true);
        if (fs::is_directory(Before)) {
            EXPECT_EQ(Replaced.Status, TStatus::Failed); // a folder is never replaced by a file
            EXPECT_TRUE(fs::is_directory(Dir.Path("list")));
        } else {
            ASSERT_TRUE(Replaced.Saved()) << Replaced.Reason();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dir.Path("list"))));
            EXPECT_EQ(ReadWhole(Dir.Path("list")), "new\n");
        }
        EXPECT_EQ(Listing(Dir.Path("")), std::vector<std::string>{"list"});
    }
}

TEST(SaveAtomically, AFolderThatIsNotThereFails)
{
    const TTempDir Dir;
    const TSaveResult Saved = SaveAtomically(Dir.Path("gone/list"), "x\n", false);
    EXPECT_EQ(Saved.Status, TStatus::Failed);
    EXPECT_EQ(Saved.Error, ENOENT);
}

// A read-only file system refuses the temporary itself: the caller is told it may not
// write there, so it can offer another place. (Permission bits do not stop root, which
// runs these tests; a read-only mount does.)
TEST(SaveAtomically, AFolderThatCannotBeWrittenIsToldApart)
{
    const TTempDir Dir;
    const TSmallMount Mount(Dir, "size=64k", MS_RDONLY);
    if (Mount.Path().empty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const TSaveResult Saved = SaveAtomically(Mount.Path() + "/list", "x\n", false);
    EXPECT_EQ(Saved.Status, TStatus::CannotCreate);
    EXPECT_EQ(Saved.Error, EROFS);
}

// The disk fills while the list is written: the error is reported, and neither the list
// nor a temporary is left. On a 64 KiB tmpfs when one can be mounted, else under a file
// size limit, in a child process so the limit stays there.
TEST(SaveAtomically, AFullDiskLeavesNothingBehind)
{
    const TTempDir Dir;
    const std::string Big(1 << 20, 'x');
    const TSmallMount Mount(Dir, "size=64k");
    if (!Mount.Path().empty()) {
        for (const bool Replace : {false, true}) {
            const TSaveResult Saved = SaveAtomically(Mount.Path() + "/list", Big, Replace);
            EXPECT_EQ(Saved.Status, TStatus::Failed);
            EXPECT_EQ(Saved.Error, ENOSPC);
            EXPECT_TRUE(Listing(Mount.Path()).empty());
        }
        return;
    }
    const pid_t Child = ::fork();
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit Limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        const TSaveResult Saved = SaveAtomically(Dir.Path("list"), Big, false);
        ::_exit(Saved.Status == TStatus::Failed && Saved.Error == EFBIG ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_TRUE(Listing(Dir.Path("")).empty());
}

TEST(ChecksumSuffix, CoreutilsNamesWhereTheyExistTheRegistrysOtherwise)
{
    const std::pair<std::string_view, std::string_view> Cases[] = {
        {"md5", ".md5"}, {"sha1", ".sha1"}, {"sha256", ".sha256"}, {"sha384", ".sha384"}, {"sha512", ".sha512"},
        {"blake2b", ".b2"}, {"md4", ".md4"}, {"ripemd160", ".ripemd160"}, {"tiger", ".tiger"},
        {"sha3-256", ".sha3-256"}, {"blake2s256", ".blake2s256"},
    };
    for (const auto& [Name, Suffix] : Cases)
        EXPECT_EQ(ChecksumSuffix(EngineNamed(Name)), Suffix) << Name;
}

} // namespace
} // namespace orvanta::lists
