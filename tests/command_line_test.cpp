// The window program's arguments: what starts the window and what is told on the
// terminal instead.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using TAction = TCommandLine::TAction;

// Each row is parsed on its own and held to three results: the action, the file name, and an error
// text that is there only for UsageError.
TEST(CommandLine, ReadsOneFileHelpVersionAndRejectsTheRest)
{
    struct TCase {
        std::vector<std::string_view> Arguments;
        TAction Action;
        std::string FileName;
    };
    // Arguments are judged from the left, and the first that settles the matter wins: "-h" gives
    // Help although two names follow, while "--bogus" before "--help" is an error. No argument at
    // all runs with an empty name, but an argument that is itself empty is refused.
    const TCase Cases[] = {
        {{}, TAction::Run, ""},
        {{"image.iso"}, TAction::Run, "image.iso"},
        {{"/tmp/with space"}, TAction::Run, "/tmp/with space"},
        {{"-"}, TAction::Run, "-"},
        {{"--", "--help"}, TAction::Run, "--help"}, // a file of that name
        {{"--help"}, TAction::Help, ""},
        {{"-h", "a", "b"}, TAction::Help, ""},
        {{"--version"}, TAction::Version, ""},
        {{"a", "b"}, TAction::UsageError, ""},
        {{"--", "a", "b"}, TAction::UsageError, ""},
        {{"--verbose"}, TAction::UsageError, ""},
        {{"-platform", "offscreen"}, TAction::UsageError, ""},
        {{"a", "-x"}, TAction::UsageError, ""},
        {{"--bogus", "--help"}, TAction::UsageError, ""}, // read in order
        {{""}, TAction::UsageError, ""},
        {{"--keyring=k.gpg", "SHA256SUMS"}, TAction::Run, "SHA256SUMS"},
        {{"--keyring="}, TAction::UsageError, ""},
        {{"--", "--keyring=k.gpg"}, TAction::Run, "--keyring=k.gpg"}, // a file of that name
    };
    for (const TCase& C : Cases) {
        const TCommandLine Line = ParseCommandLine(C.Arguments);
        // front() on an empty vector is undefined, and the first row has no arguments, so it gets
        // a label of its own.
        const std::string Shown = C.Arguments.empty() ? "(none)" : std::string(C.Arguments.front());
        EXPECT_EQ(Line.Action, C.Action) << Shown;
        EXPECT_EQ(Line.FileName, C.FileName) << Shown;
        EXPECT_EQ(Line.Error.empty(), C.Action != TAction::UsageError) << Shown;
    }
    // Keyrings are made absolute, in order, as orvanta-sum takes them.
    const std::vector<std::string_view> Two{"--keyring=a.gpg", "--keyring=/k/b.kbx"};
    // Only the relative name gains the current directory. Neither keyring is created here, so the
    // parser must not need them to exist.
    const std::vector<std::string> Expected{std::filesystem::current_path().string() + "/a.gpg", "/k/b.kbx"};
    EXPECT_EQ(ParseCommandLine(Two).Keyrings, Expected);
    const std::vector<std::string_view> Unknown{"--bogus"};
    EXPECT_EQ(ParseCommandLine(Unknown).Error, "unknown option '--bogus'");
}

// The parser keeps a name as it was typed ("image.iso" stays so in the table above); turning it
// absolute is this separate step, and it works on names of files that need not exist.
TEST(CommandLine, FilesAreMadeAbsoluteAsTheDialogGivesThem)
{
    const std::string Here = std::filesystem::current_path().string();
    EXPECT_EQ(AbsoluteFileName("a.iso"), Here + "/a.iso");
    EXPECT_EQ(AbsoluteFileName("/srv/a.iso"), "/srv/a.iso");
    // A lone "-" is an ordinary file name here, not standard input, so it gets the directory like
    // any other.
    EXPECT_EQ(AbsoluteFileName("-"), Here + "/-");
}

} // namespace
} // namespace orvanta
