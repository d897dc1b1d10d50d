#include "Signature.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr std::string_view kArmourStart = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kArmourEnd = "-----END PGP SIGNATURE-----";

// The archive, CD-image and developer keyrings of Debian and the distributions built on
// it, by name without ".gpg" or ".pgp". Other packages drop their own apt-source keys
// into the same folder; those vouch for their vendor's repository, not for a download,
// and are left out by not being named here.
constexpr std::array kSystemKeyringPatterns = {
    "debian-archive-keyring",
    "debian-archive-*",
    "debian-ports-archive-keyring",
    "debian-keyring",
    "debian-nonupload",
    "debian-role-keys",
    "ubuntu-archive-keyring",
    "ubuntu-cdimage-keyring",
    "ubuntu-cloudimage-keyring",
    "ubuntu-master-keyring",
    "devuan-archive-keyring",
    "kali-archive-keyring",
    "raspbian-archive-keyring",
};

TSignatureVerdict Unchecked(std::string Reason)
{
    TSignatureVerdict Verdict;
    Verdict.Kind = TSignatureVerdict::TKind::Unchecked;
    Verdict.Reason = std::move(Reason);
    return Verdict;
}

bool IsRegularFile(const std::string& Path)
{
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// Each line of Text with its end, in order.
template <typename F>
void ForEachLine(std::string_view Text, F&& Visit)
{
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find('\n', Start);
        const std::size_t Next = End == std::string_view::npos ? Text.size() : End + 1;
        if (!Visit(Start, Next))
            return;
        Start = Next;
    }
}

// Whether the line Text[Start, Next) is Marker, allowing the trailing blanks and carriage
// return that gpgv allows after an armour line.
bool LineIs(std::string_view Text, std::size_t Start, std::size_t Next, std::string_view Marker)
{
    std::string_view Line = Text.substr(Start, Next - Start);
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t'))
        Line.remove_suffix(1);
    return Line == Marker;
}

// A user ID as printed: whatever a key's owner put there, no control character reaches
// a terminal.
std::string Printable(std::string_view Text)
{
    std::string Shown(Text);
    for (char& C : Shown) {
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f)
            C = '?';
    }
    return Shown;
}

std::string Absolute(const std::string& Path)
{
    if (Path.empty() || Path.front() == '/')
        return Path;
    std::array<char, PATH_MAX> Here{};
    if (::getcwd(Here.data(), Here.size()) == nullptr)
        return Path;
    return std::string(Here.data()) + "/" + Path;
}

// A folder only this process's user can enter, removed with what it holds.
class TPrivateFolder {
public:
    TPrivateFolder()
    {
        std::string Template = "/tmp/orvanta-signature.XXXXXX";
        if (::mkdtemp(Template.data()) != nullptr)
            FPath = std::move(Template);
    }
    ~TPrivateFolder()
    {
        if (FPath.empty())
            return;
        for (const std::string& Name : FFiles)
            ::unlink((FPath + "/" + Name).c_str());
        ::rmdir(FPath.c_str());
    }
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    bool Made() const { return !FPath.empty(); }
    const std::string& Path() const { return FPath; }

    // Writes a new file of Bytes; its path, or empty when it could not be written whole.
    std::string Write(const std::string& Name, std::string_view Bytes)
    {
        const std::string File = FPath + "/" + Name;
        const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd < 0)
            return {};
        FFiles.push_back(Name);
        bool Whole = true;
        while (!Bytes.empty() && Whole) {
            const ssize_t Done = ::write(Fd, Bytes.data(), Bytes.size());
            if (Done < 0 && errno == EINTR)
                continue;
            Whole = Done > 0;
            if (Whole)
                Bytes.remove_prefix(static_cast<std::size_t>(Done));
        }
        Whole = ::close(Fd) == 0 && Whole;
        return Whole ? File : std::string();
    }

private:
    std::string FPath;
    std::vector<std::string> FFiles;
};

