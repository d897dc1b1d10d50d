#pragma once

// What orvanta-sum asks of the walk of names (its options), and how it reports the
// entries that are not files to read, in the coreutils tools' words.

#include "FileNames.h"
#include "Options.h"

namespace orvanta::cli {

TNameOptions NameOptionsOf(const TOptions& Options);

// Prints a Problem or Note entry as the error or note it is.
void ReportEntry(const TNameEntry& Entry);

} // namespace orvanta::cli
