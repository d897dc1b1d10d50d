#pragma once

// Standard output and error as the coreutils tools use them: results buffered on
// stdout, messages on stderr prefixed with the program name, stdout flushed before
// each message so the two stay in order on one terminal.

#include <string>
#include <string_view>

namespace orvanta::cli {

void Print(std::string_view Text);

// "orvanta-sum: Text".
void Complain(const std::string& Text);

// "orvanta-sum: NAME: reason" for a file that could not be opened or read.
void ComplainAboutFile(const std::string& Name, const std::string& Reason);
void ComplainAboutFile(const std::string& Name, int Error);

// Once in a run, when the reader could get no inotify instance for some thread: says
// that files read without a read lease are read twice and compared from then on.
void NoteUnwatchedFiles();

// Sends what stdout holds on its way now.
void FlushOutput();

// Flushes stdout; false (after saying so) when anything written to it was lost.
bool FinishOutput();

} // namespace orvanta::cli