// A descriptor closed when it goes out of scope.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    // Moved to a number of at least 10, so that placing it on 0, 1 or 3 in the child is
    // always a real dup2, which clears close-on-exec on the copy.
    bool Raise()
    {
        const int High = ::fcntl(FFd, F_DUPFD_CLOEXEC, 10);
        if (High < 0)
            return false;
        Close();
        FFd = High;
        return true;
    }

private:
    int FFd = -1;
};

struct TGpgvRun {
    bool Finished = false; // exited on its own within the time given
    int ExitStatus = -1;
    std::string Output; // what it wrote on standard output
    std::string Status; // its --status-fd lines
    std::string Failure; // why it did not finish
};

void SetNonBlocking(int Fd)
{
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

// Runs gpgv on Arguments (after the program's name) with Input on its standard input.
// Standard input, output and the status lines all move at once through one poll loop, so
// neither side waits on a full pipe whatever the list's size. The environment is empty:
// gpgv needs none, and nothing of the caller's can change what it does.
TGpgvRun RunGpgv(const std::string& Gpgv, const std::vector<std::string>& Arguments, std::string_view Input,
    std::chrono::milliseconds Timeout)
{
    TGpgvRun Run;
    int InPair[2];
    int OutPipe[2];
    int StatusPipe[2];
    // A socket for standard input: send() with MSG_NOSIGNAL reports a gpgv that quit
    // early as EPIPE instead of killing this process with SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, InPair) != 0) {
        Run.Failure = std::string("cannot start gpgv: ") + std::strerror(errno);
        return Run;
    }
    TFd InChild(InPair[0]), InParent(InPair[1]);
    if (::pipe2(OutPipe, O_CLOEXEC) != 0) {
        Run.Failure = std::string("cannot start gpgv: ") + std::strerror(errno);
        return Run;
    }
    TFd OutParent(OutPipe[0]), OutChild(OutPipe[1]);
    if (::pipe2(StatusPipe, O_CLOEXEC) != 0) {
        Run.Failure = std::string("cannot start gpgv: ") + std::strerror(errno);
        return Run;
    }
    TFd StatusParent(StatusPipe[0]), StatusChild(StatusPipe[1]);
    if (!InChild.Raise() || !OutChild.Raise() || !StatusChild.Raise()) {
        Run.Failure = std::string("cannot start gpgv: ") + std::strerror(errno);
        return Run;
    }

    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawn_file_actions_adddup2(&Actions, InChild.Get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&Actions, OutChild.Get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&Actions, StatusChild.Get(), 3);
    // Nothing else this process has open reaches gpgv, close-on-exec or not.
    ::posix_spawn_file_actions_addclosefrom_np(&Actions, 4);
    posix_spawnattr_t Attributes;
    ::posix_spawnattr_init(&Attributes);
    // The child starts with default signal handling and nothing blocked, whatever this
    // process has set up for its own reading threads.
    sigset_t Default;
    ::sigemptyset(&Default);
    ::sigaddset(&Default, SIGPIPE);
    ::sigaddset(&Default, SIGINT);
    ::sigaddset(&Default, SIGTERM);
    sigset_t Unblocked;
    ::sigemptyset(&Unblocked);
    ::posix_spawnattr_setsigdefault(&Attributes, &Default);
    ::posix_spawnattr_setsigmask(&Attributes, &Unblocked);
    ::posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> Words;
    Words.reserve(Arguments.size() + 1);
    Words.push_back(Gpgv);
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& Word : Words)
        Argv.push_back(Word.data());
    Argv.push_back(nullptr);
    char* Environment[] = {nullptr};

    pid_t Child = -1;
    const int Spawned = ::posix_spawn(&Child, Gpgv.c_str(), &Actions, &Attributes, Argv.data(), Environment);
    ::posix_spawn_file_actions_destroy(&Actions);
    ::posix_spawnattr_destroy(&Attributes);
    InChild.Close();
    OutChild.Close();
    StatusChild.Close();
    if (Spawned != 0) {
        Run.Failure = "cannot start " + Gpgv + ": " + std::strerror(Spawned);
        return Run;
    }

    SetNonBlocking(InParent.Get());
    SetNonBlocking(OutParent.Get());
    SetNonBlocking(StatusParent.Get());
    if (Input.empty())
        InParent.Close();
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    bool TimedOut = false;
    std::array<char, 65536> Buffer{};
    while (OutParent.Get() >= 0 || StatusParent.Get() >= 0) {
        std::array<pollfd, 3> Watch{};
        nfds_t Count = 0;
        const auto Add = [&](const TFd& Fd, short Events) {
            if (Fd.Get() >= 0)
                Watch[Count++] = pollfd{Fd.Get(), Events, 0};
        };
        Add(InParent, POLLOUT);
        Add(OutParent, POLLIN);
        Add(StatusParent, POLLIN);
        const auto Left
            = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0) {
            TimedOut = true;
            break;
        }
        const int Ready = ::poll(Watch.data(), Count, static_cast<int>(std::min<long long>(Left.count(), INT_MAX)));
        if (Ready < 0 && errno != EINTR) {
            Run.Failure = std::string("cannot wait for gpgv: ") + std::strerror(errno);
            break;
        }
        for (nfds_t I = 0; I < Count && Ready > 0; ++I) {
            if (Watch[I].revents == 0)
                continue;
            if (Watch[I].fd == InParent.Get()) {
                const ssize_t Sent = ::send(InParent.Get(), Input.data(), Input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (Sent > 0)
                    Input.remove_prefix(static_cast<std::size_t>(Sent));
                // gpgv may stop reading once it has what it needs; the rest is not its.
                if (Input.empty() || (Sent < 0 && errno != EAGAIN && errno != EINTR))
                    InParent.Close();
                continue;
            }
            TFd& From = Watch[I].fd == OutParent.Get() ? OutParent : StatusParent;
            std::string& Into = &From == &OutParent ? Run.Output : Run.Status;
            const ssize_t Got = ::read(From.Get(), Buffer.data(), Buffer.size());
            if (Got > 0)
                Into.append(Buffer.data(), static_cast<std::size_t>(Got));
            else if (Got == 0 || (errno != EAGAIN && errno != EINTR))
                From.Close();
        }
    }
    if (TimedOut || !Run.Failure.empty())
        ::kill(Child, SIGKILL);
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    if (TimedOut) {
        Run.Failure = "gpgv gave no answer within " + std::to_string(Timeout.count() / 1000) + " s";
        return Run;
    }
    if (!Run.Failure.empty())
        return Run;
    if (!WIFEXITED(Status)) {
        Run.Failure = "gpgv ended by signal " + std::to_string(WTERMSIG(Status));
        return Run;
    }
    Run.Finished = true;
    Run.ExitStatus = WEXITSTATUS(Status);
    return Run;
}

