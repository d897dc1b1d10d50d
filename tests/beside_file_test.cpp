// Finding the checksum lists beside a downloaded file, on real folders: which names are
// lists, what is passed over (and never waited on), which lines name the file, and the
// verdicts the window shows from them.

#include "TempDir.h"

#include "check/BesideFile.h"
#include "check/PastedDigests.h"
#include "engine/DigestText.h"
#include "engine/HashEngine.h"
#include "engine/Registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

const std::string kContent = "the bytes of the download\n";

std::string DigestOf(const TEngineEntry& Engine, std::string_view Message)
{
    std::unique_ptr<THashEngine> Hash(Engine.Class().Create(nullptr));
    Hash->Init();
    Hash->UpdateFromString(Message);
    return FinishToHex(*Hash, THexCase::Lower);
}

std::string DigestOf(std::string_view Engine, std::string_view Message = kContent)
{
    return DigestOf(EngineNamed(Engine), Message);
}

std::vector<std::string> NamesOf(const std::vector<TBesideList>& Lists)
{
    std::vector<std::string> Names;
    for (const TBesideList& List : Lists)
        Names.push_back(List.FileName);
    return Names;
}

std::vector<std::string> NamesOf(const std::vector<const TEngineEntry*>& Engines)
{
    std::vector<std::string> Names;
    for (const TEngineEntry* Engine : Engines)
        Names.emplace_back(Engine->Name);
    return Names;
}

// The verdict the window would show, with the real digests of kContent.
TPastedVerdict Judge(const TBesideList& List, const std::string& Content = kContent)
{
    return JudgePasted(
        List.Digests, [&](const TEngineEntry& Engine) { return DigestOf(Engine, Content); },
        [](const TEngineEntry& Engine) { return std::string(Engine.EngineName); });
}

// Every engine whose digest is as long as Engine's, in registry order: what a line of
// that length means when nothing names its algorithm.
std::vector<std::string> OfLength(std::string_view Engine)
{
    std::vector<std::string> Names;
    for (const TEngineEntry& Entry : Engines())
        if (Entry.DigestBytes == EngineNamed(Engine).DigestBytes)
            Names.emplace_back(Entry.Name);
    return Names;
}

std::vector<TBesideList> Find(const TTempDir& Dir, const std::string& Base = "dl.iso")
{
    return FindBesideLists(Dir.Path(Base), EngineNamed("sha256"));
}

TEST(BesideFile, EveryNameOfAListIsFoundWhateverItsCase)
{
    struct TCase {
        std::string List;
        std::string_view Engine;                 // the algorithm of its line
        std::vector<std::string> Candidates;     // the engines its line may mean; empty: every one of its length
    };
    const std::vector<TCase> Cases = {
        {"dl.iso.md5", "md5", {"md5"}},
        {"dl.iso.MD5SUM", "md5", {"md5"}},
        {"dl.iso.sha1", "sha1", {"sha1"}},
        {"dl.iso.sha1sum", "sha1", {"sha1"}},
        {"dl.iso.sha256", "sha256", {"sha256"}},
        {"dl.iso.Sha256Sum", "sha256", {"sha256"}},
        {"dl.iso.SHA512", "sha512", {"sha512"}},
        {"dl.iso.sha512sum", "sha512", {"sha512"}},
        {"dl.iso.DIGESTS", "md5", {}},
        {"dl.iso.checksum", "sha1", {}},
        {"MD5SUMS", "md5", {"md5"}},
        {"sha1sums", "sha1", {"sha1"}},
        {"SHA256SUMS", "sha256", {"sha256"}},
        {"Sha512Sums", "sha512", {"sha512"}},
        {"md5sums.txt", "md5", {"md5"}},
        {"Sha256Sums.TXT", "sha256", {"sha256"}},
        {"SHA512SUMS.txt", "sha512", {"sha512"}},
        {"CHECKSUM", "sha256", {}},
        {"checksums", "md5", {}},
        {"Fedora-Workstation-40-1.14-x86_64-CHECKSUM", "sha256", {}},
        {"release-checksum", "sha1", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.List);
        const TTempDir Dir;
        Dir.Write("dl.iso", kContent);
        Dir.Write(C.List, DigestOf(C.Engine) + "  other.iso\n" + DigestOf(C.Engine) + "  dl.iso\n");
        const std::vector<TBesideList> Lists = Find(Dir);
        ASSERT_EQ(NamesOf(Lists), std::vector<std::string>{C.List});
        const TPastedDigests& Digests = Lists[0].Digests;
        EXPECT_EQ(Digests.Problem, "");
        EXPECT_EQ(Digests.BaseName, "dl.iso");
        EXPECT_EQ(NamesOf(Digests.Needed()), C.Candidates.empty() ? OfLength(C.Engine) : C.Candidates);
        const TPastedVerdict Verdict = Judge(Lists[0]);
        EXPECT_TRUE(Verdict.Match);
        EXPECT_EQ(Verdict.Headline, "The digests match");
        ASSERT_EQ(Verdict.Sections.size(), 1U);
        EXPECT_EQ(Verdict.Sections[0].Engine, &EngineNamed(C.Engine));
        EXPECT_FALSE(Judge(Lists[0], "other bytes").Match);
    }
}

