/*
 * Maps the parsed command line onto the settings for the walk of names, and words the walk's
 * non-file entries as messages, first by Kind and then, for problems, by ListProblem.
 */
#include "NameEntries.h"

#include "Console.h"
#include "Names.h"

#include "multifile/Reader.h"

#include <string>

namespace orvanta::cli {

using multifile::TNameEntry;
using multifile::TNameOptions;

namespace {

// "'LIST':LINE: ", before what is wrong with a line of the list.
std::string ListLine(const TNameEntry& Entry)
{
    return QuoteName(Entry.List) + ":" + std::to_string(Entry.Line) + ": ";
}

} // namespace

TNameOptions NameOptionsOf(const TOptions& Options)
{
    return {.Operands = Options.Files,
        .FilesFrom = Options.FilesFrom,
        .Zero = Options.Zero,
        .Recursive = Options.Recursive,
        .Follow = Options.Follow};
}

void ReportEntry(const TNameEntry& Entry)
{
    using TListProblem = TNameEntry::TListProblem;
    switch (Entry.Kind) {
    case TNameEntry::TKind::File: return;
    case TNameEntry::TKind::Note: Complain(QuoteName(Entry.Name) + ": " + multifile::kNotRegularSkipped); return;
    case TNameEntry::TKind::Problem: break;
    }
    switch (Entry.ListProblem) {
    // With no list problem it is the name itself that failed, and this is the one case that reads
    // Error.
    case TListProblem::None: ComplainAboutFile(Entry.Name, Entry.Error); return;
    case TListProblem::ReadError: Complain(QuoteName(Entry.List) + ": read error"); return;
    case TListProblem::EmptyName: Complain(ListLine(Entry) + "invalid zero-length file name"); return;
    case TListProblem::StandardInputName:
        Complain(ListLine(Entry) + "when reading file names from standard input, no file name of '-' allowed");
        return;
    }
}

} // namespace orvanta::cli
