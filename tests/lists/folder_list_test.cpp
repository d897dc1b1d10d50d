// A folder's list: byte for byte the lines of the real orvanta-sum -r run in the list's
// folder, the places a list may and may not be saved, and cancelling a run under way.

#include "lists/FolderList.h"

#include "../TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace orvanta::lists {
namespace {

namespace fs = std::filesystem;
using TStatus = TFolderList::TStatus;

// What a shell command prints on standard output.
std::string Output(const std::string& Command)
{
    std::string Text;
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (Pipe == nullptr)
        return Text;
    char Buffer[4096];
    for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;)
        Text.append(Buffer, Got);
    ::pclose(Pipe);
    return Text;
}

std::string Quoted(const std::string& Path)
{
    return "'" + Path + "'"; // the temporary folders' names hold no quote
}

// Names that need escaping or quoting, nested folders, an empty one, a FIFO and a link
// to nowhere: everything orvanta-sum's walk treats specially.
void MakeTree(const TTempDir& Dir)
{
    fs::create_directories(Dir.Path("Photos/a/b"));
    fs::create_directories(Dir.Path("Photos/empty"));
    Dir.Write("Photos/with space.jpg", "one");
    Dir.Write("Photos/back\\slash", "two");
    Dir.Write("Photos/new\nline", "three");
    Dir.Write("Photos/a/b/deep.txt", std::string(300000, 'd')); // more than one read
    Dir.Write("Photos/a/z", "");
    Dir.Write("Photos/B", "upper case sorts first");
    ::mkfifo(Dir.Path("Photos/a/fifo").c_str(), 0600);
    fs::create_symlink(Dir.Path("nowhere"), Dir.Path("Photos/dangling"));
}

TEST(FolderList, SameLinesAsOrvantaSumRunInTheListsFolder)
{
    const TTempDir Dir;
    MakeTree(Dir);
    for (const std::string_view Name : {"sha256", "md5", "tiger", "blake2b", "sha3-224"}) {
        SCOPED_TRACE(std::string(Name));
        const TEngineEntry& Engine = EngineNamed(Name);
        const std::string Sum = ORVANTA_SUM_PROGRAM " -a " + std::string(Name) + " -r ";

        // Beside the folder.
        const TFolderList Beside = TFolderListMaker(Engine).Make(Dir.Path("Photos"), Dir.Path("Photos.list"));
        ASSERT_EQ(Beside.Status, TStatus::Made) << Beside.Why;
        const std::string Expected = Output("cd " + Quoted(Dir.Path("")) + " && " + Sum + "Photos 2>/dev/null");
        ASSERT_FALSE(Expected.empty());
        EXPECT_EQ(Beside.Lines, Expected);
        EXPECT_EQ(Beside.Files, 6u);

        // Inside it, where an earlier list by the same name lies: never one of its lines,
        // as orvanta-sum's own output is not.
        Dir.Write("Photos/Photos.list", "an earlier list\n");
        const TFolderList Inside = TFolderListMaker(Engine, 1).Make(Dir.Path("Photos/"), Dir.Path("Photos/Photos.list"));
        ASSERT_EQ(Inside.Status, TStatus::Made) << Inside.Why;
        EXPECT_EQ(Inside.Lines,
            Output("cd " + Quoted(Dir.Path("Photos")) + " && " + Sum + ". 2>/dev/null > Photos.list; cat Photos.list"));
        fs::remove(Dir.Path("Photos/Photos.list"));

        // Two folders up, through the folder's name relative to it.
        const TFolderList Above = TFolderListMaker(Engine).Make(Dir.Path("Photos/a"), Dir.Path("a.list"));
        ASSERT_EQ(Above.Status, TStatus::Made) << Above.Why;
        EXPECT_EQ(Above.Lines, Output("cd " + Quoted(Dir.Path("")) + " && " + Sum + "Photos/a 2>/dev/null"));
    }
}

TEST(FolderList, FilesLeftOutAreNamedWithWhy)
{
    const TTempDir Dir;
    MakeTree(Dir);
    const TFolderList List = TFolderListMaker(EngineNamed("sha256")).Make(Dir.Path("Photos"), Dir.Path("Photos.sha256"));
    ASSERT_EQ(List.Status, TStatus::Made);
    ASSERT_EQ(List.LeftOut.size(), 2u);
    EXPECT_EQ(List.LeftOut[0].Name, "Photos/a/fifo");
    EXPECT_EQ(List.LeftOut[0].Reason, "not a regular file or directory; skipped");
    EXPECT_EQ(List.LeftOut[1].Name, "Photos/dangling");
    EXPECT_EQ(List.LeftOut[1].Reason, "No such file or directory");
    EXPECT_EQ(List.Lines.find("fifo"), std::string::npos);
}

