// Checking digests listed in files, with the coreutils tools' output, warnings and
// exit status, so that scripts built on them keep working. Lines are parsed in order on
// the calling thread; the listed files are read by the run's threads; verdicts, warnings
// and each list's summary come out in the order of the lines.

#include "CheckLine.h"
#include "Commands.h"
#include "Console.h"
#include "NameEntries.h"
#include "Names.h"

#include "check/Signature.h"
#include "multifile/LineReader.h"
#include "multifile/StandardInput.h"
#include "multifile/Workers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta::cli {

using multifile::IsStandardInput;
using multifile::TFileNames;
using multifile::TLineReader;
using multifile::TNameEntry;
using multifile::TOrderedRun;
using multifile::TOutcome;
using multifile::TReadResult;

namespace {

std::string Plural(std::uintmax_t Count, const char* One, const char* Many)
{
    return std::string("WARNING: ") + std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// "SHA256 " for the warning about a malformed line, as a single-algorithm tool names
// its own: the one algorithm -a chose, else the one the line's tag names; empty when
// the line could be several.
std::string AlgorithmOfMessage(const TOptions& Options, const TCheckLine& Line)
{
    if (Options.Selected.size() == 1)
        return std::string(Options.Selected.front()->Tag) + " ";
    if (Line.Tagged != nullptr)
        return std::string(Line.Tagged->Tag) + " ";
    return {};
}

// What one list has come to so far; touched only as its lines are finished, in order.
struct TListTally {
    std::string Shown; // the list as its messages name it
    std::uintmax_t Malformed = 0;
    std::uintmax_t Unreadable = 0;
    std::uintmax_t Mismatched = 0;
    bool AnyWellFormed = false;
    bool AnyMatched = false;
    std::uintmax_t Outside = 0; // lines of a signed list that no signature covers
};

// Every line of Text, with its newline when it has one, as a list reader gives them.
template <typename F>
void ForEachLine(std::string_view Text, F&& Visit)
{
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find('\n'), Text.size() - 1);
        Visit(Text.substr(0, End + 1));
        Text.remove_prefix(End + 1);
    }
}

std::uintmax_t CountWrittenLines(std::string_view Text)
{
    std::uintmax_t Count = 0;
    ForEachLine(Text, [&Count](std::string_view Line) {
        Count += Line.find_first_not_of(" \t\r\n") != std::string_view::npos ? 1 : 0;
    });
    return Count;
}

// The detached signature beside a list named on the command line: the verdict, or none
// when no signature is there. The signature's bytes are read once, like the list's.
std::optional<TSignatureVerdict> CheckDetached(
    const std::string& ListName, std::string_view List, const TSignatureOptions& Options)
{
    for (const std::string& Name : DetachedSignatureNames(ListName)) {
        // Without waiting, so that a FIFO by that name cannot hold the check up.
        const int Fd = ::open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0 && errno == ENOENT)
            continue;
        TSignatureVerdict Unreadable;
        Unreadable.Kind = TSignatureVerdict::TKind::Unchecked;
        if (Fd < 0) {
            Unreadable.Reason = QuoteName(Name) + ": " + std::strerror(errno);
            return Unreadable;
        }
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
        if (!Read || Signature.size() > kLargestSignature) {
            Unreadable.Reason = QuoteName(Name) + ": not a readable signature file";
            return Unreadable;
        }
        return CheckDetachedSignature(List, Signature, Options);
    }
    return std::nullopt;
}

class TChecker {
public:
    TChecker(const TOptions& Options, TOrderedRun& Run) : FOptions(Options), FRun(Run)
    {
        FSignature.Keyrings = Options.Keyrings;
    }

    // Queues the checks of one list; AllGood turns false, in its turn, unless all of it
    // verifies.
    void CheckFile(const std::string& ListName, bool& AllGood);

private:
    void QueueLine(const std::shared_ptr<TListTally>& Tally, bool ListIsStdin, std::uintmax_t LineNumber,
        std::string_view Text);
    // Says what the signature is; false when none of the list may be checked.
    bool QueueSignature(const std::shared_ptr<TListTally>& Tally, const TSignatureVerdict& Verdict, bool& AllGood);
    void Verdict(TListTally& Tally, const TCheckLine& Line, const TOutcome& Outcome) const;
    void Summary(const TListTally& Tally, bool ReadFailed, bool& AllGood) const;
    void Report(const std::string& Name, const char* Verdict) const;

    const TOptions& FOptions;
    TOrderedRun& FRun;
    TColumnForm FForm = TColumnForm::Undecided; // for every list, as coreutils keeps it
    TSignatureOptions FSignature;
};

