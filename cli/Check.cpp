// Checking digests listed in files, with the coreutils tools' output, warnings and
// exit status, so that scripts built on them keep working. The shared list check reads
// each list, its signature and its lines and has the listed files read by the run's
// threads; what each line came to arrives here in the order of the lines, and is said
// as those tools say it.

#include "Algorithms.h"
#include "Commands.h"
#include "Console.h"
#include "NameEntries.h"
#include "Names.h"

#include "lists/ListCheck.h"
#include "multifile/StandardInput.h"
#include "multifile/Workers.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvanta::cli {

using multifile::IsStandardInput;
using multifile::TFileNames;
using multifile::TNameEntry;
using multifile::TOrderedRun;
using multifile::TOutcome;

namespace {

std::string Plural(std::uintmax_t Count, const char* One, const char* Many)
{
    return std::string("WARNING: ") + std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// "SHA256 " for the warning about a malformed line, as a single-algorithm tool names
// its own: the one algorithm -a chose, else the one the line's tag names; empty when
// the line could be several.
std::string AlgorithmOfMessage(const TOptions& Options, const lists::TListLine& Line)
{
    if (Options.Selected.size() == 1)
        return std::string(Options.Selected.front()->Tag) + " ";
    if (Line.Tagged != nullptr)
        return std::string(Line.Tagged->Tag) + " ";
    return {};
}

void Report(const std::string& Name, const char* Verdict)
{
    const bool Escape = NeedsEscapeInCheckResult(Name);
    std::string Line = Escape ? std::string("\\").append(EscapeName(Name)) : Name;
    Line.append(": ").append(Verdict).append("\n");
    Print(Line);
}

// What one list has come to, said as its lines are finished, in order.
class TListReport final : public lists::TListSink {
public:
    TListReport(const TOptions& Options, std::string Shown, bool& AllGood)
        : FOptions(Options), FShown(std::move(Shown)), FAllGood(AllGood)
    {
    }

    void NotOpened(int Error) override
    {
        ComplainAboutFile(FShown, Error);
        FAllGood = false;
    }

    void Signature(const TSignatureVerdict& Verdict, bool Refused) override
    {
        if (!FOptions.Status)
            Complain(QuoteName(FShown) + ": " + Verdict.Describe());
        FAllGood = FAllGood && !Refused;
        FOutside = lists::CountWrittenLines(Verdict.Unsigned);
    }

    void Line(const lists::TListLine& Line) override
    {
        if (Line.Malformed) {
            ++FMalformed;
            if (FOptions.Warn) {
                Complain(QuoteName(FShown) + ": " + std::to_string(Line.Number) + ": improperly formatted "
                    + AlgorithmOfMessage(FOptions, Line) + "checksum line");
            }
            return;
        }
        FAnyWellFormed = true;
        NoteUnwatchedFiles();
        const multifile::TReadResult& Read = Line.Read;
        if (Read.Status != TSourceStatus::Ok) {
            if (Line.Missing() && FOptions.IgnoreMissing)
                return;
            ComplainAboutFile(Line.Name, Read.Reason());
            ++FUnreadable;
            if (!FOptions.Status)
                Report(Line.Name, "FAILED open or read");
            return;
        }
        if (Line.Ok())
            FAnyMatched = true;
        else
            ++FMismatched;
        if (FOptions.Status)
            return;
        if (!Line.Ok())
            Report(Line.Name, "FAILED");
        else if (!FOptions.Quiet)
            Report(Line.Name, "OK");
    }

    void End(bool ReadFailed) override
    {
        if (ReadFailed) {
            Complain(QuoteName(FShown) + ": read error");
            FAllGood = false;
            return;
        }
        if (!FAnyWellFormed) {
            Complain(QuoteName(FShown) + ": no properly formatted checksum lines found");
            FAllGood = false;
            return;
        }
        if (!FOptions.Status) {
            if (FMalformed != 0)
                Complain(Plural(FMalformed, "line is improperly formatted", "lines are improperly formatted"));
            if (FUnreadable != 0)
                Complain(Plural(FUnreadable, "listed file could not be read", "listed files could not be read"));
            if (FMismatched != 0)
                Complain(Plural(FMismatched, "computed checksum did NOT match", "computed checksums did NOT match"));
            if (FOutside != 0)
                Complain(Plural(FOutside, "line outside the signed part was not checked",
                    "lines outside the signed part were not checked"));
            if (FOptions.IgnoreMissing && !FAnyMatched)
                Complain(QuoteName(FShown) + ": no file was verified");
        }
        const bool Good = FUnreadable == 0 && FMismatched == 0 && (!FOptions.Strict || FMalformed == 0)
            && (!FOptions.IgnoreMissing || FAnyMatched);
        FAllGood = Good && FAllGood;
    }

private:
    const TOptions& FOptions;
    const std::string FShown; // the list as its messages name it
    bool& FAllGood;
    std::uintmax_t FMalformed = 0;
    std::uintmax_t FUnreadable = 0;
    std::uintmax_t FMismatched = 0;
    std::uintmax_t FOutside = 0; // lines of a signed list that no signature covers
    bool FAnyWellFormed = false;
    bool FAnyMatched = false;
};

lists::TListCheckOptions ListCheckOptionsOf(const TOptions& Options)
{
    lists::TListCheckOptions Check;
    for (const TCliAlgorithm* Row : Options.Selected)
        Check.Allowed.push_back(&kEngines[static_cast<std::size_t>(Row - Algorithms().data())]);
    Check.Signature.Keyrings = Options.Keyrings;
    Check.ShowName = [](std::string_view Name) { return QuoteName(Name); };
    return Check;
}

} // namespace

int CheckDigests(const TOptions& Options, TProgressLine& Progress)
{
    bool AllGood = true;
    TOrderedRun Run(Options.Jobs, Progress);
    Run.WhenWaiting(FlushOutput);
    lists::TListCheck Checker(ListCheckOptionsOf(Options), Run);
    // Each verdict is out before a list is waited for, so that a program feeding the
    // list line by line gets each answer before it writes the next.
    const auto Drain = [&Run] {
        Run.Drain();
        FlushOutput();
    };
    Checker.WhenWaiting(Drain);
    TFileNames Lists(NameOptionsOf(Options));
    Lists.WhenWaiting(Drain);
    while (std::optional<TNameEntry> Entry = Lists.Next()) {
        if (Entry->Kind == TNameEntry::TKind::File) {
            // Messages about the list itself name standard input in words, as coreutils does.
            std::string Shown = IsStandardInput(Entry->Name) ? "standard input" : Entry->Name;
            Checker.Check(Entry->Name, std::make_shared<TListReport>(Options, std::move(Shown), AllGood));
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