TEST(BesideFile, OtherNamesAreNoLists)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Line = DigestOf("sha256") + "  dl.iso\n";
    for (const std::string Name : {"dl.iso.sha384", "dl.iso.sha256.asc", "dl.iso.sha256.txt", "other.iso.sha256",
             "dl.sha256", "DL.ISO.sha256", "dl.iso.", "SHA256SUMS.gpg", "sha256sum", "xCHECKSUM", "CHECKSUM.old"})
        Dir.Write(Name, Line);
    // Named after an algorithm that no engine computes: looked for once one does.
    Dir.Write("dl.iso.b2", std::string(128, 'a') + "  dl.iso\n");
    Dir.Write("dl.iso.b3", std::string(64, 'a') + "  dl.iso\n");
    std::vector<std::string> Expected;
    for (const std::string Name : {"dl.iso.b2", "dl.iso.b3"})
        if (EngineCalled(Name.substr(7)) != nullptr)
            Expected.push_back(Name);
    EXPECT_EQ(NamesOf(Find(Dir)), Expected);
}

// Everything here bears a list's name and is passed over without a word; the search
// goes on to the one true list, and never waits.
TEST(BesideFile, WhatIsNotAReadableListIsPassedOver)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Line = DigestOf("sha256") + "  dl.iso\n";
    Dir.Write("dl.iso.sha256", Line);

    ASSERT_EQ(::mkfifo(Dir.Path("SHA256SUMS").c_str(), 0600), 0); // no writer: a blocking open would wait
    std::filesystem::create_directory(Dir.Path("CHECKSUM"));
    Dir.Write("CHECKSUM/dl.iso", Line);
    std::filesystem::create_directory(Dir.Path("elsewhere"));
    ASSERT_EQ(::mkfifo(Dir.Path("elsewhere/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("elsewhere/fifo", Dir.Path("sha256sums.txt"));
    std::filesystem::create_symlink("nowhere", Dir.Path("SHA512SUMS"));
    Dir.Write("MD5SUMS", DigestOf("md5") + "  other.iso\n" + DigestOf("md5") + "  sub/dl.iso\n");
    std::string Garbage;
    for (int I = 0; I < 4096; ++I)
        Garbage += static_cast<char>((I * 131 + 7) % 256);
    Dir.Write("SHA1SUMS", Garbage);
    Dir.Write("CHECKSUMS", "");
    Dir.Write("dl.iso.md5", "not a checksum list at all\n\n<html>dl.iso</html>\n");
    // Unreadable, except to root, whom no mode keeps out.
    Dir.Write("dl.iso.sha1", DigestOf("sha1") + "  dl.iso\n");
    std::filesystem::permissions(Dir.Path("dl.iso.sha1"), std::filesystem::perms::none);

    std::vector<std::string> Expected = {"dl.iso.sha256"};
    if (::geteuid() == 0)
        Expected.insert(Expected.begin(), "dl.iso.sha1");
    EXPECT_EQ(NamesOf(Find(Dir)), Expected);
}

TEST(BesideFile, AListOfMoreThanOneMebibyteIsPassedOver)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Line = DigestOf("sha256") + "  dl.iso\n";
    const std::string Padding = "# " + std::string(1024 * 1024 - Line.size() - 3, '-') + "\n";
    ASSERT_EQ((Line + Padding).size(), 1024U * 1024U);
    Dir.Write("SHA256SUMS", Line + Padding);
    Dir.Write("sha256sums.txt", Line + Padding + "\n");
    EXPECT_EQ(NamesOf(Find(Dir)), std::vector<std::string>{"SHA256SUMS"});
}

// A link is followed, as a checker given its name would: mirrors publish
// "latest-CHECKSUM" and the like as links to the list of the day. What it leads to is
// judged from the descriptor (the FIFO above), so following cannot hang the search.
TEST(BesideFile, ALinkToAListIsFollowed)
{
    const TTempDir Dir;
    std::filesystem::create_directories(Dir.Path("pub/images"));
    Dir.Write("pub/images/dl.iso", kContent);
    Dir.Write("pub/Fedora-40-CHECKSUM", "SHA256 (dl.iso) = " + DigestOf("sha256") + "\n");
    std::filesystem::create_symlink("../Fedora-40-CHECKSUM", Dir.Path("pub/images/latest-CHECKSUM"));
    const std::vector<TBesideList> Lists = Find(Dir, "pub/images/dl.iso");
    ASSERT_EQ(NamesOf(Lists), std::vector<std::string>{"latest-CHECKSUM"});
    EXPECT_TRUE(Judge(Lists[0]).Match);
}

// Which names in a list's lines are the chosen file: the base name alone, or a path
// that leads to it from the list's folder, taken lexically.
TEST(BesideFile, ALineNamesTheFileByItsNameOrItsPathFromTheList)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Folder = Dir.Path("");
    const std::string Up = std::filesystem::path(Folder).filename().string();
    struct TCase {
        std::string Name;
        bool Names;
    };
    const std::vector<TCase> Cases = {
        {"dl.iso", true},
        {"./dl.iso", true},
        {".//./dl.iso", true},
        {Folder + "/dl.iso", true},
        {Folder + "//./dl.iso", true},
        {"sub/dl.iso", false},
        {"sub/../dl.iso", false}, // through a link, sub/.. may be another folder
        {"../" + Up + "/dl.iso", false},
        {"/elsewhere/dl.iso", false},
        {"dl.iso/", false},
        {"DL.ISO", false},
        {"dl.iso ", false},
        {" dl.iso", false},
        {"dl", false},
        {".\\dl.iso", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE("[" + C.Name + "]");
        Dir.Write("SHA256SUMS", DigestOf("sha256") + "  " + C.Name + "\n");
        const std::vector<TBesideList> Lists = Find(Dir);
        EXPECT_EQ(Lists.size(), C.Names ? 1U : 0U);
        if (C.Names && Lists.size() == 1) {
            EXPECT_TRUE(Judge(Lists[0]).Match);
        }
    }
}

// Every line form orvanta-sum -c reads, in a list whose name says nothing of the
// algorithm.
TEST(BesideFile, EveryLineFormTheCheckerReads)
{
    const std::string Sha256 = DigestOf("sha256");
    std::string Upper = Sha256;
    for (char& C : Upper)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    const std::vector<std::string> Lines = {
        Sha256 + "  dl.iso\n",
        Sha256 + " *dl.iso\n",
        Sha256 + " dl.iso\n",
        Sha256 + "\tdl.iso\n",
        Upper + "  dl.iso\r\n",
        "\xEF\xBB\xBF" + Sha256 + "  dl.iso",
        "SHA256 (dl.iso) = " + Sha256 + "\n",
        "SHA256   (dl.iso) = " + Sha256 + "\n",
        "SHA2-256(dl.iso)= " + Sha256 + "\n",
        "sha256 (./dl.iso) = " + Sha256 + "\n",
        "# a comment naming dl.iso\n\n" + Sha256 + "  dl.iso\n",
    };
    for (const std::string& Line : Lines) {
        SCOPED_TRACE(Line);
        const TTempDir Dir;
        Dir.Write("dl.iso", kContent);
        Dir.Write("CHECKSUM", Line);
        const std::vector<TBesideList> Lists = Find(Dir);
        ASSERT_EQ(Lists.size(), 1U);
        const bool Tagged = Line.find('(') != std::string::npos;
        EXPECT_EQ(NamesOf(Lists[0].Digests.Needed()), Tagged ? std::vector<std::string>{"sha256"} : OfLength("sha256"));
        EXPECT_TRUE(Judge(Lists[0]).Match);
    }

    // An escaped name, as the tools write one holding a backslash.
    const TTempDir Dir;
    Dir.Write("a\\b.iso", kContent);
    Dir.Write("SHA256SUMS", "\\" + Sha256 + "  a\\\\b.iso\n");
    const std::vector<TBesideList> Lists = Find(Dir, "a\\b.iso");
    ASSERT_EQ(Lists.size(), 1U);
    EXPECT_TRUE(Judge(Lists[0]).Match);
}

// Fedora's and FreeBSD's lists: tagged lines for several files and algorithms. A tag
// says the algorithm whatever the list is called; one no engine here has is noted, never
// compared under another.
TEST(BesideFile, TaggedListsSayTheirAlgorithms)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    Dir.Write("CHECKSUM", "# dl.iso: 26 bytes\n"
                          "SHA256 (other.iso) = " + DigestOf("sha256", "other") + "\n"
                          "SHA256 (dl.iso) = " + DigestOf("sha256") + "\n"
                          "MD5 (dl.iso) = " + DigestOf("md5") + "\n"
                          "BLAKE2b (dl.iso) = " + DigestOf("blake2b") + "\n"
                          "SHAKE256 (dl.iso) = " + std::string(64, 'e') + "\n");
    Dir.Write("MD5SUMS", "SHA1 (dl.iso) = " + DigestOf("sha1") + "\n");
    const std::vector<TBesideList> Lists = Find(Dir);
    ASSERT_EQ(NamesOf(Lists), (std::vector<std::string>{"MD5SUMS", "CHECKSUM"}));

    EXPECT_EQ(NamesOf(Lists[0].Digests.Needed()), std::vector<std::string>{"sha1"});
    EXPECT_TRUE(Judge(Lists[0]).Match);

    const TPastedDigests& Checksum = Lists[1].Digests;
    EXPECT_EQ(NamesOf(Checksum.Needed()), (std::vector<std::string>{"md5", "sha256", "blake2b"}));
    EXPECT_EQ(Checksum.Unchecked, std::vector<std::string>{"SHAKE256"});
    const TPastedVerdict Verdict = Judge(Lists[1]);
    EXPECT_TRUE(Verdict.Match);
    EXPECT_EQ(Verdict.Sections.size(), 3U);
    EXPECT_EQ(Verdict.Notes, (std::vector<std::string>{
        "The SHAKE256 digest was not checked: SHAKE256 digests cannot be checked here.", "CHECKSUM: not signed."}));
}

