// The one reader of checksum lines, and that orvanta-sum -c and the window's Compare,
// which both read lines with it, come to the same verdict on the same line.

#include "TempDir.h"

#include "app/FileDigestJob.h"
#include "check/ChecksumText.h"
#include "check/PastedDigests.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Digests of "abc".
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string kRipemd128 = "c14a12199c66e4ba84636b0f69144c77";
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string NamesOf(const std::vector<const TEngineEntry*>& Entries)
{
    std::string Names;
    for (const TEngineEntry* Entry : Entries)
        Names.append(Names.empty() ? "" : " ").append(Entry->Name);
    return Names;
}

TEST(ChecksumText, ReadsEveryFormOfLine)
{
    using TKind = TChecksumLine::TKind;
    struct TCase {
        std::string Line;
        TKind Kind;
        std::string Candidates, Digest, Name;
    };
    // Every algorithm of 64 digits is a candidate of a line that does not name one.
    const std::string k64Digits = "sha256 blake2b256 blake2s256 sha3-256 blake3";
    const TCase Cases[] = {
        {kSha256 + "  abc.txt", TKind::Ready, k64Digits, kSha256, "abc.txt"},
        {kSha256 + " *abc.txt", TKind::Ready, k64Digits, kSha256, "abc.txt"},
        {kMd5 + "  a b ", TKind::Ready, "md4 md5 ripemd128", kMd5, "a b "},
        {kSha1 + "  x", TKind::Ready, "sha1 ripemd160", kSha1, "x"},
        {kSha256 + "  cafe", TKind::Ready, k64Digits, kSha256, "cafe"},
        {"\\" + kMd5 + "  a\\\\b\\nc", TKind::Ready, "md4 md5 ripemd128", kMd5, "a\\b\nc"},
        {"SHA256 (abc.txt) = " + kSha256, TKind::Ready, "sha256", kSha256, "abc.txt"},
        {"SHA2-256(abc.txt)= " + kSha256, TKind::Ready, "sha256", kSha256, "abc.txt"},
        {"RMD160 (f(1).iso) = " + kSha1, TKind::Ready, "ripemd160", kSha1, "f(1).iso"},
        {"RIPEMD128   (abc) = " + kRipemd128, TKind::Ready, "ripemd128", kRipemd128, "abc"},
        {"\\MD5 (x\\ry) = " + kMd5, TKind::Ready, "md5", kMd5, "x\ry"},
        // b2sum's, sha3sum's and OpenSSL's tags narrow a shared length to one algorithm.
        {"BLAKE2b (abc.txt) = " + kSha256 + kSha256, TKind::Ready, "blake2b", kSha256 + kSha256, "abc.txt"},
        {"BLAKE2B-512(abc.txt)= " + kSha256 + kSha256, TKind::Ready, "blake2b", kSha256 + kSha256, "abc.txt"},
        {"BLAKE2b-256 (abc.txt) = " + kSha256, TKind::Ready, "blake2b256", kSha256, "abc.txt"},
        {"BLAKE2S-256(abc.txt)= " + kSha256, TKind::Ready, "blake2s256", kSha256, "abc.txt"},
        {"SHA3-256 (abc.txt) = " + kSha256, TKind::Ready, "sha3-256", kSha256, "abc.txt"},
        {"SHA3-256(abc.txt)= " + kSha256, TKind::Ready, "sha3-256", kSha256, "abc.txt"},
        {"BLAKE2b (abc) = " + kSha256, TKind::Malformed, "", "", ""},
        {"# a comment", TKind::Skip, "", "", ""},
        {"", TKind::Skip, "", "", ""},
        {"MD5 (abc) = " + kSha256, TKind::Malformed, "", "", ""},           // the tag's length decides
        {std::string(63, 'a') + "  abc", TKind::Malformed, "", "", ""},     // no algorithm of 63 digits
        {"\\" + kMd5 + "  bad\\escape", TKind::Malformed, "md4 md5 ripemd128", "", ""},
        {kMd5 + std::string("  a\0b", 5), TKind::Malformed, "", "", ""},
        {kMd5, TKind::Malformed, "", "", ""},
    };
    for (const TCase& C : Cases) {
        TColumnForm Form = TColumnForm::Undecided;
        const TChecksumLine Read = ReadChecksumLine(C.Line, {}, Form);
        EXPECT_EQ(Read.Kind, C.Kind) << C.Line;
        EXPECT_EQ(NamesOf(Read.Candidates), C.Candidates) << C.Line;
        EXPECT_EQ(Read.Digest, C.Digest) << C.Line;
        EXPECT_EQ(Read.Name, C.Name) << C.Line;
    }
}