TEST(FolderList, PlacesWhereTheListFindsTheFilesAgain)
{
    const TTempDir Dir;
    fs::create_directories(Dir.Path("Photos/a"));
    fs::create_directories(Dir.Path("Other"));
    fs::create_directory_symlink(Dir.Path("Photos"), Dir.Path("Other/Link"));
    struct TCase {
        std::string Folder, List;
        std::optional<std::string> Operand; // nothing: refused
    };
    const TCase Cases[] = {
        {Dir.Path("Photos"), Dir.Path("Photos.sha256"), "Photos"},
        {Dir.Path("Photos") + "//", Dir.Path("x.md5"), "Photos"},
        {Dir.Path("Photos"), Dir.Path("Photos/Photos.sha256"), "."},
        {Dir.Path("Photos/a"), Dir.Path("list"), "Photos/a"},
        {Dir.Path("Photos/a/.."), Dir.Path("Photos/list"), "."},
        {Dir.Path("Other/Link"), Dir.Path("Other/Link.sha256"), "Link"}, // the link's own name
        {Dir.Path("Other/Link"), Dir.Path("Photos.sha256"), "Other/Link"},
        {Dir.Path("Photos"), Dir.Path("Other/Photos.sha256"), std::nullopt},
        {Dir.Path("Photos"), Dir.Path("Photos/a/Photos.sha256"), std::nullopt},
        {Dir.Path("Missing"), Dir.Path("Missing.sha256"), std::nullopt},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Folder + " -> " + Case.List);
        const TPlaceResult Placed = PlaceList(Case.Folder, Case.List);
        ASSERT_EQ(Placed.Place.has_value(), Case.Operand.has_value()) << Placed.Why;
        if (Case.Operand)
            EXPECT_EQ(Placed.Place->Operand, *Case.Operand);
        else
            EXPECT_FALSE(Placed.Why.empty());
    }
    const TFolderList Refused = TFolderListMaker(EngineNamed("md5")).Make(Dir.Path("Photos"), Dir.Path("Other/x.md5"));
    EXPECT_EQ(Refused.Status, TStatus::Refused);
    EXPECT_NE(Refused.Why.find("could not name the files"), std::string::npos);
}

TEST(FolderList, DefaultPathIsBesideTheFolder)
{
    EXPECT_EQ(DefaultListPath("/home/me/Photos", EngineNamed("sha256")), "/home/me/Photos.sha256");
    EXPECT_EQ(DefaultListPath("/home/me/Photos/", EngineNamed("blake2b")), "/home/me/Photos.b2");
    EXPECT_EQ(DefaultListPath("/Photos", EngineNamed("tiger")), "/Photos.tiger");
}

// Cancel from another thread while a large file is being read: Make gives up soon and
// hands back no lines. The file is sparse, so it costs no disk.
TEST(FolderList, CancelFromAnotherThreadStopsTheRun)
{
    for (int Round = 0; Round < 5; ++Round) {
        const TTempDir Dir;
        fs::create_directories(Dir.Path("Big"));
        Dir.Write("Big/small", "small");
        Dir.Sparse("Big/huge", std::int64_t{8} << 30);
        TFolderListMaker Maker(EngineNamed("sha512"));
        std::future<TFolderList> Made
            = std::async(std::launch::async, [&] { return Maker.Make(Dir.Path("Big"), Dir.Path("Big.sha512")); });
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Maker.Figures().Bytes == 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Maker.Cancel();
        ASSERT_EQ(Made.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const TFolderList List = Made.get();
        EXPECT_EQ(List.Status, TStatus::Cancelled);
        EXPECT_TRUE(List.Lines.empty());
    }
    // Cancelled before it starts: nothing is read.
    TFolderListMaker Early(EngineNamed("md5"));
    Early.Cancel();
    const TTempDir Dir;
    fs::create_directories(Dir.Path("F"));
    Dir.Write("F/x", "x");
    EXPECT_EQ(Early.Make(Dir.Path("F"), Dir.Path("F.md5")).Status, TStatus::Cancelled);
}

} // namespace
} // namespace orvanta::lists
