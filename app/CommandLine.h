#pragma once

// The window program's command line: at most one file to start with, --help and
// --version. Read before any window exists, so that a mistake is a message on the
// terminal and exit status 2, never a window.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TCommandLine {
    enum class TAction { Run, Help, Version, UsageError };
    TAction Action = TAction::Run;
    std::string FileName; // Run: the file to start with, empty for none
    std::string Error;    // UsageError: what was wrong
    // Run: --keyring=FILE, absolute: the keys a checksum list's signature is checked
    // against instead of the system's keyrings, as orvanta-sum takes them.
    std::vector<std::string> Keyrings;
};

// Arguments: what follows the program name. Options are read in order, the first of
// --help, --version or a mistake decides; "--" ends the options, so a file whose name
// starts with a dash can still be given.
TCommandLine ParseCommandLine(std::span<const std::string_view> Arguments);

std::string UsageText(std::string_view Program);
std::string VersionText();

// FileName made absolute against the working folder, as the open dialog gives it;
// unchanged when the working folder cannot be read.
std::string AbsoluteFileName(const std::string& FileName);

} // namespace orvanta
