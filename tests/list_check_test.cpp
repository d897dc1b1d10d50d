// Checking a whole list as the window does: names resolved beneath the list's folder,
// every other line with the result orvanta-sum -c gives when run in that folder.

#include "TempDir.h"

#include "lists/ListCheck.h"
#include "lists/ListFile.h"
#include "multifile/ReadProgress.h"
#include "multifile/Workers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using orvanta::TTempDir;
using orvanta::lists::TListCheck;
using orvanta::lists::TListCheckOptions;
using orvanta::lists::TListLine;

// Runs Command through the shell and returns what it wrote to standard output. A pipe that cannot
// be opened gives an empty string, just as a silent command does, and the exit status is dropped,
// so callers judge by the text alone.
std::string Output(const std::string& Command)
{
    std::string Text;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        // fgets takes at most 511 characters at a time, so a longer line arrives in pieces that
        // the appending joins again.
        std::array<char, 512> Buffer{};
        while (std::fgets(Buffer.data(), static_cast<int>(Buffer.size()), Pipe) != nullptr)
            Text += Buffer.data();
        ::pclose(Pipe);
    }
    return Text;
}

class TQuiet final : public orvanta::multifile::TReadProgress {
public:
    void Begin(const std::string&, std::int64_t) override {}
    void Advance(std::uint64_t) override {}
    void Clear() override {}
};

// Keeps the lines in the order the check reports them. Ended tells a check that ran to its end
// from one that stopped short with the same lines.
struct TRecord final : orvanta::lists::TListSink {
    std::vector<TListLine> Lines;
    int NotOpenedError = 0;
    bool Ended = false;
    void NotOpened(int Error) override { NotOpenedError = Error; }
    void Signature(const orvanta::TSignatureVerdict&, bool) override {}
    void Line(const TListLine& Line) override { Lines.push_back(Line); }
    void End(bool) override { Ended = true; }
};

// The list's lines checked beneath Folder, on Jobs threads.
std::vector<TListLine> CheckBeneath(const std::string& Folder, const std::string& List, unsigned Jobs)
{
    // O_PATH gives a descriptor that serves only as a base for resolving names, and O_DIRECTORY
    // makes the open fail on anything but a folder.
    const int FolderFd = ::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(FolderFd, 0);
    // Declared outside the block because the results are read after the check and its run are
    // gone.
    auto Record = std::make_shared<TRecord>();
    {
        // Destruction runs in reverse order: Check goes before the Run it was built with, and Run
        // before Progress. All of them are gone before FolderFd is closed.
        TQuiet Progress;
        orvanta::multifile::TOrderedRun Run(Jobs, Progress);
        TListCheckOptions Options;
        Options.Folder = FolderFd;
        TListCheck Check(Options, Run);
        Check.Check(::open((Folder + "/" + List).c_str(), O_RDONLY | O_CLOEXEC), FolderFd, List, Record);
        Run.Drain();
    }
    ::close(FolderFd);
    EXPECT_TRUE(Record->Ended);
    return Record->Lines;
}

// What orvanta-sum -c prints for a line, in its words.
std::string Said(const TListLine& Line)
{
    // Tested before Ok() because a file that could not be read has its own wording: a missing file
    // gives "missing: FAILED open or read", a changed one "bad: FAILED".
    if (Line.Read.Status != orvanta::TSourceStatus::Ok)
        return Line.Name + ": FAILED open or read";
    return Line.Name + (Line.Ok() ? ": OK" : ": FAILED");
}

