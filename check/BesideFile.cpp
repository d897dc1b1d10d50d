#include "BesideFile.h"

#include "ChecksumText.h"
#include "DigestCompare.h"

#include "engine/UnknownAlgorithms.h"
#include "platform/NameEscape.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// A list larger than this is no list of one download's digests; reading it would only
// cost the worker time.
constexpr std::size_t kLargestList = 1024 * 1024;

// Names are ASCII here; the C library's tolower would also answer to the user's locale.
char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string Lowered(std::string_view Text)
{
    std::string Out(Text);
    std::transform(Out.begin(), Out.end(), Out.begin(), Lower);
    return Out;
}

bool IsBlank(char C) noexcept
{
    return C == ' ' || C == '\t';
}

std::string_view Trim(std::string_view Text) noexcept
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

using TAlgorithm = TNamedAlgorithm;

// How specific a list's name is to the file: the lower, the earlier it is offered.
enum TRank : int {
    kNamedAfterFile = 0,      // dl.iso.sha256
    kNamedAfterAlgorithm = 1, // SHA256SUMS
    kNamedAfterRelease = 2,   // Fedora-Workstation-40-x86_64-CHECKSUM
    kGeneric = 3,             // CHECKSUM
};

struct TListKind {
    TRank Rank;
    std::string_view Algorithm; // what the name says its lines are; empty: it does not say
};

constexpr std::string_view kSuffixAlgorithms[] = {"md5", "sha1", "sha256", "sha512"};
// Extensions that count only once an engine answers to them.
constexpr std::string_view kEngineSuffixes[] = {"b2", "b3"};
constexpr std::string_view kSumsAlgorithms[] = {"md5", "sha1", "sha256", "sha512", "b2"};
constexpr std::string_view kSumsTxtAlgorithms[] = {"md5", "sha256", "sha512", "b2"};

std::optional<TListKind> KindOf(std::string_view Entry, std::string_view Base)
{
    if (Entry.size() > Base.size() + 1 && Entry.starts_with(Base) && Entry[Base.size()] == '.') {
        const std::string Suffix = Lowered(Entry.substr(Base.size() + 1));
        for (const std::string_view Algorithm : kSuffixAlgorithms)
            if (Suffix == Algorithm || Suffix == std::string(Algorithm) + "sum")
                return TListKind{kNamedAfterFile, Algorithm};
        if (Suffix == "digests" || Suffix == "checksum")
            return TListKind{kNamedAfterFile, {}};
        for (const std::string_view Algorithm : kEngineSuffixes)
            if (Suffix == Algorithm && EngineCalled(Algorithm) != nullptr)
                return TListKind{kNamedAfterFile, Algorithm};
    }
    const std::string Name = Lowered(Entry);
    for (const std::string_view Algorithm : kSumsAlgorithms)
        if (Name == std::string(Algorithm) + "sums")
            return TListKind{kNamedAfterAlgorithm, Algorithm};
    for (const std::string_view Algorithm : kSumsTxtAlgorithms)
        if (Name == std::string(Algorithm) + "sums.txt")
            return TListKind{kNamedAfterAlgorithm, Algorithm};
    if (Name.ends_with("-checksum"))
        return TListKind{kNamedAfterRelease, {}};
    if (Name == "checksum" || Name == "checksums")
        return TListKind{kGeneric, {}};
    return std::nullopt;
}

