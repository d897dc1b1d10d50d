// Checking digests listed in files, with the coreutils tools' output, warnings and
// exit status, so that scripts built on them keep working.

#include "CheckLine.h"
#include "Commands.h"
#include "Console.h"
#include "FileNames.h"
#include "Names.h"
#include "Reader.h"

#include "engine/DigestText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <strings.h>
#include <vector>

namespace orvanta::cli {

namespace {

std::string Plural(std::uintmax_t Count, const char* One, const char* Many)
{
    return std::string("WARNING: ") + std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// Reads lines of any length, with or without a final newline.
class TLineSource {
public:
    explicit TLineSource(std::FILE* File) : FFile(File) {}
    ~TLineSource() { std::free(FData); }
    TLineSource(const TLineSource&) = delete;
    TLineSource& operator=(const TLineSource&) = delete;

    // False at the end or on a read error (then Failed() is true).
    bool Next(std::string_view& Line)
    {
        const ssize_t Got = ::getline(&FData, &FCapacity, FFile);
        if (Got < 0)
            return false;
        Line = std::string_view(FData, static_cast<std::size_t>(Got));
        return true;
    }
    bool Failed() const { return std::ferror(FFile) != 0; }

private:
    std::FILE* FFile;
    char* FData = nullptr;
    std::size_t FCapacity = 0;
};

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

class TChecker {
public:
    TChecker(const TOptions& Options, TProgressLine& Progress) : FOptions(Options), FReader(Progress) {}

    // Checks every line of one checksum file; true when it all verified.
    bool CheckFile(const std::string& ListName);

private:
    struct TCounts {
        std::uintmax_t Malformed = 0;
        std::uintmax_t Unreadable = 0;
        std::uintmax_t Mismatched = 0;
        bool AnyWellFormed = false;
        bool AnyMatched = false;
    };
    // The checksum file being read, as its messages name it.
    struct TList {
        std::string Shown;
        bool IsStdin;
    };

    void CheckLine(const TList& List, std::uintmax_t LineNumber, std::string_view Text, TCounts& Counts);
    std::optional<TCheckLine> Parse(
        const TList& List, std::uintmax_t LineNumber, std::string_view Text, TCounts& Counts);
    std::vector<THashEngine*> ReadListedFile(const TCheckLine& Line, TCounts& Counts);
    void ReportVerdict(const std::string& Name, bool Match, TCounts& Counts);
    void Report(const std::string& Name, const char* Verdict);
    THashEngine& EngineFor(const TCliAlgorithm& Row);

    const TOptions& FOptions;
    TFileReader FReader;
    std::map<const TCliAlgorithm*, std::unique_ptr<THashEngine>> FEngines;
    TColumnForm FForm = TColumnForm::Undecided; // for every list, as coreutils keeps it
};

// Either case of hex digits matches, as the coreutils tools accept. Every engine is
// finished, so none is left holding the file's state.
bool AnyDigestMatches(const std::vector<THashEngine*>& Engines, const std::string& Expected)
{
    bool Match = false;
    for (THashEngine* Engine : Engines)
        Match = ::strcasecmp(FinishToHex(*Engine).c_str(), Expected.c_str()) == 0 || Match;
    return Match;
}

bool TChecker::CheckFile(const std::string& ListName)
{
    // Messages about the list itself name standard input in words, as coreutils does.
    const TList List{IsStandardInput(ListName) ? "standard input" : ListName, IsStandardInput(ListName)};
    std::FILE* File = List.IsStdin ? stdin : std::fopen(ListName.c_str(), "re");
    if (File == nullptr) {
        ComplainAboutFile(ListName, errno);
        return false;
    }

    TCounts Counts;
    bool ReadFailed = false;
    {
        TLineSource Lines(File);
        std::string_view Text;
        std::uintmax_t LineNumber = 0;
        while (Lines.Next(Text)) {
            ++LineNumber;
            CheckLine(List, LineNumber, Text, Counts);
        }
        ReadFailed = Lines.Failed();
    }
    if (!List.IsStdin)
        std::fclose(File);
    if (ReadFailed) {
        Complain(QuoteName(List.Shown) + ": read error");
        return false;
    }

    if (!Counts.AnyWellFormed) {
        Complain(QuoteName(List.Shown) + ": no properly formatted checksum lines found");
        return false;
    }
    if (!FOptions.Status) {
        if (Counts.Malformed != 0)
            Complain(Plural(Counts.Malformed, "line is improperly formatted", "lines are improperly formatted"));
        if (Counts.Unreadable != 0)
            Complain(Plural(Counts.Unreadable, "listed file could not be read", "listed files could not be read"));
        if (Counts.Mismatched != 0)
            Complain(Plural(Counts.Mismatched, "computed checksum did NOT match", "computed checksums did NOT match"));
        if (FOptions.IgnoreMissing && !Counts.AnyMatched)
            Complain(QuoteName(List.Shown) + ": no file was verified");
    }
    return Counts.Unreadable == 0 && Counts.Mismatched == 0
        && (!FOptions.Strict || Counts.Malformed == 0) && (!FOptions.IgnoreMissing || Counts.AnyMatched);
}

void TChecker::CheckLine(const TList& List, std::uintmax_t LineNumber, std::string_view Text, TCounts& Counts)
{
    const std::optional<TCheckLine> Line = Parse(List, LineNumber, Text, Counts);
    if (!Line)
        return;
    const std::vector<THashEngine*> Engines = ReadListedFile(*Line, Counts);
    if (!Engines.empty())
        ReportVerdict(Line->Name, AnyDigestMatches(Engines, Line->Digest), Counts);
}

// The line ready to check, or nothing for a line that is skipped or that has been
// reported as malformed.
std::optional<TCheckLine> TChecker::Parse(
    const TList& List, std::uintmax_t LineNumber, std::string_view Text, TCounts& Counts)
{
    if (!Text.empty() && Text.back() == '\n')
        Text.remove_suffix(1);
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1); // written on Windows

    TCheckLine Line = ParseCheckLine(Text, FOptions.Selected, FForm);
    if (Line.Kind == TCheckLine::TKind::Skip)
        return std::nullopt;
    const auto Where = [&] { return QuoteName(List.Shown) + ": " + std::to_string(LineNumber) + ": "; };
    // Standard input already holds the list; it cannot be a listed file too.
    if (Line.Kind == TCheckLine::TKind::Malformed || (List.IsStdin && IsStandardInput(Line.Name))) {
        ++Counts.Malformed;
        if (FOptions.Warn) {
            Complain(Where() + "improperly formatted " + AlgorithmOfMessage(FOptions, Line) + "checksum line");
        }
        return std::nullopt;
    }
    Counts.AnyWellFormed = true;
    return Line;
}

// The engines of the line's candidates, fed the whole listed file in one read and ready
// to finish; none when the file could not be read (reported and counted) or is missing
// and ignored.
std::vector<THashEngine*> TChecker::ReadListedFile(const TCheckLine& Line, TCounts& Counts)
{
    std::vector<THashEngine*> Engines;
    for (const TCliAlgorithm* Row : Line.Candidates)
        Engines.push_back(&EngineFor(*Row));
    const TReadResult Read = FReader.Feed(Line.Name, Engines);
    if (Read.Status == TReadStatus::Ok)
        return Engines;
    if (!(Read.Status == TReadStatus::OpenFailed && Read.Error == ENOENT && FOptions.IgnoreMissing)) {
        ComplainAboutFile(Line.Name, Read.Error);
        ++Counts.Unreadable;
        if (!FOptions.Status)
            Report(Line.Name, "FAILED open or read");
    }
    return {};
}

void TChecker::ReportVerdict(const std::string& Name, bool Match, TCounts& Counts)
{
    if (Match)
        Counts.AnyMatched = true;
    else
        ++Counts.Mismatched;
    if (FOptions.Status)
        return;
    if (!Match)
        Report(Name, "FAILED");
    else if (!FOptions.Quiet)
        Report(Name, "OK");
}

void TChecker::Report(const std::string& Name, const char* Verdict)
{
    const bool Escape = NeedsEscapeInCheckResult(Name);
    std::string Line = Escape ? std::string("\\").append(EscapeName(Name)) : Name;
    Line.append(": ").append(Verdict).append("\n");
    Print(Line);
}

THashEngine& TChecker::EngineFor(const TCliAlgorithm& Row)
{
    std::unique_ptr<THashEngine>& Engine = FEngines[&Row];
    if (!Engine)
        Engine.reset(Row.EngineClass->Create(nullptr));
    return *Engine;
}

} // namespace

int CheckDigests(const TOptions& Options, TProgressLine& Progress)
{
    TChecker Checker(Options, Progress);
    bool AllGood = true;
    TFileNames Lists(Options);
    while (const std::optional<TNameEntry> Entry = Lists.Next()) {
        if (Entry->Kind == TNameEntry::TKind::File) {
            AllGood = Checker.CheckFile(Entry->Name) && AllGood;
        } else {
            ReportEntry(*Entry);
            AllGood = AllGood && Entry->Kind == TNameEntry::TKind::Note;
        }
    }
    return AllGood ? 0 : 1;
}

} // namespace orvanta::cli