TEST(ListCheck, AgreesWithTheCheckerRunInTheFolderButNeverLeavesItUnasked)
{
    const TTempDir Root;
    const std::string Dir = Root.Path("list");
    std::filesystem::create_directories(Dir + "/sub");
    std::filesystem::create_directories(Root.Path("outside"));
    Root.Write("list/good", "hello\n");
    Root.Write("list/bad", "data\n");
    Root.Write("list/sub/deep", "deep\n");
    Root.Write("list/with space", "space\n");
    Root.Write("outside/secret", "secret\n");
    // The link's target is relative to the list's folder, so sneaky/secret leaves it without any
    // ".." in the name, while inside/deep passes through a link and stays within.
    std::filesystem::create_directory_symlink("../outside", Dir + "/sneaky");
    std::filesystem::create_directory_symlink("sub", Dir + "/inside");
    // The sums must be taken before "bad" is rewritten below; that is what makes its line a
    // mismatch. sub/../good holds ".." yet stays in the folder.
    const std::string Made = Output("cd '" + Dir + "' && sha256sum good bad sub/deep 'with space' ../outside/secret "
        "sneaky/secret inside/deep sub/../good '" + Root.Path("outside/secret") + "' && md5sum good");
    Root.Write("list/bad", "changed\n");
    // Ten computed lines plus these three make 13. One is malformed, so the checker is expected to
    // print 12 results.
    std::ofstream(Dir + "/SUMS") << Made
                                  << std::string(64, '0') << "  missing\n"
                                  << "not a checksum line\n"
                                  << "SHA1 (good) = " << std::string(40, 'f') << "\n";

    for (const unsigned Jobs : {1u, 2u}) {
        const std::vector<TListLine> Lines = CheckBeneath(Dir, "SUMS", Jobs);
        std::istringstream Checker(Output("cd '" + Dir + "' && " ORVANTA_SUM_PROGRAM " -c SUMS 2>/dev/null"));
        std::map<std::string, std::string> Leaving;
        std::string Expected;
        for (const TListLine& Line : Lines) {
            // The checker prints no result for a malformed line, so reading one here would shift
            // every later pair by one.
            if (Line.Malformed)
                continue;
            std::string CheckerSaid;
            ASSERT_TRUE(std::getline(Checker, CheckerSaid)) << Line.Name;
            // Its checker line has already been read, which keeps the two sides in step.
            if (Line.LeavesFolder()) {
                Leaving[Line.Name] = CheckerSaid;
                continue;
            }
            EXPECT_EQ(Said(Line), CheckerSaid) << "with " << Jobs << " threads";
        }
        std::string Rest;
        // A leftover line would mean the checker reported something the list check did not.
        EXPECT_FALSE(std::getline(Checker, Rest)) << Rest;
        // Exactly the names that leave the folder wait; the checker, told to, reads them.
        const std::map<std::string, std::string> Expect{
            {"../outside/secret", "../outside/secret: OK"},
            {"sneaky/secret", "sneaky/secret: OK"},
            {Root.Path("outside/secret"), Root.Path("outside/secret") + ": OK"},
        };
        EXPECT_EQ(Leaving, Expect);
    }
}

TEST(ListCheck, EveryCandidateOfASharedLengthInOneRead)
{
    const TTempDir Root;
    Root.Write("f", "abc");
    // SHA3-256 of "abc": a 64-digit line that is not SHA-256's.
    Root.Write("SUMS", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532  f\n");
    const std::vector<TListLine> Lines = CheckBeneath(Root.Path(""), "SUMS", 1);
    ASSERT_EQ(Lines.size(), 1u);
    // Fatal on failure, since Matched is dereferenced next.
    ASSERT_TRUE(Lines[0].Ok());
    EXPECT_EQ(Lines[0].Matched->Name, "sha3-256");
    EXPECT_GE(Lines[0].Candidates.size(), 3u);
}

TEST(ListFile, TellsAListFromAFileToDigest)
{
    const TTempDir Root;
    // Only the form counts here: the digest is made up and no file "f" exists.
    const std::string Line = std::string(64, 'a') + "  f\n";
    struct TCase {
        const char* Name;
        std::string Content;
        bool List;
    } const Cases[] = {
        {"SHA256SUMS", Line, true},
        {"dl.iso.sha256", Line, true},
        {"photos.sha384", std::string(96, 'b') + "  photos/x\n", true},
        {"b2sums.txt", std::string(128, 'c') + "  x\n", true},
        {"Fedora-40-CHECKSUM", "# comment\nSHA256 (x) = " + std::string(64, 'd') + "\n", true},
        {"CHECKSUM", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + Line, true},
        {"notes.txt", Line, false},                    // content alone does not make a list
        {"SHA256SUMS.txt.bak", Line, false},           // nor a name that only starts so
        {"readme.sha256", "This is not a list.\nNor this.\n" + Line, false},
        {"empty.md5", "", false},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(orvanta::lists::IsChecksumListFile(Root.Write(C.Name, C.Content)), C.List) << C.Name;
    // A FIFO named as a list is no list, and asking does not wait for a writer.
    const std::string Fifo = Root.Path("MD5SUMS");
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
    // this test.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_FALSE(orvanta::lists::IsChecksumListFile(Fifo));
    EXPECT_FALSE(orvanta::lists::IsChecksumListFile(Root.Path("SHA1SUMS"))); // missing
}

} // namespace