// A list named after an algorithm no engine computes is never read as another of the
// same length; neither is a section of a DIGESTS list that a comment gives to one.
TEST(BesideFile, DigestsOfAlgorithmsNotHereAreNeverComparedAsOthers)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    // A DIGESTS list of sections, each named by a comment: BLAKE2b and SHA-512 digests
    // are both 128 digits long, and SM3's as long as SHA-256's. Each is judged under its
    // own algorithm only; SM3, which no engine here computes, is noted and never read as
    // SHA-256 (64 digits of "5" would "differ").
    Dir.Write("dl.iso.DIGESTS", "# BLAKE2B HASH\n" + DigestOf("blake2b") + "  dl.iso\n# SHA512 HASH\n"
            + DigestOf("sha512") + "  dl.iso\n# SM3 HASH\n" + std::string(64, '5') + "  dl.iso\n");
    Dir.Write("B2SUMS", DigestOf("blake2b") + "  dl.iso\n");
    const std::vector<TBesideList> Lists = Find(Dir);
    ASSERT_EQ(NamesOf(Lists), (std::vector<std::string>{"dl.iso.DIGESTS", "B2SUMS"}));

    EXPECT_EQ(NamesOf(Lists[0].Digests.Needed()), (std::vector<std::string>{"sha512", "blake2b"}));
    EXPECT_EQ(Lists[0].Digests.Unchecked, std::vector<std::string>{"SM3"});
    EXPECT_TRUE(Judge(Lists[0]).Match);

    // A list named after BLAKE2b says nothing of a SHA-512 digest of the same length.
    EXPECT_EQ(NamesOf(Lists[1].Digests.Needed()), std::vector<std::string>{"blake2b"});
    EXPECT_TRUE(Judge(Lists[1]).Match);
    EXPECT_EQ(BesideListSays(Lists[1], EngineNamed("sha512"), DigestOf("sha512")), TBesideVerdict::NoLine);
    EXPECT_EQ(BesideListSays(Lists[1], EngineNamed("blake2b"), DigestOf("blake2b")), TBesideVerdict::Match);
}

