// Printing digests: one line per file and algorithm, in the coreutils forms.

#include "Commands.h"
#include "Console.h"
#include "FileNames.h"
#include "Names.h"
#include "Reader.h"

#include "engine/DigestText.h"

#include <memory>
#include <vector>

namespace orvanta::cli {

namespace {

std::string DigestLine(
    const TOptions& Options, const TCliAlgorithm& Row, const std::string& Hex, const std::string& Name)
{
    const bool Escape = !Options.Zero && NeedsEscapeInDigestLine(Name);
    const std::string Shown = Escape ? EscapeName(Name) : Name;
    std::string Line = Escape ? "\\" : "";
    if (Options.Tag) {
        Line += std::string(Row.Tag) + " (" + Shown + ") = " + Hex;
    } else {
        Line += Hex;
        Line += Options.Binary ? " *" : "  ";
        Line += Shown;
    }
    Line += Options.Zero ? '\0' : '\n';
    return Line;
}

} // namespace

int ComputeDigests(const TOptions& Options, TProgressLine& Progress)
{
    std::vector<const TCliAlgorithm*> Rows = Options.Selected;
    if (Rows.empty()) {
        const TCliAlgorithm* Default = FindAlgorithm(kDefaultAlgorithm);
        if (Default == nullptr) {
            Complain(std::string("the default algorithm ").append(kDefaultAlgorithm)
                + " is not built in; choose one with -a: " + AlgorithmNameList());
            return 2;
        }
        Rows.push_back(Default);
    }

    std::vector<std::unique_ptr<THashEngine>> Owned;
    std::vector<THashEngine*> Engines;
    for (const TCliAlgorithm* Row : Rows) {
        Owned.emplace_back(Row->EngineClass->Create(nullptr));
        Engines.push_back(Owned.back().get());
    }

    TFileReader Reader(Progress);
    bool AllRead = true;
    TFileNames Names(Options);
    while (const std::optional<TNameEntry> Entry = Names.Next()) {
        if (Entry->Kind != TNameEntry::TKind::File) {
            ReportEntry(*Entry);
            AllRead = AllRead && Entry->Kind == TNameEntry::TKind::Note;
            continue;
        }
        const std::string& Name = Entry->Name;
        const TReadResult Read = Reader.Feed(Name, Engines);
        if (Read.Status != TReadStatus::Ok) {
            ComplainAboutFile(Name, Read.Error);
            AllRead = false;
            continue;
        }
        for (std::size_t I = 0; I < Rows.size(); ++I)
            Print(DigestLine(Options, *Rows[I], FinishToHex(*Engines[I], Options.Upper ? THexCase::Upper : THexCase::Lower), Name));
    }
    return AllRead ? 0 : 1;
}

} // namespace orvanta::cli
