// orvanta-sum: prints or checks message digests of files with the engines of Orvanta,
// in the forms and with the exit statuses the coreutils digest tools use.

#include "Commands.h"
#include "Console.h"
#include "Options.h"

#include "engine/CpuFeatures.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

using namespace orvanta::cli;

namespace {

bool ShowProgress(TProgressMode Mode)
{
    switch (Mode) {
    case TProgressMode::Always: return true;
    case TProgressMode::Never: return false;
    case TProgressMode::Auto: break;
    }
    return ::isatty(STDERR_FILENO) == 1;
}

int Run(int Argc, char** Argv)
{
    TOptions Options;
    try {
        Options = ParseOptions(Argc, Argv);
    } catch (const EUsage& Usage) {
        if (*Usage.what() != '\0')
            Complain(Usage.what());
        if (Usage.TryHelp())
            std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
        return 2;
    }

    // A misspelt ORVANTA_CPU would otherwise test or time another code path than the
    // one asked for, silently.
    if (Options.Mode != TMode::Help && Options.Mode != TMode::Version && !orvanta::CpuChoice()) {
        Complain(std::string("ORVANTA_CPU=") + std::getenv("ORVANTA_CPU") + " is not a choice here; use one of: " +
            std::string(orvanta::CpuChoices()));
        return 2;
    }

    TProgressLine Progress(ShowProgress(Options.Progress), STDERR_FILENO);
    switch (Options.Mode) {
    case TMode::Help: Print(HelpText()); return 0;
    case TMode::Version: Print(VersionText()); return 0;
    case TMode::List: return ListAlgorithms();
    case TMode::SelfTest: return RunSelfTests();
    case TMode::Check: return CheckDigests(Options, Progress);
    case TMode::Compute: return ComputeDigests(Options, Progress);
    }
    return 2;
}

} // namespace

int main(int Argc, char** Argv)
{
    // Only to tell printable characters of names from the rest, as the user's locale
    // does; messages and numbers stay in the C locale.
    std::setlocale(LC_CTYPE, "");
    // Large results go out in one buffer to a file or a pipe, line by line to someone
    // watching a terminal; stderr stays unbuffered.
    static char OutBuffer[64 << 10];
    std::setvbuf(stdout, OutBuffer, ::isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF, sizeof OutBuffer);

    int Status = 2;
    try {
        Status = Run(Argc, Argv);
    } catch (const std::exception& Error) {
        Complain(Error.what());
        Status = 1;
    }
    if (!FinishOutput() && Status == 0)
        Status = 1;
    return Status;
}