// A clear-signed list whose signature gpgv cannot vouch for (here no signature at all
// inside the armour) gives nothing to compare: neither its signed part as this reader
// cuts it, nor the lines around it. Lists whose signatures are checked against real
// keys are in the signature tests.
TEST(BesideFile, AnArmouredListWhoseSignatureFailsGivesNothingToCompare)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Wrong = DigestOf("sha256", "something else");
    Dir.Write("SHA256SUMS", Wrong + "  dl.iso\n"
                            "-----BEGIN PGP SIGNED MESSAGE-----\n"
                            "Hash: SHA256\n"
                            "\n"
                            "- " + DigestOf("sha256") + "  dl.iso\n"
                            + DigestOf("sha256", "other") + "  other.iso\n"
                            "-----BEGIN PGP SIGNATURE-----\n"
                            "\n"
                            "iHUEARYIAB0WIQTeSlWvAlqCi0m7AAAAAAAAAAAAAAAAAAAA\n"
                            "-----END PGP SIGNATURE-----\n"
                            + Wrong + "  dl.iso\n");
    const std::vector<TBesideList> Lists = Find(Dir);
    ASSERT_EQ(Lists.size(), 1U);
    EXPECT_NE(Lists[0].Signature.Kind, TSignatureVerdict::TKind::Good);
    EXPECT_NE(Lists[0].Signature.Kind, TSignatureVerdict::TKind::NotSigned);
    EXPECT_TRUE(Lists[0].Digests.Groups.empty());
    EXPECT_TRUE(Lists[0].Digests.Problem.starts_with("SHA256SUMS: the signature "));
    EXPECT_TRUE(Lists[0].Digests.Problem.ends_with(" Nothing in it was compared.")) << Lists[0].Digests.Problem;
    EXPECT_EQ(BesideListSays(Lists[0], EngineNamed("sha256"), DigestOf("sha256")), TBesideVerdict::NoLine);
}