class TFd {
public:
    explicit TFd(int Fd) noexcept : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

class TDir {
public:
    explicit TDir(DIR* Dir) noexcept : FDir(Dir) {}
    ~TDir()
    {
        if (FDir != nullptr)
            ::closedir(FDir);
    }
    TDir(const TDir&) = delete;
    TDir& operator=(const TDir&) = delete;
    DIR* Get() const noexcept { return FDir; }

private:
    DIR* FDir;
};

// The whole of a regular file of at most kLargestList bytes; nullopt for anything else.
// Opened without waiting, so that a FIFO or a device under a list's name is found out by
// the descriptor, never waited on; the kind comes from the descriptor alone, so no
// rename between a look and the open can swap what is read.
std::optional<std::string> ReadListFile(int Folder, const char* Name)
{
    const TFd File(::openat(Folder, Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0)
        return std::nullopt;
    struct stat Status {};
    if (::fstat(File.Get(), &Status) != 0 || !S_ISREG(Status.st_mode) || Status.st_size < 0
        || static_cast<std::uint64_t>(Status.st_size) > kLargestList)
        return std::nullopt;
    // Read to the end the reads reach, not to the size announced (a file may grow, and
    // /proc's announce nothing): one byte past the limit tells a list that is too large.
    std::string Text(static_cast<std::size_t>(Status.st_size) + 1, '\0');
    std::size_t Got = 0;
    for (;;) {
        if (Got == Text.size()) {
            if (Got > kLargestList)
                break;
            Text.resize(std::min(2 * Got + 4096, kLargestList + 1));
        }
        const ssize_t Count = ::read(File.Get(), Text.data() + Got, Text.size() - Got);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0)
            return std::nullopt;
        if (Count == 0)
            break;
        Got += static_cast<std::size_t>(Count);
    }
    if (Got > kLargestList)
        return std::nullopt;
    Text.resize(Got);
    return Text;
}

// A path taken lexically: its parts without empty and "." ones, led by "/" when
// absolute. nullopt when a part is "..", which only the file system can resolve.
std::optional<std::string> Lexical(std::string_view Path)
{
    std::string Out = Path.starts_with('/') ? "/" : "";
    while (!Path.empty()) {
        const std::size_t End = std::min(Path.find('/'), Path.size());
        const std::string_view Part = Path.substr(0, End);
        Path.remove_prefix(std::min(End + 1, Path.size()));
        if (Part.empty() || Part == ".")
            continue;
        if (Part == "..")
            return std::nullopt;
        if (!Out.empty() && Out.back() != '/')
            Out += '/';
        Out.append(Part);
    }
    return Out;
}

// The chosen file, as the lines of a list beside it may name it.
struct TChosenFile {
    std::string Folder; // "." for a name without a folder
    std::string Base;
    std::optional<std::string> Full; // lexical; nullopt when its name holds ".."

    bool NamedBy(std::string_view Name) const
    {
        if (Name.find('/') == std::string_view::npos)
            return Name == Base;
        // "dl.iso/" would name a folder.
        if (Name.ends_with('/') || !Full)
            return false;
        const std::optional<std::string> Resolved
            = Lexical(Name.starts_with('/') ? std::string(Name) : Folder + "/" + std::string(Name));
        return Resolved && *Resolved == *Full;
    }
};

// "# SHA512 HASH" above the lines it labels, as Gentoo's DIGESTS files write it: one
// word naming an algorithm, and perhaps a word saying these are its digests.
TAlgorithm SectionLabel(std::string_view Comment)
{
    std::vector<std::string_view> Words;
    for (std::string_view Rest = Trim(Comment.substr(1)); !Rest.empty();) {
        const std::size_t End = std::min(Rest.find_first_of(" \t"), Rest.size());
        Words.push_back(Rest.substr(0, End));
        Rest = Trim(Rest.substr(End));
    }
    if (Words.size() == 2) {
        const std::string Second = Lowered(Words[1]);
        if (Second == "hash" || Second == "hashes" || Second == "checksum" || Second == "checksums"
            || Second == "digest" || Second == "digests")
            Words.pop_back();
    }
    return Words.size() == 1 ? AlgorithmCalled(Words[0]) : TAlgorithm{};
}

// "BLAKE2b (dl.iso) = <hex>", "SHA3-256(dl.iso)= <hex>": a tagged line under an
// algorithm no engine here computes, which the line reader does not take. The name it
// gives, with its algorithm; nullopt for any other line.
struct TUnknownLine {
    const TUnknownAlgorithm* Algorithm;
    std::string Name;
};

std::optional<TUnknownLine> TaggedUnknown(std::string_view Line)
{
    Line = Trim(Line);
    const bool Escaped = Line.starts_with('\\');
    if (Escaped)
        Line.remove_prefix(1);
    const std::size_t Open = Line.find('(');
    const std::size_t Close = Line.rfind(')');
    if (Open == std::string_view::npos || Close == std::string_view::npos || Close < Open)
        return std::nullopt;
    const std::string_view Tag = Trim(Line.substr(0, Open));
    const TUnknownAlgorithm* Algorithm = Tag.empty() ? nullptr : UnknownAlgorithmCalled(Tag);
    if (Algorithm == nullptr)
        return std::nullopt;
    std::string_view After = Trim(Line.substr(Close + 1));
    if (!After.starts_with('='))
        return std::nullopt;
    After = Trim(After.substr(1));
    if (After.empty() || !std::all_of(After.begin(), After.end(), IsHexDigit))
        return std::nullopt;
    const std::string_view Raw = Line.substr(Open + 1, Close - Open - 1);
    std::optional<std::string> Name = Escaped ? UnescapeName(Raw) : std::optional<std::string>(Raw);
    if (!Name)
        return std::nullopt;
    return TUnknownLine{Algorithm, std::move(*Name)};
}

// What a list's text says about the file; nullopt when no line of it names the file.
// A signed list is read whole here, armour and all, only to learn whether it names the
// file anywhere; its signature then decides which lines count (CheckBesideSignature).
std::optional<TPastedDigests> ReadListText(
    std::string_view Text, TAlgorithm ListAlgorithm, const TChosenFile& File, const TEngineEntry& Chosen)
{
    TPastedDigests Digests;
    Digests.BaseName = File.Base;
    Digests.Chosen = &Chosen;
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);

