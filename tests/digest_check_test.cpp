// Comparing with a pasted digest and writing checksum lines, without a window: what the
// hash field's menu and Ctrl+V rely on.

#include "TempDir.h"

#include "app/DigestCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using TKind = TClipboardDigest::TKind;

// Matches the item text exactly and throws when no row has it, so a misspelt row in a test table
// fails the test instead of quietly running with another row. The reference points into the list
// that AlgorithmChoices() gives, so it must not outlive that list.
const TAlgorithmChoice& RowCalled(std::string_view ItemText)
{
    for (const TAlgorithmChoice& Row : AlgorithmChoices())
        if (Row.ItemText == ItemText)
            return Row;
    throw std::logic_error("no such row");
}

// Makes Text one word for a POSIX shell. Inside single quotes only the quote itself is special, so
// backslashes and blanks pass unchanged, while each quote closes the string, adds an escaped quote
// and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& Text)
{
    std::string Out = "'";
    for (const char C : Text)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

// Digests of "abc".
const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// 32 digits, a length that MD4 and RIPEMD-128 share, so without a label this digest fits three
// rows.
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
// 40 digits, a length shared with RIPEMD-160.
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";

TEST(ChecksumLine, TwoColumnsForTheCoreutilsAlgorithmsTagsForTheOthers)
{
    // Expected holds lower-case digits while the digest passed in is upper case, so each case also
    // checks that ChecksumLine lowers the digits.
    struct TCase {
        std::string_view Engine;
        std::string_view Name;
        std::string Expected;
    };
    const TCase Cases[] = {
        {"md5", "abc.txt", kMd5 + "  abc.txt"},
        {"sha1", "abc.txt", kSha1 + "  abc.txt"},
        {"md4", "abc.txt", "MD4 (abc.txt) = a448017aaf21d8525fc10ae87aa6729d"},
        {"ripemd160", "a b", "RIPEMD160 (a b) = 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        // Names that would break the line are escaped, the line led by a backslash.
        {"md5", "a\\b\nc", "\\" + kMd5 + "  a\\\\b\\nc"},
        {"tiger", "x\ry", "\\TIGER (x\\ry) = 2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
    };
    // The digest passed in for each engine, looked up with at(), which throws for a missing key: a
    // case for a further engine needs an entry here too.
    const std::map<std::string_view, std::string> Upper{{"md5", "900150983CD24FB0D6963F7D28E17F72"},
        {"sha1", "A9993E364706816ABA3E25717850C26C9CD0D89D"}, {"md4", "A448017AAF21D8525FC10AE87AA6729D"},
        {"ripemd160", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {"tiger", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"}};
    for (const TCase& C : Cases)
        EXPECT_EQ(ChecksumLine(EngineNamed(C.Engine), Upper.at(C.Engine), C.Name), C.Expected) << C.Engine;
}

// The lines are for other programs to read: every row's line, for an awkward name, is
// read back by orvanta-sum -c, and the two-column ones by the coreutils tool as well.
TEST(ChecksumLine, CheckersReadTheLinesBack)
{
    const TTempDir Dir;
    // The backslash name takes the escaped form of the line through the real checkers, not just
    // through a string comparison.
    for (const std::string Name : {"plain.iso", "with space", "back\\slash"}) {
        const std::string File = Dir.Write(Name, "the file's bytes");
        for (const TAlgorithmChoice& Row : AlgorithmChoices()) {
            const TFileDigestResult Digest = ComputeFileDigestText(*Row.EngineClass, Row.DigestBytes, File, nullptr);
            ASSERT_EQ(Digest.Status, TFileDigestStatus::Ok);
            // The same entry shapes the line and supplies the name given to -a below, so the two
            // cannot disagree about the algorithm.
            const TEngineEntry& Engine = EngineOfChoice(Row);
            // The line carries the bare name, not the path of the file, which is why the commands
            // below first change into the directory.
            const std::string Line = ChecksumLine(Engine, Digest.DigestText, Name);
            // The temporary stream is flushed and closed at the end of this statement, before a
            // checker opens the file. Opening it truncates it, so sums holds just the line of the
            // current row.
            std::ofstream(Dir.Path("sums")) << Line << "\n";

            // With && a failed cd makes the whole command fail, so the checker can't run in some
            // other directory.
            const std::string InDir = "cd " + Quoted(Dir.Path("")) + " && ";
            // A two-column line does not say its algorithm: orvanta-sum is told it, as for
            // any 32-digit line.
            const std::string Check = InDir + ORVANTA_SUM_PROGRAM " -c --status -a " + std::string(Engine.Name) + " sums";
            // With --status the checker prints no verdict, so the exit code is the result: zero
            // means the line was understood and the digest matched.
            EXPECT_EQ(std::system(Check.c_str()), 0) << Line;
            // None of the names above contains " = ", so its absence shows that the line has the
            // two-column form.
            if (Line.find(" = ") == std::string::npos) {
                // Builds names such as md5sum or sha256sum. The tool has to be on the PATH: a
                // command the shell can't find gives a nonzero code and fails the test.
                const std::string Tool = std::string(Engine.Name) + "sum";
                EXPECT_EQ(std::system((InDir + Tool + " -c --status sums").c_str()), 0) << Line;
            }
        }
    }
}

// The item texts of the rows a found digest may be of.
std::string CandidatesOf(const TClipboardDigest& Found)
{
    // The rows come as one string, such as "SHA-1, RIPEMD-160", so the tests check the order of
    // the candidates as well as which they are.
    return ItemTexts(Found.Candidates);
}

TEST(FindDigest, ReadsEveryFormAPersonPastes)
{
    // Digest is the text with its separators and 0x removed but its letter case kept as pasted.
    // Digest and Candidates are both empty for every kind other than Found.
    struct TCase {
        const char* What;
        std::string Clipboard;
        std::string_view Row; // the list's choice
        TKind Kind;
        std::string Digest;
        std::string Candidates;
    };
    const std::string Sha256Upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // The three rows that give 32 digits. They are expected whenever nothing in the text names the
    // algorithm, even if the list stands on one of them.
    const std::string Md5Rows = "MD4, MD5, RIPEMD-128";
    // The UTF-8 bytes of U+00A0 and U+2009, blanks that web pages put between groups of digits.
    const std::string Nbsp = "\xC2\xA0", Thin = "\xE2\x80\x89";
    // Length and label outrank the list: 64 digits are found as SHA-2 (256) with the list on MD4.
    // The list's row matters when several tagged lines name the file: on SHA-1 it selects that
    // line out of three, on TIGER the result is Ambiguous. Names are compared by their last path
    // part and in full, so ./release/abc.txt matches and abc.txt.sig doesn't. A lone line for
    // ubuntu.iso is still accepted, but two lines for other files give NotNamed.
    const TCase Cases[] = {
        {"bare, lower case", kSha256, "SHA-2 (256)", TKind::Found, kSha256, "SHA-2 (256)"},
        {"bare, upper case, blank lines around", "\n  " + Sha256Upper + " \r\n", "SHA-2 (256)", TKind::Found,
            Sha256Upper, "SHA-2 (256)"},
        {"groups with spaces", "BA7816BF 8F01CFEA 414140DE 5DAE2223 B00361A3 96177A9C B410FF61 F20015AD", "MD4",
            TKind::Found, Sha256Upper, "SHA-2 (256)"},
        {"groups with no-break and thin spaces", "BA7816BF" + Nbsp + "8F01CFEA" + Thin + "414140DE 5DAE2223" + Nbsp
                + "B00361A3 96177A9C B410FF61 F20015AD",
            "MD4", TKind::Found, Sha256Upper, "SHA-2 (256)"},
        {"colons and dashes", "90:01:50:98:3c:d2:4f:b0-d6:96:3f:7d-28:e1:7f:72", "MD5", TKind::Found, kMd5, Md5Rows},
        {"a length several algorithms give, whatever the list", kMd5, "SHA-2 (256)", TKind::Found, kMd5, Md5Rows},
        {"40 digits", kSha1, "RIPEMD-160", TKind::Found, kSha1, "SHA-1, RIPEMD-160"},
        {"a label narrows", "SHA256: " + kSha256, "MD4", TKind::Found, kSha256, "SHA-2 (256)"},
        {"a label without a blank", "md5:" + kMd5, "MD4", TKind::Found, kMd5, "MD5"},
        {"a label in words", "Checksum (RIPEMD-128): " + kMd5, "MD5", TKind::Found, kMd5, "RIPEMD-128"},
        {"a label naming no algorithm", "Checksum: " + kMd5, "MD5", TKind::Found, kMd5, Md5Rows},
        {"0x and a full stop", "0x" + kMd5 + ".", "MD5", TKind::Found, kMd5, Md5Rows},
        {"byte order mark, CRLF", "\xEF\xBB\xBF" + kSha256 + "\r\n", "MD5", TKind::Found, kSha256, "SHA-2 (256)"},
        {"the file's name, then the hex", "abc.txt\n" + kSha256 + "\n", "MD5", TKind::Found, kSha256, "SHA-2 (256)"},
        {"a name of hex digits, then the hex", "cafe\n" + kMd5, "MD5", TKind::Found, kMd5, Md5Rows},
        {"names, then hexes: the one after the file's name",
            "other.iso\n" + std::string(64, '0') + "\nabc.txt\n" + kSha256 + "\n", "MD5", TKind::Found, kSha256,
            "SHA-2 (256)"},
        {"two-column line of another name", kSha256 + "  ubuntu.iso", "SHA-2 (256)", TKind::Found, kSha256,
            "SHA-2 (256)"},
        {"two-column line, binary mode", kMd5 + " *abc.txt\n", "MD5", TKind::Found, kMd5, Md5Rows},
        {"two-column line with one blank", kMd5 + " abc.txt", "MD5", TKind::Found, kMd5, Md5Rows},
        {"two-column line with a tab", kMd5 + "\tabc.txt", "MD5", TKind::Found, kMd5, Md5Rows},
        // A name made of hex digits never joins the digest.
        {"a file called cafe", kSha256 + "  cafe", "MD5", TKind::Found, kSha256, "SHA-2 (256)"},
        {"a file called 2024-01-05", kSha256 + "  2024-01-05", "MD5", TKind::Found, kSha256, "SHA-2 (256)"},
        {"tagged line", "SHA256 (abc.txt) = " + kSha256, "SHA-2 (256)", TKind::Found, kSha256, "SHA-2 (256)"},
        {"tagged line, another spelling", "SHA2-256 (abc.txt) = " + kSha256, "MD4", TKind::Found, kSha256,
            "SHA-2 (256)"},
        {"tagged line of another algorithm than the list's", "MD5 (abc.txt) = " + kMd5, "MD4", TKind::Found, kMd5,
            "MD5"},
        {"comment and line", "# SHA-256 of the release\n" + kSha256 + "  abc.txt\n", "SHA-2 (256)", TKind::Found,
            kSha256, "SHA-2 (256)"},
        {"checksum file: the line naming the file",
            kMd5 + "  other.txt\n" + std::string(64, '0') + "  other.txt\n" + kSha256 + "  ./release/abc.txt\r\n"
                + std::string(64, '1') + "  abc.txt.sig\n",
            "SHA-2 (256)", TKind::Found, kSha256, "SHA-2 (256)"},
        {"tagged file: the line of the chosen algorithm",
            "MD5 (abc.txt) = " + kMd5 + "\nSHA1 (abc.txt) = " + kSha1 + "\nSHA256 (abc.txt) = " + kSha256 + "\n",
            "SHA-1", TKind::Found, kSha1, "SHA-1"},
        {"tagged file, the list on none of its algorithms: no guess",
            "MD5 (abc.txt) = " + kMd5 + "\nSHA256 (abc.txt) = " + kSha256 + "\n", "TIGER", TKind::Ambiguous, "", ""},
        {"checksum file without the file", kMd5 + "  one\n" + kMd5 + "  two\n", "MD5", TKind::NotNamed, "", ""},
        {"checksum file naming the file twice, differently",
            kMd5 + "  a/abc.txt\n" + std::string(32, 'f') + "  b/abc.txt\n", "MD5", TKind::Ambiguous, "", ""},
        {"a length no algorithm gives", kSha256.substr(1), "SHA-1", TKind::WrongLength, "", ""},
        {"a label of another length", "MD5: " + kSha256, "MD5", TKind::WrongLength, "", ""},
        {"a separator at the edge is no digest", ":" + kMd5, "MD5", TKind::None, "", ""},
        {"hex split over lines is no digest", kMd5.substr(0, 16) + "\n" + kMd5.substr(16), "MD5", TKind::None, "", ""},
        {"words", "hello world", "MD5", TKind::None, "", ""},
        {"nothing", "", "MD5", TKind::None, "", ""},
    };
    for (const TCase& C : Cases) {
        const TClipboardDigest Found = FindDigest(C.Clipboard, RowCalled(C.Row), "abc.txt");
        // These checks don't stop the loop, so one run reports every failing case, each by its
        // What text.
        EXPECT_EQ(Found.Kind, C.Kind) << C.What;
        EXPECT_EQ(Found.Digest, C.Digest) << C.What;
        EXPECT_EQ(CandidatesOf(Found), C.Candidates) << C.What;
    }
}

TEST(FindDigest, SaysWhatTheClipboardHoldsInstead)
{
    struct TCase {
        std::string Clipboard;
        std::string Message;
    };
    // The first text has 63 digits because substr(1) drops one from 64. In the fourth, the two
    // lines name the same file with digests of 32 and 40 digits.
    const TCase Cases[] = {
        {kSha256.substr(1), "The clipboard holds 63 hexadecimal digits: no algorithm here gives a digest of that length."},
        {"MD5: " + kSha256, "The clipboard holds a 64-digit digest labelled MD5, which gives 32 digits."},
        {kMd5 + "  one\n" + kMd5 + "  two\n", "The clipboard holds checksum lines, but none for abc.txt."},
        {kMd5 + "  abc.txt\n" + kSha1 + "  abc.txt\n", "The clipboard holds different digests for abc.txt."},
        {"see the web page", "The clipboard holds no digest."},
    };
    for (const TCase& C : Cases) {
        // TIGER is the algorithm of none of these digests, so the list's choice can't settle the
        // two differing lines for abc.txt.
        const TClipboardDigest Found = FindDigest(C.Clipboard, RowCalled("TIGER"), "abc.txt");
        EXPECT_NE(Found.Kind, TKind::Found) << C.Clipboard;
        // The name is passed again because two of the messages quote it.
        EXPECT_EQ(DescribeNoDigest(Found, "abc.txt"), C.Message);
    }
}

TEST(SameDigest, WholeLengthCaseIgnoredNothingElse)
{
    const std::string Upper = "900150983CD24FB0D6963F7D28E17F72";
    EXPECT_TRUE(SameDigest(Upper, kMd5));
    EXPECT_TRUE(SameDigest(kMd5, kMd5));
    // The true last digit is 2, so a comparison that stops one digit early would wrongly accept
    // this.
    EXPECT_FALSE(SameDigest(Upper, kMd5.substr(0, 31) + "3")); // the last digit
    EXPECT_FALSE(SameDigest(Upper, "000150983cd24fb0d6963f7d28e17f72")); // the first
    EXPECT_FALSE(SameDigest(Upper, kMd5.substr(0, 31)));                 // a prefix
    EXPECT_FALSE(SameDigest(Upper, kMd5 + "0"));
    // An empty text is a prefix of every digest, so comparing only the shorter length would accept
    // it.
    EXPECT_FALSE(SameDigest("", kMd5));
}

TEST(AlignedDigests, MarksEachDigitThatDiffers)
{
    // Both digests are shown in upper case and groups of eight, so a difference in case gets no
    // mark. The last digit stands after 11 label characters, 31 digits and 3 gaps, which puts its
    // mark in column 45, counted from zero.
    EXPECT_EQ(AlignedDigests("900150983CD24FB0D6963F7D28E17F72", "90d3ec88cd651c2a7c2617215c4a0222"),
        "File       90015098 3CD24FB0 D6963F7D 28E17F72\n"
        "Clipboard  90015098 3CD24FB0 D6963F7D 28E17F73\n"
        "                                             ^");
    // Equal digests get no line of marks and no newline at the end.
    EXPECT_EQ(AlignedDigests("A9", "a9"), "File       A9\nClipboard  A9");

    // 128 digits: two rows of 64; the marks sit under their digits.
    std::string File(128, 'A');
    std::string Clipboard = File;
    Clipboard[0] = 'B';
    // Digit 0 opens the first row and digit 127 closes the second, so each row has exactly one
    // mark.
    Clipboard[127] = 'B';
    const std::string Text = AlignedDigests(File, Clipboard);
    std::vector<std::string> Lines;
    // Splits at newlines and keeps empty lines. When find() gives npos, min() turns it into the
    // text's length, and Start then passes that length and ends the loop: "a\nb" gives starts 0
    // and 2, then 4 stops.
    for (std::size_t Start = 0; Start <= Text.size();) {
        const std::size_t End = std::min(Text.find('\n', Start), Text.size());
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    // File, clipboard and marks for the first row, a blank line, then the same three for the
    // second. It has to be an ASSERT because the indexes below rely on the count.
    ASSERT_EQ(Lines.size(), 7U);
    EXPECT_EQ(Lines[3], "");
    EXPECT_EQ(Lines[2], std::string(11, ' ') + "^");
    // The label "Clipboard" has only a small b, so the first capital B is the differing digit.
    EXPECT_EQ(Lines[5].find('B'), Lines[6].find('^'));
    // The mark is the last character of its line: no blanks follow it.
    EXPECT_EQ(Lines[6].size(), Lines[5].size());
}

} // namespace
} // namespace orvanta