// Names are bytes: a file whose name is not UTF-8 is named only by those very bytes.
TEST(BesideFile, ANameThatIsNotUtf8IsMatchedByItsBytes)
{
    const TTempDir Dir;
    const std::string Latin1 = "d\xE9j\xE0.iso"; // "déjà.iso" in ISO 8859-1
    const std::string Utf8 = "d\xC3\xA9j\xC3\xA0.iso";
    Dir.Write(Latin1, kContent);
    Dir.Write(Utf8, "another file");
    Dir.Write(Latin1 + ".sha256", DigestOf("sha256") + "  " + Latin1 + "\n");
    Dir.Write("SHA256SUMS", DigestOf("sha256", "another file") + "  " + Utf8 + "\n" + DigestOf("sha256") + "  ./"
            + Latin1 + "\n");
    const std::vector<TBesideList> Lists = Find(Dir, Latin1);
    ASSERT_EQ(NamesOf(Lists), (std::vector<std::string>{Latin1 + ".sha256", "SHA256SUMS"}));
    for (const TBesideList& List : Lists) {
        ASSERT_EQ(List.Digests.Groups.size(), 1U);
        EXPECT_EQ(List.Digests.Groups[0].Claims.size(), 1U);
        EXPECT_EQ(List.Digests.BaseName, Latin1);
        EXPECT_TRUE(Judge(List).Match);
    }
}

TEST(BesideFile, ListsNamedAfterTheFileComeFirstThenByName)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    const std::string Line = DigestOf("sha256") + "  dl.iso\n";
    for (const std::string Name : {"CHECKSUM", "b-CHECKSUM", "A-CHECKSUM", "sha256sums.txt", "SHA256SUMS", "MD5SUMS",
             "dl.iso.sha256", "dl.iso.CHECKSUM", "checksums"})
        Dir.Write(Name, Name == "MD5SUMS" ? DigestOf("md5") + "  dl.iso\n" : Line);
    EXPECT_EQ(NamesOf(Find(Dir)), (std::vector<std::string>{"dl.iso.CHECKSUM", "dl.iso.sha256", "MD5SUMS", "SHA256SUMS",
                                      "sha256sums.txt", "A-CHECKSUM", "b-CHECKSUM", "CHECKSUM", "checksums"}));
}