// The words of one status line after "[GNUPG:] ": the keyword, then its arguments.
// The last argument of GOODSIG and its kin is a user ID that may hold blanks; Rest keeps
// it whole.
struct TStatusLine {
    std::string Keyword;
    std::vector<std::string> Words;
    std::string Rest; // everything after the keyword and its first argument
};

std::vector<TStatusLine> ReadStatus(std::string_view Text)
{
    constexpr std::string_view kPrefix = "[GNUPG:] ";
    std::vector<TStatusLine> Lines;
    ForEachLine(Text, [&](std::size_t Start, std::size_t Next) {
        std::string_view Line = Text.substr(Start, Next - Start);
        if (!Line.empty() && Line.back() == '\n')
            Line.remove_suffix(1);
        if (Line.substr(0, kPrefix.size()) != kPrefix)
            return true;
        Line.remove_prefix(kPrefix.size());
        TStatusLine Read;
        std::size_t Word = 0;
        while (Word < Line.size()) {
            const std::size_t End = std::min(Line.find(' ', Word), Line.size());
            if (End > Word) {
                if (Read.Keyword.empty()) {
                    Read.Keyword = Line.substr(Word, End - Word);
                } else {
                    if (Read.Words.size() == 1)
                        Read.Rest = Line.substr(Word);
                    Read.Words.emplace_back(Line.substr(Word, End - Word));
                }
            }
            Word = End + 1;
        }
        Lines.push_back(std::move(Read));
        return true;
    });
    return Lines;
}

