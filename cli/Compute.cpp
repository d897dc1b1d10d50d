// Printing digests: one line per file and algorithm, in the coreutils forms.

#include "Commands.h"
#include "Console.h"
#include "NameEntries.h"
#include "Names.h"

#include "lists/DigestLines.h"
#include "multifile/Workers.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta::cli {

using multifile::TFileNames;
using multifile::TNameEntry;
using multifile::TOrderedRun;
using multifile::TOutcome;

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

    // Our own output, when it is a file, may well be among the inputs (-r . > SUMS); it
    // is skipped, as its digest would be of a half-written list.
    struct stat Output {};
    std::optional<TFileIdentity> OutputFile;
    if (::fstat(STDOUT_FILENO, &Output) == 0 && S_ISREG(Output.st_mode))
        OutputFile = TFileIdentity{static_cast<std::uint64_t>(Output.st_dev), static_cast<std::uint64_t>(Output.st_ino)};

    const lists::TLineForm Form{.Tag = Options.Tag, .Binary = Options.Binary, .Zero = Options.Zero};
    // Read through the engine classes; Hex[I] of an outcome is the digest of Rows[I].
    const std::vector<const THashEngineClass*> Classes = EngineClassesOf(Rows);

    bool AllRead = true;
    TOrderedRun Run(Options.Jobs, Progress, Options.Upper ? THexCase::Upper : THexCase::Lower);
    Run.WhenWaiting(FlushOutput);
    TFileNames Names(NameOptionsOf(Options));
    Names.WhenWaiting([&Run] {
        Run.Drain();
        FlushOutput();
    });
    while (std::optional<TNameEntry> Entry = Names.Next()) {
        if (Entry->Kind != TNameEntry::TKind::File) {
            Run.Add([&AllRead, Entry = std::move(*Entry)](const TOutcome&) {
                ReportEntry(Entry);
                AllRead = AllRead && Entry.Kind == TNameEntry::TKind::Note;
            });
            continue;
        }
        const TSourceOptions Open{.RegularOnly = Entry->Listed,
            .NoFollow = Entry->NoFollow,
            .Exclude = OutputFile ? &*OutputFile : nullptr};
        Run.Add(
            Entry->Name, Classes,
            [&, Name = Entry->Name](const TOutcome& Outcome) {
                NoteUnwatchedFiles();
                if (Outcome.Read.Status != TSourceStatus::Ok) {
                    ComplainAboutFile(Name, Outcome.Read.Reason());
                    AllRead = AllRead && Outcome.Read.Skipped();
                    return;
                }
                for (std::size_t I = 0; I < Rows.size(); ++I)
                    Print(lists::DigestLine(Form, Rows[I]->Tag, Outcome.Hex[I], Name));
            },
            Open);
    }
    Run.Drain();
    return AllRead ? 0 : 1;
}

} // namespace orvanta::cli
