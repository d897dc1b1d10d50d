// The signature of a checksum list, checked by gpgv against keys made here with gpg in a
// private home: a good signer, one whose key the trusted keyring lacks, one whose key had
// expired and one whose key is revoked. Nothing here reads the user's own keys.

#include "TempDir.h"

#include "check/BesideFile.h"
#include "check/PastedDigests.h"
#include "check/Signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using TKind = TSignatureVerdict::TKind;

// The middle entry starts with dashes, so a clearsigned copy has to carry it as "-
// -----BEGIN-dash-line-----". Getting this exact text back from a check shows that the escape was
// undone.
const std::string kList = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc\n"
                          "-----BEGIN-dash-line-----  d\n"
                          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  empty\n";

// A word for the shell that starts gpg here (the test's own paths and arguments).
std::string Quoted(const std::string& Word)
{
    // Inside single quotes the shell takes each character literally, so only a quote itself needs
    // care: the word is closed, an escaped quote added and the word reopened, which turns it's
    // into 'it'\''s'. An empty word becomes '' and still counts as an argument, as the empty
    // passphrase needs.
    std::string Out = "'";
    for (char C : Word) {
        if (C == '\'')
            Out.append("'\\''");
        else
            Out.push_back(C);
    }
    return Out.append("'");
}

std::string ReadFile(const std::string& Path)
{
    // Binary mode keeps detached signatures byte for byte. A file that can't be opened reads as an
    // empty string, not as an error.
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Whole;
    Whole << In.rdbuf();
    return Whole.str();
}

// Keys and signatures, made once for the suite: key generation is the slow part.
class Signature : public ::testing::Test {
protected:
    // The order matters. The home exists before gpg runs, each key before it signs, and the
    // revoked key signs before its revocation is imported, since gpg won't sign with it
    // afterwards. The keyrings are exported last, so that the trusted one carries the revocation.
    static void SetUpTestSuite()
    {
        Dir = new TTempDir;
        Home = Dir->Path("home");
        std::filesystem::create_directory(Home);
        // Owner-only access, which gpg expects of its home directory.
        std::filesystem::permissions(Home, std::filesystem::perms::owner_all);
        // The "!" at the end of a time freezes gpg's clock there. The empty passphrase lets a
        // batch run make a key, and later sign with it, without a prompt.
        const auto MakeKey = [](const std::string& Uid, const std::string& Expiry, const std::string& Time) {
            Gpg({"--faked-system-time", Time, "--passphrase", "", "--quick-gen-key", Uid, "ed25519", "sign", Expiry});
            return FingerprintOf(Uid);
        };
        SignerFpr = MakeKey("Test Signer <signer@example.org>", "never", "20240101T000000!");
        StrangerFpr = MakeKey("Stranger <stranger@example.org>", "never", "20240101T000000!");
        // Valid for a day in 2020, and signs within it.
        MakeKey("Expired <expired@example.org>", "1d", "20200101T000000!");
        // This fingerprint is kept because gpg names the stored revocation certificate after it.
        const std::string RevokedFpr = MakeKey("Revoked <revoked@example.org>", "never", "20240101T000000!");

        Dir->Write("list", kList);
        Sign("Test Signer", {"--clearsign"}, "list", "good.asc");
        Sign("Stranger", {"--clearsign"}, "list", "stranger.asc");
        // Six hours into the key's single day, so the signature was made while the key was valid
        // and only the later check finds it expired. At the real time gpg would refuse to sign
        // with this key.
        Sign("Expired", {"--faked-system-time", "20200101T060000!", "--clearsign"}, "list", "expired.asc");
        Sign("Revoked", {"--clearsign"}, "list", "revoked.asc");
        Sign("Test Signer", {"--detach-sign"}, "list", "list.sig");
        Sign("Test Signer", {"--detach-sign", "--armor"}, "list", "list.sig.asc");
        // Unlike the detached forms, this message carries the list inside itself. DetachedVerdicts
        // puts it where a detached signature belongs.
        Sign("Test Signer", {"--sign"}, "list", "list.signed-message");

        // The revocation certificate gpg keeps for every key, made importable.
        std::string Revocation = ReadFile(Home + "/openpgp-revocs.d/" + RevokedFpr + ".rev");
        // gpg puts a colon before the armour's first line so that the certificate can't be
        // imported by accident. Only that one character is removed; if the marker were absent,
        // replace would throw and the setup would fail.
        Revocation.replace(Revocation.find(":-----BEGIN"), 1, "");
        Gpg({"--import", Dir->Write("revocation", Revocation)});

        Trusted = Dir->Path("trusted.gpg");
        Gpg({"--output", Trusted, "--export", "Test Signer", "Expired", "Revoked"});
        Strangers = Dir->Path("strangers.gpg");
        Gpg({"--output", Strangers, "--export", "Stranger"});
    }