// After a compute: what one list says of the digest just computed.
TEST(BesideFile, AListSaysMatchDifferOrNoLineForAnAlgorithm)
{
    const std::string Md5 = DigestOf("md5");
    const std::string OtherMd5 = DigestOf("md5", "other");
    std::string UpperSha256 = DigestOf("sha256");
    for (char& C : UpperSha256)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    struct TCase {
        std::string What;
        std::string List; // its name
        std::string Text;
        std::string_view Engine;
        std::string Digest; // the file's, as computed
        TBesideVerdict Says;
    };
    const std::vector<TCase> Cases = {
        {"same digest", "SHA256SUMS", DigestOf("sha256") + "  dl.iso\n", "sha256", DigestOf("sha256"),
            TBesideVerdict::Match},
        {"case of the digits ignored", "SHA256SUMS", DigestOf("sha256") + "  dl.iso\n", "sha256", UpperSha256,
            TBesideVerdict::Match},
        {"another digest", "SHA256SUMS", DigestOf("sha256") + "  dl.iso\n", "sha256", DigestOf("sha256", "x"),
            TBesideVerdict::Differ},
        {"no line of that algorithm", "SHA256SUMS", DigestOf("sha256") + "  dl.iso\n", "md5", Md5,
            TBesideVerdict::NoLine},
        {"one of two lines differs", "SHA256SUMS",
            DigestOf("sha256") + "  dl.iso\n" + DigestOf("sha256", "x") + "  ./dl.iso\n", "sha256", DigestOf("sha256"),
            TBesideVerdict::Differ},
        {"a line of several algorithms that matches", "CHECKSUM", Md5 + "  dl.iso\n", "md5", Md5,
            TBesideVerdict::Match},
        {"a line of several algorithms that may be another's", "CHECKSUM", OtherMd5 + "  dl.iso\n", "md5", Md5,
            TBesideVerdict::NoLine},
        {"the list's name says which", "MD5SUMS", OtherMd5 + "  dl.iso\n", "md5", Md5, TBesideVerdict::Differ},
        {"the list's name rules the others out", "MD5SUMS", Md5 + "  dl.iso\n", "md4", DigestOf("md4"),
            TBesideVerdict::NoLine},
        {"a tag says which", "CHECKSUM", "MD5 (dl.iso) = " + OtherMd5 + "\n", "md5", Md5, TBesideVerdict::Differ},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const TTempDir Dir;
        Dir.Write("dl.iso", kContent);
        Dir.Write(C.List, C.Text);
        const std::vector<TBesideList> Lists = Find(Dir);
        ASSERT_EQ(Lists.size(), 1U);
        EXPECT_EQ(BesideListSays(Lists[0], EngineNamed(C.Engine), C.Digest), C.Says);
    }
}

// The window searches on a worker thread; several searches at once see the same lists.
TEST(BesideFile, SearchesOnSeveralThreadsAtOnceAgree)
{
    const TTempDir Dir;
    Dir.Write("dl.iso", kContent);
    Dir.Write("SHA256SUMS", DigestOf("sha256") + "  dl.iso\n");
    Dir.Write("dl.iso.md5", DigestOf("md5") + "  dl.iso\n");
    Dir.Write("CHECKSUM", "SHA1 (dl.iso) = " + DigestOf("sha1") + "\n");
    const std::vector<std::string> Expected = {"dl.iso.md5", "SHA256SUMS", "CHECKSUM"};
    std::vector<int> Agreed(4, 0);
    std::vector<std::thread> Threads;
    for (std::size_t T = 0; T < Agreed.size(); ++T)
        Threads.emplace_back([&, T] {
            for (int Round = 0; Round < 50; ++Round)
                Agreed[T] += NamesOf(Find(Dir)) == Expected ? 1 : 0;
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(Agreed, std::vector<int>(4, 50));
}

} // namespace
} // namespace orvanta
