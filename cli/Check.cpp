// Checking digests listed in files, with the coreutils tools' output, warnings and
// exit status, so that scripts built on them keep working. Lines are parsed in order on
// the calling thread; the listed files are read by the run's threads; verdicts, warnings
// and each list's summary come out in the order of the lines.

#include "CheckLine.h"
#include "Commands.h"
#include "Console.h"
#include "NameEntries.h"
#include "Names.h"

#include "multifile/LineReader.h"
#include "multifile/StandardInput.h"
#include "multifile/Workers.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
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
};

class TChecker {
public:
    TChecker(const TOptions& Options, TOrderedRun& Run) : FOptions(Options), FRun(Run) {}

    // Queues the checks of one list; AllGood turns false, in its turn, unless all of it
    // verifies.
    void CheckFile(const std::string& ListName, bool& AllGood);

private:
    void QueueLine(const std::shared_ptr<TListTally>& Tally, bool ListIsStdin, std::uintmax_t LineNumber,
        std::string_view Text);
    void Verdict(TListTally& Tally, const TCheckLine& Line, const TOutcome& Outcome) const;
    void Summary(const TListTally& Tally, bool ReadFailed, bool& AllGood) const;
    void Report(const std::string& Name, const char* Verdict) const;

    const TOptions& FOptions;
    TOrderedRun& FRun;
    TColumnForm FForm = TColumnForm::Undecided; // for every list, as coreutils keeps it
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
        while (Lines.Next(Text))
            QueueLine(Tally, IsStdin, ++LineNumber, Text);
        ReadFailed = Lines.Failed();
    }
    if (!IsStdin)
        ::close(File);
    FRun.Add([this, Tally, ReadFailed, &AllGood](const TOutcome&) { Summary(*Tally, ReadFailed, AllGood); });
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