// One signature of what gpgv checked, as its status lines tell it.
struct TOneSignature {
    bool Good = false;  // GOODSIG
    bool Valid = false; // VALIDSIG
    bool Expired = false;
    bool Revoked = false;
    bool NoKey = false;
    std::string Signer;
    std::string Fingerprint;
    std::string KeyId;
};

// The verdict of one gpgv run, without the keyring (the caller finds it) and without the
// text (the caller knows which text it is).
// Plaintexts: how many signed texts gpgv must have written out: one for a clearsigned
// list; none for a detached signature, where a signature file that carries a text of its
// own would be vouching for that text, not for the list beside it.
TSignatureVerdict Judge(const TGpgvRun& Run, std::size_t Plaintexts)
{
    TSignatureVerdict Verdict;
    Verdict.Kind = TSignatureVerdict::TKind::Unchecked;
    if (!Run.Finished) {
        Verdict.Reason = Run.Failure;
        return Verdict;
    }
    std::vector<TOneSignature> Signatures;
    bool Bad = false;
    std::string Trouble;
    std::size_t TextsSeen = 0;
    // A status line about a signature before any NEWSIG still belongs to one.
    const auto Current = [&Signatures]() -> TOneSignature& {
        if (Signatures.empty())
            Signatures.emplace_back();
        return Signatures.back();
    };
    for (const TStatusLine& Line : ReadStatus(Run.Status)) {
        const std::string& Key = Line.Keyword;
        if (Key == "NEWSIG") {
            Signatures.emplace_back();
        } else if (Key == "PLAINTEXT") {
            ++TextsSeen;
        } else if (Key == "BADSIG") {
            Bad = true;
        } else if (Key == "GOODSIG") {
            Current().Good = true;
            Current().Signer = Printable(Line.Rest);
        } else if (Key == "VALIDSIG" && !Line.Words.empty()) {
            Current().Valid = true;
            // The primary key's fingerprint when the signature was made by a subkey.
            Current().Fingerprint = Line.Words.size() >= 10 ? Line.Words[9] : Line.Words[0];
        } else if (Key == "EXPKEYSIG" || Key == "EXPSIG") {
            Current().Expired = true;
        } else if (Key == "REVKEYSIG" || Key == "KEYREVOKED") {
            // KEYREVOKED is about the key that made this signature, so it vetoes a GOODSIG
            // beside it too. KEYEXPIRED is not used: gpgv says it of any expired subkey.
            Current().Revoked = true;
        } else if (Key == "NO_PUBKEY" && !Line.Words.empty()) {
            Current().NoKey = true;
            Current().KeyId = Printable(Line.Words[0]);
        } else if (Key == "ERRSIG") {
            // Code 9 is a missing key, which NO_PUBKEY reports; any other code means the
            // signature could not be checked at all (an algorithm gpgv lacks, say).
            if (Line.Words.size() < 6 || Line.Words[5] != "9")
                Trouble = "gpgv cannot check this kind of signature";
        } else if (Key == "ERROR" || Key == "FAILURE" || Key == "NODATA" || Key == "BADARMOR") {
            Trouble = "gpgv could not read the signature (" + Printable(Key) + ")";
        }
    }
    if (Bad) {
        Verdict.Kind = TSignatureVerdict::TKind::Bad;
        return Verdict;
    }
    if (Trouble.empty() && TextsSeen != Plaintexts) {
        Trouble = Plaintexts == 0 ? "the signature file holds a signed text of its own, not a detached signature"
                                  : "the list holds more than one signed text";
    }
    if (!Trouble.empty()) {
        Verdict.Reason = Trouble;
        return Verdict;
    }
    // One good signature vouches for the text when every other one over the same text only
    // lacks a usable key, as apt takes a Release file signed by several keys. gpgv exits
    // non-zero then; any other reason it had to is trouble.
    const auto IsGood = [](const TOneSignature& One) { return One.Good && One.Valid && !One.Expired && !One.Revoked; };
    const auto Good = std::find_if(Signatures.begin(), Signatures.end(), IsGood);
    const bool OthersExplained = std::all_of(Signatures.begin(), Signatures.end(), [&IsGood](const TOneSignature& One) {
        return IsGood(One) || One.NoKey || One.Expired || One.Revoked;
    });
    if (Good != Signatures.end() && (Run.ExitStatus == 0 || OthersExplained)) {
        Verdict.Kind = TSignatureVerdict::TKind::Good;
        Verdict.Signer = Good->Signer;
        Verdict.Fingerprint = Good->Fingerprint;
        return Verdict;
    }
    // gpgv exits with 0 for a signature by an expired or revoked key too: the status
    // lines decide, and a signature they do not explain leaves the list unchecked.
    if (!OthersExplained || Signatures.empty()) {
        Verdict.Reason = Signatures.empty() ? "gpgv found no signature"
                                            : "gpgv exited with status " + std::to_string(Run.ExitStatus);
        return Verdict;
    }
    const auto Any = [&Signatures](bool TOneSignature::*Flag) {
        return std::any_of(
            Signatures.begin(), Signatures.end(), [Flag](const TOneSignature& One) { return One.*Flag; });
    };
    if (Any(&TOneSignature::Revoked)) {
        Verdict.Kind = TSignatureVerdict::TKind::RevokedKey;
    } else if (Any(&TOneSignature::Expired)) {
        Verdict.Kind = TSignatureVerdict::TKind::ExpiredKey;
    } else {
        Verdict.Kind = TSignatureVerdict::TKind::NoKey;
        for (const TOneSignature& One : Signatures) {
            if (One.NoKey && Verdict.KeyId.empty())
                Verdict.KeyId = One.KeyId;
        }
    }
    return Verdict;
}