void TChecker::CheckFile(const std::string& ListName, bool& AllGood)
{
    const bool IsStdin = IsStandardInput(ListName);
    const int File = IsStdin ? STDIN_FILENO : ::open(ListName.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0) {
        FRun.Add([&AllGood, ListName, Error = errno](const TOutcome&) {
            ComplainAboutFile(ListName, Error);
            AllGood = false;
        });
        return;
    }

    // Messages about the list itself name standard input in words, as coreutils does.
    const auto Tally = std::make_shared<TListTally>();
    Tally->Shown = IsStdin ? "standard input" : ListName;
    bool ReadFailed = false;
    // A signed list is read whole before any of it is checked, since the signature
    // decides which lines count: a regular file named here (nothing to wait for), or
    // a list whose first line opens a clearsigned message. Any other list is checked
    // line by line as it comes.
    struct stat Info {};
    const bool Whole = !IsStdin && ::fstat(File, &Info) == 0 && S_ISREG(Info.st_mode);
    std::string List;
    bool Armoured = false;
    {
        // Each verdict is out before the list is waited for, so that a program feeding
        // the list line by line gets each answer before it writes the next.
        TLineReader Lines(File, '\n');
        Lines.WhenWaiting([this] {
            FRun.Drain();
            FlushOutput();
        });
        std::string Text;
        std::uintmax_t LineNumber = 0;
        for (bool First = true; Lines.Next(Text); First = false) {
            Armoured = Armoured || (First && HasInlineSignature(Text));
            if (Whole || Armoured)
                List += Text;
            else
                QueueLine(Tally, IsStdin, ++LineNumber, Text);
        }
        ReadFailed = Lines.Failed();
    }
    if (!IsStdin)
        ::close(File);

    std::optional<TSignatureVerdict> Signature;
    if (ReadFailed) {
        // A signed list read only in part has no signature to check: none of it counts.
        if (HasInlineSignature(List))
            List.clear();
    } else if (HasInlineSignature(List)) {
        Signature = CheckInlineSignature(List, FSignature);
    } else if (Whole) {
        Signature = CheckDetached(ListName, List, FSignature);
    }
    if (Signature) {
        if (!QueueSignature(Tally, *Signature, AllGood))
            return;
        List = std::move(Signature->Signed);
    }
    std::uintmax_t LineNumber = 0;
    ForEachLine(List, [&](std::string_view Line) { QueueLine(Tally, IsStdin, ++LineNumber, Line); });
    FRun.Add([this, Tally, ReadFailed, &AllGood](const TOutcome&) { Summary(*Tally, ReadFailed, AllGood); });
}

bool TChecker::QueueSignature(
    const std::shared_ptr<TListTally>& Tally, const TSignatureVerdict& Verdict, bool& AllGood)
{
    using TKind = TSignatureVerdict::TKind;
    // A bad signature, or one that could not be checked, vouches for none of the list:
    // checking its lines would print OK for lines nobody stands behind.
    const bool Refused = Verdict.Kind == TKind::Bad || Verdict.Kind == TKind::Unchecked;
    std::string Said = FOptions.Status ? std::string() : QuoteName(Tally->Shown) + ": " + Verdict.Describe();
    FRun.Add([Refused, Said = std::move(Said), &AllGood](const TOutcome&) {
        if (!Said.empty())
            Complain(Said);
        AllGood = AllGood && !Refused;
    });
    Tally->Outside = CountWrittenLines(Verdict.Unsigned);
    return !Refused;
}

void TChecker::QueueLine(
    const std::shared_ptr<TListTally>& Tally, bool ListIsStdin, std::uintmax_t LineNumber, std::string_view Text)
{
    if (!Text.empty() && Text.back() == '\n')
        Text.remove_suffix(1);
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1); // written on Windows

    TCheckLine Line = ParseCheckLine(Text, FOptions.Selected, FForm);
    if (Line.Kind == TCheckLine::TKind::Skip)
        return;
    // Standard input already holds the list; it cannot be a listed file too.
    if (Line.Kind == TCheckLine::TKind::Malformed || (ListIsStdin && IsStandardInput(Line.Name))) {
        std::string Warning;
        if (FOptions.Warn) {
            Warning = QuoteName(Tally->Shown) + ": " + std::to_string(LineNumber) + ": improperly formatted "
                + AlgorithmOfMessage(FOptions, Line) + "checksum line";
        }
        FRun.Add([Tally, Warning = std::move(Warning)](const TOutcome&) {
            ++Tally->Malformed;
            if (!Warning.empty())
                Complain(Warning);
        });
        return;
    }
    // Copied first: the order in which arguments are built is unspecified.
    std::string Name = Line.Name;
    std::vector<const THashEngineClass*> Candidates = EngineClassesOf(Line.Candidates);
    FRun.Add(std::move(Name), std::move(Candidates),
        [this, Tally, Line = std::move(Line)](const TOutcome& Outcome) { Verdict(*Tally, Line, Outcome); });
}

