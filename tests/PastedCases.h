/*
 * Builds a table of pasted texts, each paired with an expected verdict and, where it matters, the
 * expected wording. PastedCases makes most texts at run time by cutting, joining and altering the
 * digest constants: Upper changes the case of letters, and Off spoils a digest while keeping its
 * length. An entry also carries the name of the file being checked and the algorithm selected
 * beforehand, so one digest can be tried under different names and selections. Nothing here parses
 * or judges: a test has to run the text and compare the answer with Expect and Says.
 */
#pragma once

// What people paste to compare with a file, and the verdict each must give, for a file
// holding "abc". The tests judge every text (pasted_digests_test.cpp); the build writes
// every text into the checksum text fuzzer's corpus (fuzz/write_pasted_corpus.cpp), so
// the two cannot drift apart.

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::pasted_cases {

// Digests of "abc".
inline const std::string kMd4 = "a448017aaf21d8525fc10ae87aa6729d";
// At 32 digits it is as long as an MD4 or RIPEMD-128 digest, so length alone does not name its
// algorithm: one case pastes it with md4 selected and still expects Match.
inline const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
// Its 40 digits cannot be a digest of the default selection, sha256, yet cases that paste it
// without naming an algorithm expect Match.
inline const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
// Cases cut these 64 digits at fixed offsets, and the certutil and grouped cases spell them out by
// hand, so a change here has to be repeated there.
inline const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The two literals join into 128 digits; the cases cut them into halves of 64 or quarters of 32,
// the last quarter starting at offset 96.
inline const std::string kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                   "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

// Differ means a digest was understood but does not fit the file; Problem means the text gave
// nothing that could be compared, such as a 63-digit string or an algorithm without an engine.
enum class TExpect { Match, Differ, Problem };

// The table fills this aggregate by position, so the order of the members is part of every entry.
// A new member belongs at the end with a default value, or the existing entries would shift or
// stop compiling.
struct TPastedCase {
    const char* What;
    // Raw bytes, not necessarily valid UTF-8: some cases hold a byte order mark, CRLF line ends or
    // a lone \xE9.
    std::string Text;
    // The verdict on the whole text, not on one line: a labelled block whose SHA-256 and MD5 are
    // right but whose SHA-1 is off by a digit is Differ.
    TExpect Expect;
    // Problem: the sentence, exactly. Match, Differ: text the notes or section titles
    // must hold (empty: nothing asked).
    std::string Says;
    // The name of the file being checked, without a directory; texts may give a path such as
    // ./release/dl.iso and still mean it. An entry that sets Chosen must write this out too, even
    // when it is the default.
    std::string BaseName = "dl.iso";
    // A selection the text may overrule: with sha1 chosen, lines for MD5 and SHA256 alone still
    // expect Match. Being a view, it must refer to characters that outlive the entry, as string
    // literals do.
    std::string_view Chosen = "sha256"; // the window's list
};

// Works on its own copy, so the shared constants stay lower case.
inline std::string Upper(std::string Text)
{
    // Moves only ASCII a to z, whatever the locale: 'b' is 98, and 98 - 97 + 65 gives 66, 'B'.
    // Digits and other bytes pass through unchanged.
    for (char& C : Text)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Text;
}

inline std::string Off(std::string Digest) // the last digit changed
{
    // A final 0 becomes 1 and anything else becomes 0, so the result differs from the input
    // whatever it ended in: kSha256 ends in d and comes back ending in 0. The length stays the
    // same, which makes the case a wrong digest rather than a malformed one. Applying it twice
    // need not restore the digest, and the text must not be empty, as back() needs a last
    // character.
    Digest.back() = Digest.back() == '0' ? '1' : '0';
    return Digest;
}

// Each call builds the whole list again and hands it over by value, so a caller that needs it
// repeatedly should keep the result, and one that iterates over it owns what it walks.
inline std::vector<TPastedCase> PastedCases()
{
    using enum TExpect;
    // U+00A0 in UTF-8. Kept as a separate string because a \x escape takes in every hexadecimal
    // digit that follows it: written directly before 8F01CFEA, \xA0 would run on into the digest.
    // The thin space further down ends its literal early for the same reason.
    const std::string Nbsp = "\xC2\xA0";
    // The tail of a sentence, so it can be asked for alone or after "A match under MD5 ", which
    // also fixes the algorithm named.
    const std::string Weak = "shows that the file was not damaged in transfer, not that nobody tampered with it.";
    // A fragment that leaves both file names open; where they matter, the renamed checksum file
    // case spells out the full sentence.
    const std::string Other = "names another file than";
    // Positions in the expected messages count from 1: substr(0, 16) + "O" + substr(17) replaces
    // the character at index 16, reported as position 17, and keeps the length at 64. Likewise
    // substr(1) drops one digit of 64, hence the message about 63. Runs of 64 zeros or ones act as
    // other files' digests of SHA-256 length. In the split SHA-512 case, Off touches the second
    // half only, so a checker that looked at the first half alone would wrongly report a match.
    return {
        // Split and wrapped digests: every reading is tried.
        {"SHA-512 in two halves on one line", kSha512.substr(0, 64) + " " + kSha512.substr(64), Match, ""},
        {"SHA-256 in two halves", kSha256.substr(0, 32) + "  " + kSha256.substr(32), Match, ""},
        {"SHA-256 wrapped under the file's name", "dl.iso\n" + kSha256.substr(0, 32) + "\n" + kSha256.substr(32),
            Match, ""},
        {"SHA-512 wrapped over four lines", "dl.iso\n" + kSha512.substr(0, 32) + "\n" + kSha512.substr(32, 32) + "\n"
                + kSha512.substr(64, 32) + "\n" + kSha512.substr(96),
            Match, ""},
        {"two halves, one digit off", kSha512.substr(0, 64) + " " + Off(kSha512).substr(64), Differ, ""},
        {"the same half twice never matches", kSha256.substr(0, 32) + " " + kSha256.substr(0, 32), Differ, ""},
        {"a file truly named in hex", kSha256 + "  cafe", Match, "", "cafe"},
        {"a file named in hex, another's digest", Off(kSha256) + "  cafe", Differ, "", "cafe"},
        {"a file called 2024-01-05", kSha256 + "  2024-01-05", Match, "", "2024-01-05"},
        {"a name of hex digits above the digest", "cafe\n" + kMd5, Match, Weak, "cafe", "md5"},

        // Algorithms no engine here has: never compared under another of that length.
        {"SHAKE256 tagged line", "SHAKE256 (dl.iso) = " + kSha256, Problem, "SHAKE256 digests cannot be checked here."},
        {"SM3 label over the SHA-256 digits", "SM3: " + kSha256, Problem, "SM3 digests cannot be checked here."},
        {"xxHash list of a PKGBUILD", "xxh128sums=('" + kMd5 + "')", Problem, "xxHash digests cannot be checked here."},
        {"CRC32 label", "CRC32: 352441c2", Problem, "CRC32 digests cannot be checked here."},
        {"openssl's tag of SHAKE128", "SHAKE128(dl.iso)= " + kSha256, Problem, "SHAKE128 digests cannot be checked here."},
        {"SM3 beside SHA-256: SHA-256 decides", "SHA-256: " + kSha256 + "\nSM3: " + Off(kSha256), Match,
            "The SM3 digest was not checked: SM3 digests cannot be checked here."},

        // Blocks of labelled lines, several lines for one file: all count.
        {"labelled block", "SHA-256: " + kSha256 + "\nSHA-1: " + kSha1 + "\nMD5: " + kMd5, Match, "SHA-1 of dl.iso"},
        {"labelled block, SHA-1 off", "SHA-256: " + kSha256 + "\nSHA-1: " + Off(kSha1) + "\nMD5: " + kMd5, Differ,
            "SHA-1 of dl.iso"},
        {"BSD lines, the list at SHA-1", "MD5 (dl.iso) = " + kMd5 + "\nSHA256 (dl.iso) = " + kSha256, Match, "", "dl.iso",
            "sha1"},
        {"BSD lines, one off", "MD5 (dl.iso) = " + kMd5 + "\nSHA256 (dl.iso) = " + Off(kSha256), Differ,
            "SHA-2 (256) of dl.iso"},
        {"a checksum file: the line naming the file",
            kMd5 + "  other.txt\n" + std::string(64, '0') + "  other.txt\n" + kSha256 + "  ./release/dl.iso\r\n"
                + std::string(64, '1') + "  dl.iso.sig\n",
            Match, ""},
        {"a checksum file: the line naming the file differs", kSha256 + "  dl.iso.asc\n" + Off(kSha256) + " *dl.iso\n",
            Differ, ""},

        // A browser renamed the file.
        {"renamed: the line names the old name", "SHA256 (ubuntu.iso) = " + kSha256, Match, Other, "ubuntu (1).iso"},
        {"renamed: a checksum file", std::string(64, '0') + "  other.iso\n" + kSha256 + "  ubuntu.iso\n", Match,
            "The digest is the one given for ubuntu.iso, which names another file than ubuntu (1).iso.",
            "ubuntu (1).iso"},
        {"renamed: no line matches", std::string(64, '0') + "  other.iso\n" + Off(kSha256) + "  ubuntu.iso\n", Differ,
            "", "ubuntu (1).iso"},

        // What pages give.
        {"PowerShell table",
            "\r\nAlgorithm       Hash                                                                   Path\r\n"
            "---------       ----                                                                   ----\r\n"
            "SHA256          " + Upper(kSha256) + "       C:\\Users\\me\\Downloads\\dl.iso\r\n",
            Match, ""},
        {"PowerShell list", "\nAlgorithm : SHA256\nHash      : " + Upper(kSha256) + "\nPath      : C:\\Users\\me\\dl.iso\n",
            Match, ""},
        {"PowerShell list of SHA-1, the list at SHA-256",
            "Algorithm : SHA1\nHash      : " + Upper(kSha1) + "\nPath      : C:\\dl.iso\n", Match, Weak},
        {"no-break spaces between digest and name", kSha256 + Nbsp + Nbsp + "dl.iso", Match, ""},
        {"no-break spaces around =", "SHA256 (dl.iso)" + Nbsp + "=" + Nbsp + kSha256, Match, ""},
        {"Digest: sha256:", "Digest: sha256:" + kSha256, Match, ""},
        {"JSON", "{\n  \"name\": \"dl.iso\",\n  \"digest\": \"sha256:" + kSha256 + "\"\n}", Match, ""},
        {"Markdown row", "| dl.iso | " + kSha256 + " |", Match, ""},
        {"Markdown table with a header",
            "| File | MD5 | SHA-256 |\n|------|-----|:-------:|\n| dl.iso | " + kMd5 + " | " + kSha256 + " |\n", Match,
            ""},
        {"Markdown header naming MD5 over a wrong MD5", "| File | MD5 |\n|---|---|\n| dl.iso | " + Off(kMd5) + " |",
            Differ, "MD5 of dl.iso"},
        {"curly quotes", "\xE2\x80\x9C" + kSha256 + "\xE2\x80\x9D", Match, ""},
        {"guillemets", "\xC2\xAB" + kSha256 + "\xC2\xBB", Match, ""},
        {"soft hyphen inside", kSha256.substr(0, 20) + "\xC2\xAD" + kSha256.substr(20), Match, ""},
        {"word joiner and zero-width space inside",
            kSha256.substr(0, 10) + "\xE2\x81\xA0" + kSha256.substr(10, 30) + "\xE2\x80\x8B" + kSha256.substr(40), Match,
            ""},
        {"a stray O", kSha256.substr(0, 16) + "O" + kSha256.substr(17), Problem,
            "The digest has \"O\" at position 17, which is not a hexadecimal digit."},
        {"a stray g after a label", "SHA256: " + kSha256.substr(0, 40) + "g" + kSha256.substr(41), Problem,
            "The digest has \"g\" at position 41, which is not a hexadecimal digit."},

        // What a match means.
        {"MD5 is weak", kMd5, Match, "A match under MD5 " + Weak, "dl.iso", "md5"},
        {"RIPEMD-128 line", "RMD128 (dl.iso) = c14a12199c66e4ba84636b0f69144c77", Match, "A match under RIPEMD-128 " + Weak},
        {"signed checksum file",
            "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n- " + kSha256 + "  dl.iso\n" + std::string(64, '0')
                + "  other.iso\n-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n=abcd\n-----END PGP SIGNATURE-----\n",
            Match, "The text came with an OpenPGP signature, which was not checked here."},
        {"signed checksum file, line off",
            "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\n" + Off(kSha256) + "  dl.iso\n-----BEGIN PGP SIGNATURE-----\n"
                "\n" + kSha256 + "\n-----END PGP SIGNATURE-----\n",
            Differ, "which was not checked here"},

        // Every form read before.
        {"bare, upper case, blank lines around", "\n  " + Upper(kSha256) + " \r\n", Match, ""},
        {"groups with no-break and thin spaces",
            "BA7816BF" + Nbsp + "8F01CFEA\xE2\x80\x89" "414140DE 5DAE2223 B00361A3 96177A9C B410FF61 F20015AD", Match, ""},
        {"colons and dashes", "90:01:50:98:3c:d2:4f:b0-d6:96:3f:7d-28:e1:7f:72", Match, "", "dl.iso", "md5"},
        {"0x and a full stop", "0x" + kMd5 + ".", Match, "", "dl.iso", "md4"},
        {"a label in words", "Checksum (SHA-256): " + kSha256, Match, ""},
        {"a label without a blank", "md5:" + kMd5, Match, ""},
        {"a label naming no algorithm", "Checksum: " + kSha1, Match, ""},
        {"certutil", "SHA256 hash of dl.iso:\nba 78 16 bf 8f 01 cf ea 41 41 40 de 5d ae 22 23 b0 03 61 a3 96 17 7a 9c b4 10"
                     " ff 61 f2 00 15 ad\nCertUtil: -hashfile command completed successfully.\r\n",
            Match, ""},
        {"shasum, binary mode", kSha1 + " *dl.iso\n", Match, ""},
        {"byte order mark and CRLF", "\xEF\xBB\xBF" + kSha256 + "  dl.iso\r\n", Match, ""},
        {"one line copied on purpose, another name", kSha256 + "  release-1.2.iso", Match, Other},
        {"names, then hexes: the one under the file's name",
            "other.iso\n" + std::string(64, '0') + "\ndl.iso\n" + kSha256 + "\n", Match, ""},
        {"a tagged line of MD4, the list at MD5", "MD4 (dl.iso) = " + kMd4, Match, "MD4 of dl.iso", "dl.iso", "md5"},
        {"one digit off", Off(kSha256), Differ, "SHA-2 (256) of dl.iso"},
        {"32 digits off: every algorithm of that length", Off(kMd5), Differ, "None of MD4, MD5, RIPEMD-128 gives this digest."},
        {"a length no algorithm gives", kSha256.substr(1), Problem,
            "The clipboard holds 63 hexadecimal digits: no algorithm here gives a digest of that length."},
        {"a label of another length", "MD5: " + kSha256, Problem,
            "The clipboard holds a 64-digit digest labelled MD5, which gives 32 digits."},
        {"a separator at the edge", ":" + kMd5, Problem, "The clipboard holds no digest."},
        // Names are bytes: one that is not UTF-8 is still the file's, and é in UTF-8 is not é in Latin-1.
        {"a name that is not UTF-8", kSha256 + "  caf\xE9.iso\n" + std::string(64, '0') + "  other.iso\n", Match, "",
            "caf\xE9.iso"},
        {"the same name in another encoding", kSha256 + "  caf\xE9.iso\n" + std::string(64, '0') + "  other.iso\n", Match,
            Other, "caf\xC3\xA9.iso"},
        {"words", "see the web page", Problem, "The clipboard holds no digest."},
        {"nothing", "", Problem, "The clipboard holds no digest."},
        {"a signature's base64 alone", "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----",
            Problem, "The clipboard holds no digest."},
    };
}

} // namespace orvanta::pasted_cases