TEST(ChecksumText, AllowedAlgorithmsAndTheFirstFormDecide)
{
    const TEngineEntry* Md5[] = {&EngineNamed("md5")};
    TColumnForm Form = TColumnForm::Undecided;
    EXPECT_EQ(NamesOf(ReadChecksumLine(kMd5 + "  abc", Md5, Form).Candidates), "md5");
    const TChecksumLine Refused = ReadChecksumLine("SHA1 (abc) = " + kSha1, Md5, Form);
    EXPECT_EQ(Refused.Kind, TChecksumLine::TKind::Malformed);
    EXPECT_EQ(Refused.Tagged, &EngineNamed("sha1")); // still named, for the message

    // Marked first: a one-blank line is then no line; reversed first: the blank is the name's.
    EXPECT_EQ(ReadChecksumLine(kMd5 + " abc", {}, Form).Kind, TChecksumLine::TKind::Malformed);
    Form = TColumnForm::Undecided;
    EXPECT_EQ(ReadChecksumLine(kMd5 + " abc", {}, Form).Name, "abc");
    EXPECT_EQ(ReadChecksumLine(kMd5 + "  abc", {}, Form).Name, " abc");
}

std::string Output(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        std::array<char, 512> Buffer{};
        while (std::fgets(Buffer.data(), static_cast<int>(Buffer.size()), Pipe) != nullptr)
            Output += Buffer.data();
        ::pclose(Pipe);
    }
    return Output;
}

// One table of lines, each fed to orvanta-sum -c as a list and to the window as the
// clipboard, for a file "abc" of the name the line gives. Where both read the line,
// both give the same verdict: orvanta-sum's OK where one of the window's candidates
// gives the pasted digest, FAILED where none does.
TEST(ChecksumText, TheCheckerAndTheWindowAgree)
{
    struct TCase {
        std::string Line;
        std::string Name; // the file the line names
        bool WindowOnly;  // a pasted form that is no checksum line
    };
    std::string Off = kMd5;
    Off.back() = '3';
    const TCase Cases[] = {
        {kMd5 + "  abc.txt", "abc.txt", false},
        {kRipemd128 + "  abc.txt", "abc.txt", false},
        {Off + "  abc.txt", "abc.txt", false},
        {kSha1 + " *abc.txt", "abc.txt", false},
        {kSha1 + " abc.txt", "abc.txt", false},
        {kSha1 + "\tabc.txt", "abc.txt", false},
        {kSha256 + "  cafe", "cafe", false},
        {kSha256 + "  2024-01-05", "2024-01-05", false},
        {kSha256 + "  with space", "with space", false},
        {"\\" + kMd5 + "  back\\\\slash", "back\\slash", false},
        {"SHA256 (abc.txt) = " + kSha256, "abc.txt", false},
        {"sha-256 (abc.txt) = " + kSha256, "abc.txt", false},
        {"SHA2-256(abc.txt)= " + kSha256, "abc.txt", false},
        {"MD4 (abc.txt) = " + kMd5, "abc.txt", false},
        {"RMD128 (abc.txt) = " + kRipemd128, "abc.txt", false},
        {"RIPEMD-160(abc.txt)= " + kSha1, "abc.txt", false},
        {"SHA256: " + kSha256, "abc.txt", true},
        {"0x" + kMd5, "abc.txt", true},
        {kMd5 + ".", "abc.txt", true},
    };
    const TTempDir Dir;
    for (const TCase& C : Cases) {
        const std::string File = Dir.Write(C.Name, "abc");
        std::ofstream(Dir.Path("list")) << C.Line << "\n";
        const std::string Checker = Output("cd '" + Dir.Path("") + "' && " ORVANTA_SUM_PROGRAM " -c list 2>/dev/null");
        const bool CheckerRead = !Checker.empty();

        const TPastedDigests Pasted = ReadPastedDigests(C.Line, C.Name, Engines().front());
        ASSERT_EQ(Pasted.Problem, "") << C.Line;
        const auto DigestOf = [&](const TEngineEntry& Engine) {
            return ComputeFileDigestText(Engine.Class(), Engine.DigestBytes, File, nullptr).DigestText;
        };
        const auto NameOf = [](const TEngineEntry& Engine) { return std::string(Engine.Name); };
        const bool Matches = JudgePasted(Pasted, DigestOf, NameOf).Match;
        EXPECT_EQ(CheckerRead, !C.WindowOnly) << C.Line << "\n" << Checker;
        if (CheckerRead) {
            EXPECT_EQ(Checker, C.Name + (Matches ? ": OK\n" : ": FAILED\n")) << C.Line;
        }
        std::remove(File.c_str());
    }
}

} // namespace
} // namespace orvanta
