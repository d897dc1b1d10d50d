// Comparing with what people paste, and writing checksum lines, without a window: what
// the hash field's menu and Ctrl+V rely on.

#include "PastedCases.h"
#include "TempDir.h"

#include "app/DigestCheck.h"
#include "check/DigestCompare.h"
#include "check/PastedDigests.h"
#include "engine/UnknownAlgorithms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using namespace pasted_cases;

std::string Quoted(const std::string& Text)
{
    std::string Out = "'";
    for (const char C : Text)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

// The window's item text for the nine it lists; the engine's own name for the others,
// which the window does not offer.
std::string ItemText(const TEngineEntry& Engine)
{
    return Engine.InWindowList ? std::string(ChoiceOfEngine(Engine).ItemText) : std::string(Engine.EngineName);
}

// Every text of the table, judged against the real digests of a file holding "abc".
TEST(PastedDigests, EveryPastedFormGetsItsVerdict)
{
    const TTempDir Dir;
    const std::string File = Dir.Write("abc", "abc");
    std::map<const TEngineEntry*, std::string> Digests;
    for (const TEngineEntry& Engine : Engines())
        Digests[&Engine] = ComputeFileDigestText(Engine.Class(), Engine.DigestBytes, File, nullptr).DigestText;

    for (const TPastedCase& C : PastedCases()) {
        SCOPED_TRACE(C.What);
        const TPastedDigests Pasted = ReadPastedDigests(C.Text, C.BaseName, EngineNamed(C.Chosen));
        if (C.Expect == TExpect::Problem) {
            EXPECT_EQ(Pasted.Problem, C.Says);
            EXPECT_TRUE(Pasted.Groups.empty());
            continue;
        }
        ASSERT_EQ(Pasted.Problem, "");
        // Only the digests the verdict needs are given; any other asked for is a fault.
        const std::vector<const TEngineEntry*> Needed = Pasted.Needed();
        const auto DigestOf = [&](const TEngineEntry& Engine) {
            EXPECT_NE(std::find(Needed.begin(), Needed.end(), &Engine), Needed.end()) << Engine.Name;
            return Digests.at(&Engine);
        };
        const TPastedVerdict Verdict = JudgePasted(Pasted, DigestOf, ItemText);
        EXPECT_EQ(Verdict.Match, C.Expect == TExpect::Match);
        EXPECT_EQ(Verdict.Headline, Verdict.Match ? "The digests match" : "The digests differ");
        ASSERT_NE(Verdict.Shown, nullptr);
        EXPECT_NE(std::find(Needed.begin(), Needed.end(), Verdict.Shown), Needed.end());
        ASSERT_FALSE(Verdict.Sections.empty());
        std::string Said;
        for (const std::string& Note : Verdict.Notes)
            Said += Note + "\n";
        for (const TVerdictSection& Section : Verdict.Sections) {
            Said += Section.Title + "\n";
            // A section's carets say whether its digests differ.
            EXPECT_EQ(Section.Aligned.find('^') == std::string::npos, Section.Match) << Section.Aligned;
            if (Verdict.Match) {
                EXPECT_TRUE(Section.Match) << Section.Title;
            }
        }
        EXPECT_NE(Said.find(C.Says), std::string::npos) << Said;
        if (Verdict.Match) {
            // The field shows a digest that matched.
            const auto Shown = std::find_if(Verdict.Sections.begin(), Verdict.Sections.end(),
                [&](const TVerdictSection& S) { return S.Engine == Verdict.Shown; });
            EXPECT_NE(Shown, Verdict.Sections.end());
        }
    }
}

// The digest a reading offers is never compared under an algorithm its label excludes,
// and split readings cost engines only where the text is split as digests are.
TEST(PastedDigests, ReadsOnlyWhatTheTextAllows)
{
    const auto NeededNames = [](const std::string& Text, std::string_view Chosen = "sha256") {
        std::string Names;
        for (const TEngineEntry* Engine : ReadPastedDigests(Text, "dl.iso", EngineNamed(Chosen)).Needed())
            Names.append(Names.empty() ? "" : " ").append(Engine->Name);
        return Names;
    };
    struct TCase {
        std::string Text, Needed;
    };
    const std::string k64Digits = "sha256 blake2b256 blake2s256 sha3-256 blake3";
    const TCase Cases[] = {
        {kSha256, k64Digits},
        {"SHA256: " + kSha256, "sha256"},
        {kMd5, "md4 md5 ripemd128"},
        {kSha1, "sha1 ripemd160"},
        // Groups of eight digits are one digest, never two 32-digit ones.
        {"BA7816BF 8F01CFEA 414140DE 5DAE2223 B00361A3 96177A9C B410FF61 F20015AD", k64Digits},
        // Two 32-digit tokens: one SHA-256, or an MD5 line, or two digests.
        {kSha256.substr(0, 32) + " " + kSha256.substr(32), "md4 md5 sha256 ripemd128 blake2b256 blake2s256 sha3-256 blake3"},
        {"SHA256 (dl.iso) = " + kSha256 + "\nMD5 (dl.iso) = " + kMd5, "md5 sha256"},
        {"SM3: " + kSha256 + "\nMD5: " + kMd5, "md5"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(NeededNames(C.Text), C.Needed) << C.Text;
}

// The list of algorithms without an engine sits beside the registry: no name means both
// an engine and a missing algorithm, so an engine that arrives takes its names over.
TEST(UnknownAlgorithms, NoNameIsAlsoAnEngines)
{
    for (const TUnknownAlgorithm& Unknown : UnknownAlgorithms()) {
        EXPECT_EQ(EngineCalled(Unknown.Name), nullptr) << Unknown.Name;
        EXPECT_EQ(UnknownAlgorithmCalled(Unknown.Name), &Unknown);
        std::string_view Labels = Unknown.Labels;
        while (!Labels.empty()) {
            const std::size_t End = std::min(Labels.find(' '), Labels.size());
            EXPECT_EQ(EngineCalled(Labels.substr(0, End)), nullptr) << Labels.substr(0, End);
            EXPECT_EQ(UnknownAlgorithmCalled(Labels.substr(0, End)), &Unknown) << Labels.substr(0, End);
            Labels.remove_prefix(std::min(End + 1, Labels.size()));
        }
    }
    for (const TEngineEntry& Engine : Engines()) {
        EXPECT_EQ(UnknownAlgorithmCalled(Engine.Name), nullptr) << Engine.Name;
        EXPECT_EQ(UnknownAlgorithmCalled(Engine.Tag), nullptr) << Engine.Name;
    }
    for (const std::string_view Name : {"BLAKE2", "SHA3", "keccak256", "shake256", "xxh3", "crc32"})
        EXPECT_NE(UnknownAlgorithmCalled(Name), nullptr) << Name;
}

TEST(ChecksumLine, TwoColumnsForTheCoreutilsAlgorithmsTagsForTheOthers)
{
    struct TCase {
        std::string_view Engine;
        std::string_view Name;
        std::string Expected;
    };
    const TCase Cases[] = {
        {"md5", "abc.txt", kMd5 + "  abc.txt"},
        {"sha1", "abc.txt", kSha1 + "  abc.txt"},
        {"md4", "abc.txt", "MD4 (abc.txt) = " + kMd4},
        // b2sum reads every BLAKE2b length in two columns; BLAKE2s and SHA-3 have no tool.
        {"blake2b", "abc.txt", std::string(128, 'b') + "  abc.txt"},
        {"blake2b256", "abc.txt", std::string(64, 'b') + "  abc.txt"},
        {"blake2s256", "abc.txt", "BLAKE2s (abc.txt) = " + std::string(64, 'b')},
        {"sha3-256", "abc.txt", "SHA3-256 (abc.txt) = " + std::string(64, 'b')},
        {"ripemd160", "a b", "RIPEMD160 (a b) = 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        // Names that would break the line are escaped, the line led by a backslash.
        {"md5", "a\\b\nc", "\\" + kMd5 + "  a\\\\b\\nc"},
        {"tiger", "x\ry", "\\TIGER (x\\ry) = 2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
        // A name that is not UTF-8 keeps its bytes; no replacement character.
        {"md5", "caf\xE9.iso", kMd5 + "  caf\xE9.iso"},
    };
    const std::map<std::string_view, std::string> Digests{{"md5", Upper(kMd5)}, {"sha1", Upper(kSha1)},
        {"md4", Upper(kMd4)}, {"ripemd160", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {"tiger", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"}, {"blake2b", std::string(128, 'B')},
        {"blake2b256", std::string(64, 'B')}, {"blake2s256", std::string(64, 'B')}, {"sha3-256", std::string(64, 'B')}};
    for (const TCase& C : Cases)
        EXPECT_EQ(ChecksumLine(EngineNamed(C.Engine), Digests.at(C.Engine), C.Name), C.Expected) << C.Engine;
}

// The lines are for other programs to read: every row's line, for an awkward name, is
// read back by orvanta-sum -c, and the two-column ones by the coreutils tool as well.
TEST(ChecksumLine, CheckersReadTheLinesBack)
{
    const TTempDir Dir;
    for (const std::string Name : {"plain.iso", "with space", "back\\slash", "caf\xE9"}) {
        const std::string File = Dir.Write(Name, "the file's bytes");
        for (const TAlgorithmChoice& Row : AlgorithmChoices()) {
            const TFileDigestResult Digest = ComputeFileDigestText(*Row.EngineClass, Row.DigestBytes, File, nullptr);
            ASSERT_EQ(Digest.Status, TFileDigestStatus::Ok);
            const TEngineEntry& Engine = EngineOfChoice(Row);
            const std::string Line = ChecksumLine(Engine, Digest.DigestText, Name);
            std::ofstream(Dir.Path("sums")) << Line << "\n";

            const std::string InDir = "cd " + Quoted(Dir.Path("")) + " && ";
            // A two-column line does not say its algorithm: orvanta-sum is told it, as for
            // any 32-digit line.
            const std::string Check = InDir + ORVANTA_SUM_PROGRAM " -c --status -a " + std::string(Engine.Name) + " sums";
            EXPECT_EQ(std::system(Check.c_str()), 0) << Line;
            if (Line.find(" = ") == std::string::npos) {
                const std::string Tool = std::string(Engine.Name) + "sum";
                EXPECT_EQ(std::system((InDir + Tool + " -c --status sums").c_str()), 0) << Line;
            }
        }
    }
}

TEST(SameDigest, WholeLengthCaseIgnoredNothingElse)
{
    const std::string Up = Upper(kMd5);
    EXPECT_TRUE(SameDigest(Up, kMd5));
    EXPECT_TRUE(SameDigest(kMd5, kMd5));
    EXPECT_FALSE(SameDigest(Up, kMd5.substr(0, 31) + "3"));                 // the last digit
    EXPECT_FALSE(SameDigest(Up, "000150983cd24fb0d6963f7d28e17f72")); // the first
    EXPECT_FALSE(SameDigest(Up, kMd5.substr(0, 31)));                 // a prefix
    EXPECT_FALSE(SameDigest(Up, kMd5 + "0"));
    EXPECT_FALSE(SameDigest("", kMd5));
}

TEST(AlignedDigests, MarksEachDigitThatDiffers)
{
    EXPECT_EQ(AlignedDigests("900150983CD24FB0D6963F7D28E17F72", "900150983cd24fb0d6963f7d28e17f73"),
        "File       90015098 3CD24FB0 D6963F7D 28E17F72\n"
        "Clipboard  90015098 3CD24FB0 D6963F7D 28E17F73\n"
        "                                             ^");
    EXPECT_EQ(AlignedDigests("A9", "a9"), "File       A9\nClipboard  A9");

    // 128 digits: two rows of 64; the marks sit under their digits.
    std::string File(128, 'A');
    std::string Clipboard = File;
    Clipboard[0] = 'B';
    Clipboard[127] = 'B';
    const std::string Text = AlignedDigests(File, Clipboard);
    std::vector<std::string> Lines;
    for (std::size_t Start = 0; Start <= Text.size();) {
        const std::size_t End = std::min(Text.find('\n', Start), Text.size());
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    ASSERT_EQ(Lines.size(), 7U);
    EXPECT_EQ(Lines[3], "");
    EXPECT_EQ(Lines[2], std::string(11, ' ') + "^");
    EXPECT_EQ(Lines[5].find('B'), Lines[6].find('^'));
    EXPECT_EQ(Lines[6].size(), Lines[5].size());
}

} // namespace
} // namespace orvanta