    static void TearDownTestSuite()
    {
        // The agent gpg started for signing lives in the private home; it goes with it.
        std::system(("gpgconf --homedir " + Quoted(Home) + " --kill all").c_str());
        // Deleted only after gpgconf has run, because gpgconf reaches the agent through the home
        // inside this folder.
        delete Dir;
        Dir = nullptr;
    }

    // Runs gpg in the private home; its standard output.
    static std::string Gpg(const std::vector<std::string>& Arguments)
    {
        // With --batch gpg asks no questions, and with --yes it overwrites an output file that
        // exists. Home must be set before the first call.
        std::string Command = "gpg --homedir " + Quoted(Home) + " --batch --yes --quiet";
        for (const std::string& Word : Arguments)
            Command.append(" ").append(Quoted(Word));
        FILE* Pipe = ::popen((Command + " 2>/dev/null").c_str(), "r");
        if (Pipe == nullptr)
            throw std::runtime_error("cannot run gpg");
        std::string Output;
        char Buffer[4096];
        // Reads until gpg closes its output, so gpg can't block on a full pipe while pclose waits
        // for it.
        for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;)
            Output.append(Buffer, Got);
        // A nonzero status means gpg exited with an error or was killed. Throwing stops the setup
        // or test here, before it works with a key or signature that was never made.
        if (::pclose(Pipe) != 0)
            throw std::runtime_error(std::string("gpg failed: ").append(Command));
        return Output;
    }

    static std::string FingerprintOf(const std::string& Uid)
    {
        // The "=" asks gpg for an exact match of the whole user ID.
        const std::string Listing = Gpg({"--with-colons", "--fingerprint", "=" + Uid});
        // The match starts at the newline, so the fingerprint lies 13 characters on: the newline,
        // "fpr" and nine colons. The first such record belongs to the primary key, and 40 is the
        // length of its fingerprint in hex digits.
        const std::size_t Line = Listing.find("\nfpr:");
        // fpr:::::::::FINGERPRINT:
        return Listing.substr(Line + 13, 40);
    }

    static void Sign(const std::string& Who, std::vector<std::string> How, const std::string& From,
        const std::string& To)
    {
        // The words of How go between these options and the input path, since gpg wants its file
        // last: --local-user Stranger --output stranger.asc --clearsign list, with the file names
        // as full paths.
        std::vector<std::string> Arguments = {"--local-user", Who, "--output", Dir->Path(To)};
        Arguments.insert(Arguments.end(), How.begin(), How.end());
        Arguments.push_back(Dir->Path(From));
        Gpg(Arguments);
    }

    static std::string File(const std::string& Name) { return ReadFile(Dir->Path(Name)); }

    static TSignatureOptions TrustedOnly()
    {
        TSignatureOptions Options;
        // Replaces whatever keyrings the options start with, so keys installed on the machine
        // can't sway a verdict. Other options keep their defaults, and tests change their own
        // copy.
        Options.Keyrings = {Trusted};
        return Options;
    }

    // Static because the suite's setup fills these once and every test in the fixture reads them.
    static inline TTempDir* Dir = nullptr;
    static inline std::string Home;
    static inline std::string Trusted;   // the good, expired and revoked keys
    static inline std::string Strangers; // the stranger's key
    static inline std::string SignerFpr;
    static inline std::string StrangerFpr;
};

