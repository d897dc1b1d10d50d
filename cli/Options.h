#pragma once

// The command line of orvanta-sum, parsed the GNU way (getopt_long: permuted operands,
// "--", abbreviated long options).

#include "Algorithms.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::cli {

inline constexpr const char* kProgramName = "orvanta-sum";

enum class TMode { Compute, Check, List, SelfTest, Help, Version };
enum class TProgressMode { Auto, Always, Never };

struct TOptions {
    TMode Mode = TMode::Compute;
    // In the order first named, each once. Empty: the default when computing; judged
    // per line when checking.
    std::vector<const TCliAlgorithm*> Selected;
    bool Binary = false;
    bool Tag = false;
    bool Zero = false;
    bool Upper = false;
    bool IgnoreMissing = false;
    bool Quiet = false;
    bool Status = false;
    bool Strict = false;
    bool Warn = false;
    // The keyrings whose keys a list's signature is checked against, each with its path
    // as given. Empty: the system's (check/Signature.h).
    std::vector<std::string> Keyrings;
    TProgressMode Progress = TProgressMode::Auto;
    unsigned Jobs = 0; // files digested at once; 0: one per processor this process may use
    bool Recursive = false;
    bool Follow = false; // under -r, enter links to directories too
    std::optional<std::string> FilesFrom; // read the names from this file ("-": stdin)
    std::vector<std::string> Files; // empty: standard input
};

// A command line that cannot run: exit status 2. TryHelp adds the pointer to --help.
class EUsage : public std::runtime_error {
public:
    EUsage(const std::string& Message, bool TryHelp) : std::runtime_error(Message), FTryHelp(TryHelp) {}
    bool TryHelp() const noexcept { return FTryHelp; }

private:
    bool FTryHelp;
};

// Throws EUsage. getopt's own complaints (unknown option, missing argument) are
// printed to stderr by getopt before the EUsage is thrown with an empty message.
TOptions ParseOptions(int Argc, char** Argv);

std::string HelpText();
std::string VersionText();

} // namespace orvanta::cli