// The private folder doubles as gpgv's home, so that it reads no options, keyrings or
// trust data of anyone's: it trusts exactly the keyrings named here.
std::vector<std::string> BaseArguments(const TPrivateFolder& Folder, const std::vector<std::string>& Keyrings)
{
    std::vector<std::string> Arguments = {"--homedir=" + Folder.Path(), "--status-fd=3", "--output=-"};
    for (const std::string& Keyring : Keyrings)
        Arguments.push_back("--keyring=" + Absolute(Keyring));
    return Arguments;
}

// Runs gpgv against all the keyrings at once for the verdict, as gpgv weighs them; when
// the signature is good, once more against each keyring alone until one gives the same
// key, to say where the key came from. Files: what follows "--" on gpgv's line.
TSignatureVerdict Verify(std::string_view Input, const std::vector<std::string>& Files, std::size_t Plaintexts,
    const TPrivateFolder& Folder, const TSignatureOptions& Options, TGpgvRun& Run)
{
    const std::vector<std::string> Keyrings = Options.Keyrings.empty() ? DefaultKeyrings() : Options.Keyrings;
    const auto ArgumentsWith = [&](const std::vector<std::string>& Rings) {
        std::vector<std::string> Arguments = BaseArguments(Folder, Rings);
        Arguments.emplace_back("--");
        Arguments.insert(Arguments.end(), Files.begin(), Files.end());
        return Arguments;
    };
    if (Keyrings.empty())
        return Unchecked("no trusted keyring is installed");
    for (const std::string& Keyring : Keyrings) {
        if (::access(Keyring.c_str(), R_OK) != 0 || !IsRegularFile(Keyring))
            return Unchecked("cannot read the keyring " + Keyring);
    }
    Run = RunGpgv(Options.Gpgv, ArgumentsWith(Keyrings), Input, Options.Timeout);
    TSignatureVerdict Verdict = Judge(Run, Plaintexts);
    if (Verdict.Kind != TSignatureVerdict::TKind::Good)
        return Verdict;
    for (const std::string& Keyring : Keyrings) {
        const TSignatureVerdict Alone = Keyrings.size() == 1
            ? Verdict
            : Judge(RunGpgv(Options.Gpgv, ArgumentsWith({Keyring}), Input, Options.Timeout), Plaintexts);
        if (Alone.Kind == TSignatureVerdict::TKind::Good && Alone.Fingerprint == Verdict.Fingerprint) {
            Verdict.Keyring = Absolute(Keyring);
            return Verdict;
        }
    }
    // Good only with the keyrings together (a key split across two): true, but not a
    // verdict that can name its source, so not one to give.
    return Unchecked("the signer's key is in no single trusted keyring");
}