TEST_F(Signature, InlineVerdicts)
{
    // Only the file name changes, from abc to abd. The list is still well formed, so nothing but
    // the signature can give the change away.
    std::string Altered = File("good.asc");
    Altered.replace(Altered.find("abc\n"), 3, "abd");
    // Said is the exact wording expected from Describe; an empty one leaves the wording unchecked.
    // The message for a missing key shows the last 16 of the fingerprint's 40 digits, hence
    // substr(24).
    const struct {
        std::string Name;
        std::string List;
        TKind Kind;
        std::string Said;
    } Cases[] = {
        {"good", File("good.asc"), TKind::Good,
            "signed by Test Signer <signer@example.org> (" + SignerFpr + "), key from " + Trusted},
        {"altered", Altered, TKind::Bad, "the signature does not match: this list was changed after it was signed"},
        {"no key", File("stranger.asc"), TKind::NoKey,
            "signed, but no key installed here can check it (" + StrangerFpr.substr(24) + ")"},
        {"expired", File("expired.asc"), TKind::ExpiredKey, "signed by an expired or revoked key (expired)"},
        {"revoked", File("revoked.asc"), TKind::RevokedKey, "signed by an expired or revoked key (revoked)"},
        {"unsigned", kList, TKind::NotSigned, "not signed"},
        // Two signed texts in one list: which lines would count? Neither.
        {"two texts", File("good.asc") + File("stranger.asc"), TKind::Unchecked, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TSignatureVerdict Verdict = CheckInlineSignature(Case.List, TrustedOnly());
        EXPECT_EQ(Verdict.Kind, Case.Kind) << Verdict.Describe();
        if (!Case.Said.empty()) {
            EXPECT_EQ(Verdict.Describe(), Case.Said);
        }
        // The signed lines are gpgv's, dash-escapes undone; nothing when not worth reading.
        const bool Readable = Case.Kind == TKind::Good || Case.Kind == TKind::NoKey || Case.Kind == TKind::ExpiredKey
            || Case.Kind == TKind::RevokedKey;
        // Text under a missing, expired or revoked key is still handed back, so a caller has to
        // look at Kind before relying on it. For an unsigned list Signed is empty too, although
        // the list itself is readable.
        EXPECT_EQ(Verdict.Signed, Readable ? kList : "");
    }
}

TEST_F(Signature, TextOutsideTheArmourIsReturnedApartAndNeverAsSigned)
{
    const std::string Before = "0000000000000000000000000000000000000000000000000000000000000000  evil\n\n";
    const std::string After = "1111111111111111111111111111111111111111111111111111111111111111  later\n";
    const TSignatureVerdict Verdict = CheckInlineSignature(Before + File("good.asc") + After, TrustedOnly());
    // The unsigned lines around the armour don't spoil the verdict; they are only kept out of
    // Signed.
    ASSERT_EQ(Verdict.Kind, TKind::Good) << Verdict.Describe();
    EXPECT_EQ(Verdict.Signed, kList);
    // Both outer pieces come back joined in order and byte for byte, including the blank line that
    // ends Before.
    EXPECT_EQ(Verdict.Unsigned, Before + After);
    EXPECT_TRUE(HasInlineSignature(Before + File("good.asc")));
    // The armour header counts only at the start of a line. Here it follows "x  ", as a file name
    // in a list might.
    EXPECT_FALSE(HasInlineSignature("x  -----BEGIN PGP SIGNED MESSAGE-----\n" + kList));
}

TEST_F(Signature, DetachedVerdicts)
{
    std::string Altered = kList;
    // Turns the first digest's leading b into c, which is still a hex digit, so the list stays
    // well formed.
    Altered[0] = 'c';
    // The two rows with a signed text in the signature's place use the altered list on purpose.
    // The signatures in them are valid for kList, so a check that looked only for a good signature
    // would wrongly accept Altered.
    const struct {
        std::string Name;
        std::string List;
        std::string Signature;
        TKind Kind;
    } Cases[] = {
        {"binary", kList, File("list.sig"), TKind::Good},
        {"armoured", kList, File("list.sig.asc"), TKind::Good},
        {"altered", Altered, File("list.sig"), TKind::Bad},
        // A signed text of its own in the signature's place vouches for that text, not for
        // the list beside it.
        {"clearsigned in its place", Altered, File("good.asc"), TKind::Unchecked},
        {"signed message in its place", Altered, File("list.signed-message"), TKind::Unchecked},
        {"not a signature", kList, kList, TKind::Unchecked},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TSignatureVerdict Verdict = CheckDetachedSignature(Case.List, Case.Signature, TrustedOnly());
        EXPECT_EQ(Verdict.Kind, Case.Kind) << Verdict.Describe();
        // For a detached signature the signed text is the whole list, and any other verdict in
        // this table leaves it empty.
        EXPECT_EQ(Verdict.Signed, Case.Kind == TKind::Good ? Case.List : "");
    }
}

TEST_F(Signature, NamesTheKeyringThatHoldsTheKey)
{
    TSignatureOptions Options = TrustedOnly();
    // The stranger's keyring comes first, so naming Trusted for the signer shows that the keyring
    // was found by its key and not just taken from the front.
    Options.Keyrings = {Strangers, Trusted};
    const TSignatureVerdict Signer = CheckInlineSignature(File("good.asc"), Options);
    EXPECT_EQ(Signer.Kind, TKind::Good);
    EXPECT_EQ(Signer.Keyring, Trusted);
    EXPECT_EQ(Signer.Fingerprint, SignerFpr);
    // The same text gives NoKey under TrustedOnly; adding the keyring that holds its key is what
    // makes it good.
    const TSignatureVerdict Stranger = CheckInlineSignature(File("stranger.asc"), Options);
    EXPECT_EQ(Stranger.Kind, TKind::Good);
    EXPECT_EQ(Stranger.Keyring, Strangers);
}

TEST_F(Signature, ALargeListGoesThroughThePipesBothWays)
{
    // Far more than a pipe holds, in and out at once.
    std::string Large;
    // Stops at the first whole copy of the 171-byte list that reaches 8 MiB: 49057 copies, 8388747
    // bytes. A checker that wrote all its input before reading any output would deadlock here,
    // with both pipes full.
    while (Large.size() < (8u << 20))
        Large += kList;
    Dir->Write("large", Large);
    Sign("Test Signer", {"--clearsign"}, "large", "large.asc");
    const TSignatureVerdict Verdict = CheckInlineSignature(File("large.asc"), TrustedOnly());
    ASSERT_EQ(Verdict.Kind, TKind::Good) << Verdict.Describe();
    EXPECT_EQ(Verdict.Signed, Large);
}

// A list beside a download, as the window finds it: its signature is checked on the very
// bytes read, its verdict said with the comparison, and only gpgv's signed lines count.
// The download is a file "abc", whose SHA-256 the list gives on its first line.
TEST_F(Signature, AListBesideAFileCountsByItsSignature)
{
    // A well-formed entry for abc with a false digest. If it were counted, the comparison would
    // not come out as a plain match.
    const std::string Wrong = std::string(64, '0') + "  abc\n";
    std::string Altered = File("good.asc");
    Altered.replace(Altered.find("  empty"), 7, "  Empty"); // abc's own line is untouched
    // Keeps only the last line of kList, giving a signed list that doesn't mention abc.
    Dir->Write("empty-only", kList.substr(kList.rfind("e3b0")));
    Sign("Test Signer", {"--clearsign"}, "empty-only", "empty-only.asc");
    const std::string SignedBy = "SHA256SUMS: signed by Test Signer <signer@example.org> (" + SignerFpr
        + "), key from " + Trusted + ".";
    const std::string Refused = "SHA256SUMS: the signature does not match: this list was changed after it was "
                                "signed. Nothing in it was compared.";
    // A bad signature blocks the comparison altogether, even where the right line for abc is still
    // present. A missing key or an unsigned list doesn't: the digests are compared, and the note
    // says how little the signature adds.
    const struct {
        std::string Name;
        std::string List;
        std::string Detached; // SHA256SUMS.gpg, when not empty
        TKind Kind;
        std::string Said;    // the verdict's last note, or the reason nothing is compared
        bool Match;
    } Cases[] = {
        // A wrong line outside the armour is no part of what was signed.
        {"good, a wrong line around it", Wrong + File("good.asc") + Wrong, "", TKind::Good, SignedBy, true},
        {"altered", Altered, "", TKind::Bad, Refused, false},
        {"no key", File("stranger.asc"), "", TKind::NoKey,
            "SHA256SUMS: signed, but no key installed here can check it (" + StrangerFpr.substr(24) + ").", true},
        {"detached", kList, File("list.sig"), TKind::Good, SignedBy, true},
        {"detached, list altered", Wrong + kList, File("list.sig"), TKind::Bad, Refused, false},
        {"named only outside the signed part", File("empty-only.asc") + "ba7816bf8f01cfea414140de5dae2223b00361a3"
            "96177a9cb410ff61f20015ad  abc\n", "", TKind::Good,
            "SHA256SUMS names abc only outside its signed part, which nothing vouches for.", false},
        {"unsigned", kList, "", TKind::NotSigned, "SHA256SUMS: not signed.", true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A new folder for each case, so a SHA256SUMS.gpg from one row can't be picked up by the
        // next.
        const TTempDir Folder;
        Folder.Write("abc", "abc");
        Folder.Write("SHA256SUMS", Case.List);
        if (!Case.Detached.empty())
            Folder.Write("SHA256SUMS.gpg", Case.Detached);
        const std::vector<TBesideList> Lists = FindBesideLists(Folder.Path("abc"), EngineNamed("sha256"), TrustedOnly());
        // Exactly one, also when SHA256SUMS.gpg is present: the signature belongs to its list and
        // is not a list of its own.
        ASSERT_EQ(Lists.size(), 1U);
        EXPECT_EQ(Lists[0].Signature.Kind, Case.Kind) << Lists[0].Signature.Describe();
        const TPastedDigests& Digests = Lists[0].Digests;
        // Two different reasons lead here: a bad signature, and a good one whose signed part
        // doesn't name the file. In both, no digests are left to compare and Problem says why.
        if (!Case.Match) {
            EXPECT_TRUE(Digests.Groups.empty());
            EXPECT_EQ(Digests.Problem, Case.Said);
            continue;
        }
        ASSERT_EQ(Digests.Problem, "");
        // The first callback stands in for hashing the download: it gives the true SHA-256 of
        // "abc", and an empty string for any other engine. The second gives the engine's name.
        const TPastedVerdict Verdict = JudgePasted(
            Digests,
            [](const TEngineEntry& Engine) {
                return Engine.Name == std::string_view("sha256")
                    ? "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
                    : "";
            },
            [](const TEngineEntry& Engine) { return std::string(Engine.EngineName); });
        EXPECT_TRUE(Verdict.Match);
        ASSERT_FALSE(Verdict.Notes.empty());
        // The remark on the signature comes last, after any other notes of the comparison.
        EXPECT_EQ(Verdict.Notes.back(), Case.Said);
    }
}

// The list used here is properly signed by a trusted key, so only the broken checker or keyring
// can explain the verdict.
TEST_F(Signature, NeverGoodWhenNotChecked)
{
    TSignatureOptions Missing = TrustedOnly();
    Missing.Gpgv = Dir->Path("no-such-gpgv");
    TSignatureOptions NoKeyring = TrustedOnly();
    // A keyring file that doesn't exist gives Unchecked, unlike a readable keyring that merely
    // lacks the key, which gives NoKey.
    NoKeyring.Keyrings = {Dir->Path("no-such-keyring.gpg")};
    // A verifier that never answers: the timeout, not a hang.
    const std::string Sleeper = Dir->Write("sleeper", "#!/bin/sh\nexec sleep 600\n");
    std::filesystem::permissions(Sleeper, std::filesystem::perms::owner_all);
    TSignatureOptions Stuck = TrustedOnly();
    Stuck.Gpgv = Sleeper;
    // Half a second against a sleep of 600 keeps the test short and leaves no doubt that the
    // timeout ended it.
    Stuck.Timeout = std::chrono::milliseconds(500);
    for (const TSignatureOptions& Options : {Missing, NoKeyring, Stuck}) {
        const TSignatureVerdict Verdict = CheckInlineSignature(File("good.asc"), Options);
        EXPECT_EQ(Verdict.Kind, TKind::Unchecked) << Verdict.Describe();
        EXPECT_EQ(Verdict.Signed, "");
    }
}

// Needs no keys and no gpg, so it stands outside the fixture. The files are empty, which means the
// choice rests on their names and on their being files.
TEST(SignatureKeyrings, TrustsOnlyTheDistributionsOwnKeyrings)
{
    TTempDir Folder;
    // Six of these eleven names are expected back. The two sets of removed keys, the two
    // third-party keyrings and the .bak copy are not.
    for (const char* Name : {"debian-archive-keyring.gpg", "debian-archive-bookworm-stable.gpg",
             "debian-archive-removed-keys.gpg", "debian-keyring.pgp", "debian-role-keys.gpg",
             "ubuntu-archive-keyring.gpg", "ubuntu-archive-removed-keys.gpg", "ubuntu-cdimage-keyring.gpg",
             "nodesource.gpg", "docker-archive-keyring.gpg", "debian-archive-keyring.gpg.bak"})
        Folder.Write(Name, "");
    // The name would fit the pattern, but this is a directory and must be left out.
    std::filesystem::create_directory(Folder.Path("debian-archive-folder.gpg"));
    const std::string At = Folder.Path("") + "/";
    // The vectors are compared in order, so the result has to be sorted by name, whatever order
    // the directory lists its entries in.
    EXPECT_EQ(SystemKeyrings(Folder.Path("")),
        (std::vector<std::string>{At + "debian-archive-bookworm-stable.gpg", At + "debian-archive-keyring.gpg",
            At + "debian-keyring.pgp", At + "debian-role-keys.gpg", At + "ubuntu-archive-keyring.gpg",
            At + "ubuntu-cdimage-keyring.gpg"}));
}

} // namespace
} // namespace orvanta