// Either case of hex digits matches, as the coreutils tools accept; the line holds when
// any candidate's digest matches.
void TChecker::Verdict(TListTally& Tally, const TCheckLine& Line, const TOutcome& Outcome) const
{
    Tally.AnyWellFormed = true;
    NoteUnwatchedFiles();
    const TReadResult& Read = Outcome.Read;
    if (Read.Status != TSourceStatus::Ok) {
        if (Read.Status == TSourceStatus::OpenFailed && Read.Error == ENOENT && FOptions.IgnoreMissing)
            return;
        ComplainAboutFile(Line.Name, Read.Reason());
        ++Tally.Unreadable;
        if (!FOptions.Status)
            Report(Line.Name, "FAILED open or read");
        return;
    }
    bool Match = false;
    for (const std::string& Hex : Outcome.Hex)
        Match = Match || ::strcasecmp(Hex.c_str(), Line.Digest.c_str()) == 0;
    if (Match)
        Tally.AnyMatched = true;
    else
        ++Tally.Mismatched;
    if (FOptions.Status)
        return;
    if (!Match)
        Report(Line.Name, "FAILED");
    else if (!FOptions.Quiet)
        Report(Line.Name, "OK");
}

void TChecker::Summary(const TListTally& Tally, bool ReadFailed, bool& AllGood) const
{
    if (ReadFailed) {
        Complain(QuoteName(Tally.Shown) + ": read error");
        AllGood = false;
        return;
    }
    if (!Tally.AnyWellFormed) {
        Complain(QuoteName(Tally.Shown) + ": no properly formatted checksum lines found");
        AllGood = false;
        return;
    }
    if (!FOptions.Status) {
        if (Tally.Malformed != 0)
            Complain(Plural(Tally.Malformed, "line is improperly formatted", "lines are improperly formatted"));
        if (Tally.Unreadable != 0)
            Complain(Plural(Tally.Unreadable, "listed file could not be read", "listed files could not be read"));
        if (Tally.Mismatched != 0)
            Complain(Plural(Tally.Mismatched, "computed checksum did NOT match", "computed checksums did NOT match"));
        if (Tally.Outside != 0)
            Complain(Plural(Tally.Outside, "line outside the signed part was not checked",
                "lines outside the signed part were not checked"));
        if (FOptions.IgnoreMissing && !Tally.AnyMatched)
            Complain(QuoteName(Tally.Shown) + ": no file was verified");
    }
    const bool Good = Tally.Unreadable == 0 && Tally.Mismatched == 0 && (!FOptions.Strict || Tally.Malformed == 0)
        && (!FOptions.IgnoreMissing || Tally.AnyMatched);
    AllGood = Good && AllGood;
}

void TChecker::Report(const std::string& Name, const char* Verdict) const
{
    const bool Escape = NeedsEscapeInCheckResult(Name);
    std::string Line = Escape ? std::string("\\").append(EscapeName(Name)) : Name;
    Line.append(": ").append(Verdict).append("\n");
    Print(Line);
}

} // namespace

int CheckDigests(const TOptions& Options, TProgressLine& Progress)
{
    bool AllGood = true;
    TOrderedRun Run(Options.Jobs, Progress);
    Run.WhenWaiting(FlushOutput);
    TChecker Checker(Options, Run);
    TFileNames Lists(NameOptionsOf(Options));
    Lists.WhenWaiting([&Run] {
        Run.Drain();
        FlushOutput();
    });
    while (std::optional<TNameEntry> Entry = Lists.Next()) {
        if (Entry->Kind == TNameEntry::TKind::File) {
            Checker.CheckFile(Entry->Name, AllGood);
            continue;
        }
        Run.Add([&AllGood, Entry = std::move(*Entry)](const TOutcome&) {
            ReportEntry(Entry);
            AllGood = AllGood && Entry.Kind == TNameEntry::TKind::Note;
        });
    }
    Run.Drain();
    return AllGood ? 0 : 1;
}

} // namespace orvanta::cli