    std::vector<TPastedClaim> Claims;
    const auto Unchecked = [&](const TUnknownAlgorithm& Algorithm) {
        const std::string Name(Algorithm.Name);
        if (std::find(Digests.Unchecked.begin(), Digests.Unchecked.end(), Name) == Digests.Unchecked.end())
            Digests.Unchecked.push_back(Name);
    };
    TColumnForm Form = TColumnForm::Undecided; // one for the whole list, as orvanta-sum -c keeps it
    TAlgorithm Section;
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find('\n'), Text.size());
        std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(std::min(End + 1, Text.size()));
        if (Line.ends_with('\r'))
            Line.remove_suffix(1); // written on Windows

        if (Line.starts_with('#')) {
            if (const TAlgorithm Label = SectionLabel(Line))
                Section = Label;
            continue;
        }
        // The column form is decided as orvanta-sum -c decides it, over every engine;
        // what the list's name or a comment says narrows a line's engines afterwards.
        TChecksumLine Read = ReadChecksumLine(Line, {}, Form);
        if (Read.Kind == TChecksumLine::TKind::Malformed && Read.Tagged == nullptr) {
            if (const std::optional<TUnknownLine> Unknown = TaggedUnknown(Line); Unknown && File.NamedBy(Unknown->Name))
                Unchecked(*Unknown->Algorithm);
            continue;
        }
        if (Read.Kind != TChecksumLine::TKind::Ready || !File.NamedBy(Read.Name))
            continue;
        // A tagged line says its algorithm itself, whatever the list is called.
        if (Read.Tagged == nullptr) {
            const TAlgorithm Implied = Section ? Section : ListAlgorithm;
            if (Implied.Unknown != nullptr) {
                Unchecked(*Implied.Unknown);
                continue;
            }
            if (Implied.Engine != nullptr) {
                // A digest of another length is not one of this algorithm's.
                if (std::find(Read.Candidates.begin(), Read.Candidates.end(), Implied.Engine) == Read.Candidates.end())
                    continue;
                Read.Candidates = {Implied.Engine};
            }
        }
        Claims.push_back({{TPastedReading{TPastedDigest{Read.Digest, Read.Candidates}}}});
    }

    if (!Claims.empty()) {
        Digests.Groups.push_back({std::move(Claims), {}});
        return Digests;
    }
    if (Digests.Unchecked.empty())
        return std::nullopt;
    // As a pasted text of such lines reads: nothing to compare, and why.
    Digests.Problem = Digests.Unchecked.front() + " digests cannot be checked here.";
    Digests.Unchecked.clear();
    return Digests;
}

} // namespace

namespace {

// Whether a list is the signer's, and what it then says of the file: Digests, read by
// this reader to see whether the list names the file at all, is replaced by what the
// signed text says. Only a good signature, or one whose key cannot vouch (no key,
// expired, revoked), gives lines, and only those gpgv gives as signed.
TSignatureVerdict CheckBesideSignature(int Folder, const std::string& Name, const std::string& Text,
    TAlgorithm Algorithm, const TChosenFile& File, const TEngineEntry& Chosen, const TSignatureOptions& Options,
    TPastedDigests& Digests)
{
    TSignatureVerdict Verdict;
    if (HasInlineSignature(Text))
        Verdict = CheckInlineSignature(Text, Options);
    else if (std::optional<TSignatureVerdict> Detached = CheckDetachedBeside(Folder, Name, Text, Options))
        Verdict = std::move(*Detached);
    const std::string Said = Name + ": " + Verdict.Describe() + ".";
    if (Verdict.Kind == TSignatureVerdict::TKind::NotSigned) {
        Digests.Notes.push_back(Said);
        return Verdict;
    }
    const auto Refuse = [&](std::string Problem) {
        Digests = TPastedDigests{};
        Digests.BaseName = File.Base;
        Digests.Chosen = &Chosen;
        Digests.Problem = std::move(Problem);
    };
    using TKind = TSignatureVerdict::TKind;
    if (Verdict.Kind == TKind::Bad || Verdict.Kind == TKind::Unchecked || Verdict.Signed.empty()) {
        Refuse(Said + " Nothing in it was compared.");
        return Verdict;
    }
    std::optional<TPastedDigests> Signed = ReadListText(Verdict.Signed, Algorithm, File, Chosen);
    if (!Signed) {
        Refuse(Name + " names " + File.Base + " only outside its signed part, which nothing vouches for.");
        return Verdict;
    }
    Digests = std::move(*Signed);
    Digests.Notes.push_back(Said);
    return Verdict;
}

} // namespace