// Whether the verdict comes with the text the signature covers: whenever the signature
// was read, even when no trusted key stands behind it.
bool CarriesText(const TSignatureVerdict& Verdict)
{
    using TKind = TSignatureVerdict::TKind;
    return Verdict.Kind == TKind::Good || Verdict.Kind == TKind::NoKey || Verdict.Kind == TKind::ExpiredKey
        || Verdict.Kind == TKind::RevokedKey;
}

} // namespace

std::string TSignatureVerdict::Describe() const
{
    switch (Kind) {
    case TKind::Good: return "signed by " + Signer + " (" + Fingerprint + "), key from " + Keyring;
    case TKind::Bad: return "the signature does not match: this list was changed after it was signed";
    case TKind::NoKey: return "signed, but no key installed here can check it (" + KeyId + ")";
    case TKind::ExpiredKey: return "signed by an expired or revoked key (expired)";
    case TKind::RevokedKey: return "signed by an expired or revoked key (revoked)";
    case TKind::NotSigned: return "not signed";
    case TKind::Unchecked: return "the signature could not be checked: " + Reason;
    }
    return {};
}

std::vector<std::string> SystemKeyrings(const std::string& KeyringFolder)
{
    std::vector<std::string> Found;
    DIR* Folder = ::opendir(KeyringFolder.c_str());
    if (Folder == nullptr)
        return Found;
    while (const dirent* Entry = ::readdir(Folder)) {
        const std::string Name = Entry->d_name;
        if (Name.find("removed-keys") != std::string::npos)
            continue;
        const std::size_t Dot = Name.rfind('.');
        if (Dot == std::string::npos || (Name.substr(Dot) != ".gpg" && Name.substr(Dot) != ".pgp"))
            continue;
        const std::string Stem = Name.substr(0, Dot);
        const bool Known = std::any_of(kSystemKeyringPatterns.begin(), kSystemKeyringPatterns.end(),
            [&Stem](const char* Pattern) { return ::fnmatch(Pattern, Stem.c_str(), FNM_PERIOD) == 0; });
        if (Known && IsRegularFile(KeyringFolder + "/" + Name))
            Found.push_back(KeyringFolder + "/" + Name);
    }
    ::closedir(Folder);
    std::sort(Found.begin(), Found.end());
    return Found;
}

std::vector<std::string> DefaultKeyrings()
{
    std::vector<std::string> Keyrings = SystemKeyrings();
    // The home folder from the password database: HOME can be left over from another
    // user (sudo keeps it on some systems), and a keyring is what decides whom to trust.
    std::array<char, 16384> Space{};
    passwd Entry{};
    passwd* Found = nullptr;
    if (::getpwuid_r(::getuid(), &Entry, Space.data(), Space.size(), &Found) == 0 && Found != nullptr
        && Found->pw_dir != nullptr && Found->pw_dir[0] == '/') {
        for (const char* Name : {"/.gnupg/trustedkeys.kbx", "/.gnupg/trustedkeys.gpg"}) {
            const std::string Path = std::string(Found->pw_dir) + Name;
            if (IsRegularFile(Path))
                Keyrings.push_back(Path);
        }
    }
    return Keyrings;
}

