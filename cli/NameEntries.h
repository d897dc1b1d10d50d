#pragma once

// What orvanta-sum asks of the walk of names (its options), and how it reports the
// entries that are not files to read, in the coreutils tools' words.

#include "Options.h"

#include "multifile/FileNames.h"

namespace orvanta::cli {

multifile::TNameOptions NameOptionsOf(const TOptions& Options);

// Prints a Problem or Note entry as the error or note it is.
void ReportEntry(const multifile::TNameEntry& Entry);

} // namespace orvanta::cli