std::vector<TBesideList> FindBesideLists(
    std::string_view FileName, const TEngineEntry& Chosen, const TSignatureOptions& Signature)
{
    const std::size_t Slash = FileName.rfind('/');
    TChosenFile File;
    File.Folder = Slash == std::string_view::npos ? "." : Slash == 0 ? "/" : std::string(FileName.substr(0, Slash));
    File.Base = std::string(Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1));
    File.Full = Lexical(File.Folder + "/" + File.Base);
    if (File.Base.empty() || File.Base == "." || File.Base == "..")
        return {};

    const int FolderFd = ::open(File.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0)
        return {};
    const TDir Folder(::fdopendir(FolderFd));
    if (Folder.Get() == nullptr) {
        ::close(FolderFd);
        return {};
    }

    struct TFound {
        TRank Rank;
        TBesideList List;
    };
    std::vector<TFound> Found;
    // readdir on a stream of this call's own: safe beside other threads' streams.
    while (const dirent* Entry = ::readdir(Folder.Get())) {
        const std::string_view Name = Entry->d_name;
        // A file cannot vouch for itself: a digest written into it changes it.
        if (Name == File.Base)
            continue;
        const std::optional<TListKind> Kind = KindOf(Name, File.Base);
        if (!Kind)
            continue;
        const std::optional<std::string> Text = ReadListFile(::dirfd(Folder.Get()), Entry->d_name);
        if (!Text)
            continue;
        const TAlgorithm Algorithm = Kind->Algorithm.empty() ? TAlgorithm{} : AlgorithmCalled(Kind->Algorithm);
        std::optional<TPastedDigests> Digests = ReadListText(*Text, Algorithm, File, Chosen);
        if (!Digests)
            continue;
        TBesideList List{std::string(Name), std::move(*Digests), {}};
        List.Signature = CheckBesideSignature(
            ::dirfd(Folder.Get()), List.FileName, *Text, Algorithm, File, Chosen, Signature, List.Digests);
        Found.push_back({Kind->Rank, std::move(List)});
    }

    std::sort(Found.begin(), Found.end(), [](const TFound& A, const TFound& B) {
        return A.Rank != B.Rank ? A.Rank < B.Rank : A.List.FileName < B.List.FileName;
    });
    std::vector<TBesideList> Lists;
    Lists.reserve(Found.size());
    for (TFound& F : Found)
        Lists.push_back(std::move(F.List));
    return Lists;
}

TBesideVerdict BesideListSays(const TBesideList& List, const TEngineEntry& Engine, std::string_view DigestHex)
{
    bool Matched = false;
    for (const TPastedGroup& Group : List.Digests.Groups)
        for (const TPastedClaim& Claim : Group.Claims)
            for (const TPastedReading& Reading : Claim.Readings)
                for (const TPastedDigest& Digest : Reading) {
                    const std::vector<const TEngineEntry*>& Candidates = Digest.Candidates;
                    if (std::find(Candidates.begin(), Candidates.end(), &Engine) == Candidates.end())
                        continue;
                    if (SameDigest(Digest.Hex, DigestHex))
                        Matched = true;
                    else if (Candidates.size() == 1)
                        return TBesideVerdict::Differ;
                }
    return Matched ? TBesideVerdict::Match : TBesideVerdict::NoLine;
}

bool IsChecksumListName(std::string_view BaseName)
{
    const std::size_t Dot = BaseName.rfind('.');
    if (Dot != std::string_view::npos && Dot > 0) {
        // The suffix alone says it, whatever the file it names: KindOf with that file.
        if (KindOf(BaseName, BaseName.substr(0, Dot)))
            return true;
        std::string Suffix = Lowered(BaseName.substr(Dot + 1));
        if (Suffix.ends_with("sum"))
            Suffix.resize(Suffix.size() - 3);
        for (const TEngineEntry& Entry : kEngines)
            if (!Suffix.empty() && Suffix == Entry.Name)
                return true;
    }
    return KindOf(BaseName, {}).has_value();
}

} // namespace orvanta