bool HasInlineSignature(std::string_view List)
{
    bool Found = false;
    ForEachLine(List, [&](std::size_t Start, std::size_t Next) {
        Found = LineIs(List, Start, Next, kArmourStart);
        return !Found;
    });
    return Found;
}

TSignatureVerdict CheckInlineSignature(std::string_view List, const TSignatureOptions& Options)
{
    // Where the armour begins and ends, only to hand back what lies outside it: what lies
    // inside is taken from gpgv.
    std::size_t Begin = std::string_view::npos;
    std::size_t End = std::string_view::npos;
    ForEachLine(List, [&](std::size_t Start, std::size_t Next) {
        if (Begin == std::string_view::npos && LineIs(List, Start, Next, kArmourStart))
            Begin = Start;
        else if (Begin != std::string_view::npos && LineIs(List, Start, Next, kArmourEnd))
            End = Next;
        return true;
    });
    if (Begin == std::string_view::npos)
        return {};

    TPrivateFolder Folder;
    if (!Folder.Made())
        return Unchecked(std::string("cannot make a private folder: ") + std::strerror(errno));
    TGpgvRun Run;
    TSignatureVerdict Verdict = Verify(List, {}, 1, Folder, Options, Run);
    Verdict.Unsigned = std::string(List.substr(0, Begin));
    if (End != std::string_view::npos)
        Verdict.Unsigned.append(List.substr(End));
    if (CarriesText(Verdict))
        Verdict.Signed = std::move(Run.Output);
    return Verdict;
}

TSignatureVerdict CheckDetachedSignature(
    std::string_view List, std::string_view Signature, const TSignatureOptions& Options)
{
    TPrivateFolder Folder;
    if (!Folder.Made())
        return Unchecked(std::string("cannot make a private folder: ") + std::strerror(errno));
    // The signature from a private copy, the list on standard input ("-").
    const std::string SignatureFile = Folder.Write("signature", Signature);
    if (SignatureFile.empty())
        return Unchecked(std::string("cannot copy the signature: ") + std::strerror(errno));
    TGpgvRun Run;
    TSignatureVerdict Verdict = Verify(List, {SignatureFile, "-"}, 0, Folder, Options, Run);
    if (CarriesText(Verdict))
        Verdict.Signed = std::string(List);
    return Verdict;
}

std::vector<std::string> DetachedSignatureNames(const std::string& ListName)
{
    return {ListName + ".gpg", ListName + ".sign", ListName + ".asc", ListName + ".sig"};
}

std::optional<TSignatureVerdict> CheckDetachedBeside(int Folder, const std::string& ListName, std::string_view List,
    const TSignatureOptions& Options, const TShowName& ShowName)
{
    // The signature's bytes are read once, like the list's, and the list's bytes are what
    // it is checked against: never a name that could lead to other bytes.
    for (const std::string& Name : DetachedSignatureNames(ListName)) {
        // Without waiting, so that a FIFO by that name cannot hold the check up.
        const int Fd = ::openat(Folder, Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0 && errno == ENOENT)
            continue;
        const std::string Shown = ShowName ? ShowName(Name) : Name;
        if (Fd < 0)
            return Unchecked(Shown + ": " + std::strerror(errno));
        // A signature is a few hundred bytes, a few KiB with many signers; a file far
        // larger is not one, and is not read into memory to find that out.
        constexpr std::size_t kLargestSignature = 1 << 20;
        struct stat Info {};
        std::string Signature;
        bool Read = ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode);
        char Buffer[16384];
        while (Read && Signature.size() <= kLargestSignature) {
            const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0) {
                Read = Got == 0;
                break;
            }
            Signature.append(Buffer, static_cast<std::size_t>(Got));
        }
        ::close(Fd);
        if (!Read || Signature.size() > kLargestSignature)
            return Unchecked(Shown + ": not a readable signature file");
        return CheckDetachedSignature(List, Signature, Options);
    }
    return std::nullopt;
}

} // namespace orvanta
