/*
 * Turns the command line into a TOptions, or throws EUsage with the message to show, and builds
 * the help and version texts. ParseOptions lets getopt_long walk the arguments, stores most
 * settings as they come and holds back the read mode, --list and --self-test in locals, because
 * their meaning depends on what else is given. Once the walk is over it settles the mode, and
 * CheckCombination refuses the combinations that make no sense. The help text takes its algorithm
 * names from the same table that -a is looked up in.
 */
#include "Options.h"

#include "Names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <getopt.h>

#ifndef ORVANTA_VERSION
// Has to expand to a string literal, because VersionText joins it to its neighbours by literal
// concatenation. A build that defines it without the quotes does not compile.
#define ORVANTA_VERSION "unknown"
#endif

namespace orvanta::cli {

namespace {

// Codes for options that have no short letter. They start at 256, above every value a char option
// can return, so they share one switch with letters such as 'a' without colliding.
enum : int {
    kOptTag = 256,
    kOptUpper,
    kOptIgnoreMissing,
    kOptQuiet,
    kOptStatus,
    kOptStrict,
    kOptProgress,
    kOptNoProgress,
    kOptList,
    kOptSelfTest,
    kOptHelp,
    kOptVersion,
    kOptFilesFrom,
    kOptKeyring,
};

// The null third column makes getopt_long return the fourth, so a row with a letter lands in the
// same case as its short option. The row of zeros ends the table and has to stay last.
const option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"jobs", required_argument, nullptr, 'j'},
    {"recursive", no_argument, nullptr, 'r'},
    {"follow", no_argument, nullptr, 'L'},
    {"files-from", required_argument, nullptr, kOptFilesFrom},
    {"binary", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, 'c'},
    {"tag", no_argument, nullptr, kOptTag},
    {"text", no_argument, nullptr, 't'},
    {"zero", no_argument, nullptr, 'z'},
    {"upper", no_argument, nullptr, kOptUpper},
    {"ignore-missing", no_argument, nullptr, kOptIgnoreMissing},
    {"quiet", no_argument, nullptr, kOptQuiet},
    {"status", no_argument, nullptr, kOptStatus},
    {"strict", no_argument, nullptr, kOptStrict},
    {"warn", no_argument, nullptr, 'w'},
    {"keyring", required_argument, nullptr, kOptKeyring},
    {"progress", no_argument, nullptr, kOptProgress},
    {"no-progress", no_argument, nullptr, kOptNoProgress},
    {"list", no_argument, nullptr, kOptList},
    {"self-test", no_argument, nullptr, kOptSelfTest},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// 1 to kMaxJobs; anything else is a usage error, never a silent default.
unsigned ParseJobs(const char* Text)
{
    constexpr unsigned long kMaxJobs = 1024;
    char* End = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    // Base 10 is fixed, so a leading zero does not mean octal: "010" is ten jobs.
    const unsigned long Value = std::strtoul(Text, &End, 10);
    // The first character must be a digit because strtoul itself skips blanks and takes a sign,
    // turning "-1" into a huge number. The same test catches empty text, whose first character is
    // the terminator. "8x" fails because End stops at the x.
    if (*Text < '0' || *Text > '9' || *End != '\0' || errno != 0 || Value == 0 || Value > kMaxJobs)
        throw EUsage(std::string("invalid number of jobs: '") + Text + "' (1 to " + std::to_string(kMaxJobs) + ")", true);
    return static_cast<unsigned>(Value);
}

// Adds the rows named in one -a argument to Selected, in the order first named. Repeated -a
// options add to the same vector, so "-a x,y -a y,z" selects x, y, z. An unknown name throws,
// which abandons the whole parse.
void AddAlgorithms(TOptions& Options, std::string_view List)
{
    for (;;) {
        const std::size_t Comma = List.find(',');
        // Without a comma the count is npos, and substr then takes all that is left. A trailing
        // comma leaves an empty last name, which is looked up like the others.
        const std::string_view Name = List.substr(0, Comma);
        const TCliAlgorithm* Row = FindAlgorithm(Name);
        if (Row == nullptr) {
            std::string Message = std::string("unknown algorithm '").append(Name).append("'");
            throw EUsage(Message + "\nvalid algorithms: " + AlgorithmNameList(), false);
        }
        // Compares row pointers, not spellings, so two names that resolve to the same row select
        // it once.
        if (std::find(Options.Selected.begin(), Options.Selected.end(), Row) == Options.Selected.end())
            Options.Selected.push_back(Row);
        if (Comma == std::string_view::npos)
            break;
        List.remove_prefix(Comma + 1);
    }
}

// The combinations the coreutils tools refuse, refused with their words and in their
// order. Mode: as the last of -b, -t and --tag left it (--tag means binary, so "-t --tag"
// is accepted and "--tag -t" is not).
enum class TReadMode { Unset, Text, Binary };

// Throws for the first conflict it meets, so the order of the tests decides which message the user
// sees when several apply. It must run after the whole command line is read, since a later option
// can still change Mode.
void CheckCombination(const TOptions& Options, TReadMode Mode)
{
    const bool Checking = Options.Mode == TMode::Check;
    if (Options.Tag && Mode == TReadMode::Text)
        throw EUsage("--tag does not support --text mode", true);
    if (Checking) {
        // Has to come before the test of Mode: --tag also sets the read mode to Binary, so "-c
        // --tag" would otherwise be told about --binary and --text, which the user did not type.
        if (Options.Tag)
            throw EUsage("the --tag option is meaningless when verifying checksums", true);
        if (Mode != TReadMode::Unset)
            throw EUsage("the --binary and --text options are meaningless when verifying checksums", true);
        if (Options.Zero)
            throw EUsage("the --zero option is not supported when verifying checksums", true);
        if (Options.Upper)
            throw EUsage("the --upper option is meaningless when verifying checksums", true);
        if (Options.Recursive)
            throw EUsage("the --recursive option is meaningless when verifying checksums", true);
        return;
    }
    // Reached only when not checking. The first row that was given is reported, whatever the order
    // on the command line: "--strict --status" complains about --status.
    const std::pair<bool, const char*> CheckOnly[] = {
        {Options.IgnoreMissing, "--ignore-missing"},
        {Options.Status, "--status"},
        {Options.Warn, "--warn"},
        {Options.Quiet, "--quiet"},
        {Options.Strict, "--strict"},
        {!Options.Keyrings.empty(), "--keyring"},
    };
    for (const auto& [Given, Name] : CheckOnly) {
        if (Given)
            throw EUsage(std::string("the ") + Name + " option is meaningful only when verifying checksums", true);
    }
}

} // namespace

// Returns a complete, consistent set of options or throws EUsage. It works through getopt's global
// state, so two threads must not parse at the same time.
TOptions ParseOptions(int Argc, char** Argv)
{
    // getopt names the program after argv[0]; our messages always say orvanta-sum, so
    // its messages do too.
    static char Name[] = "orvanta-sum";
    // A copy of the pointers, not of the strings. getopt_long may reorder this array to move
    // operands behind the options, and the caller's Argv keeps its order.
    std::vector<char*> Args{Name};
    if (Argc > 1)
        Args.insert(Args.end(), Argv + 1, Argv + Argc);
    // Ends the array with a null pointer as argv does. Count leaves it out, so it is not taken for
    // an operand.
    Args.push_back(nullptr);
    const int Count = static_cast<int>(Args.size()) - 1;

    TOptions Options;
    TReadMode ReadMode = TReadMode::Unset;
    bool ListGiven = false;
    bool SelfTestGiven = false;
    ::optind = 0; // 0, not 1: makes glibc start afresh, also for a second parse
    ::opterr = 1;
    for (;;) {
        // A colon marks a letter that takes an argument, here a and j. The letters must agree with
        // the fourth column of kLongOptions, and each needs a case below.
        const int Opt = ::getopt_long(Count, Args.data(), "a:bcj:rtwzL", kLongOptions, nullptr);
        if (Opt == -1)
            break;
        switch (Opt) {
        case 'a': AddAlgorithms(Options, ::optarg); break;
        case 'j': Options.Jobs = ParseJobs(::optarg); break;
        case 'r': Options.Recursive = true; break;
        case 'L': Options.Follow = true; break;
        case kOptFilesFrom: Options.FilesFrom = ::optarg; break;
        // The last of -b, -t and --tag decides ReadMode. With "-t --tag" it ends as Binary and
        // passes, with "--tag -t" it ends as Text and CheckCombination refuses it.
        case 'b': ReadMode = TReadMode::Binary; break;
        case 't': ReadMode = TReadMode::Text; break;
        case 'c': Options.Mode = TMode::Check; break;
        case 'w': Options.Warn = true; Options.Status = false; Options.Quiet = false; break;
        case 'z': Options.Zero = true; break;
        case kOptTag: Options.Tag = true; ReadMode = TReadMode::Binary; break;
        case kOptUpper: Options.Upper = true; break;
        case kOptIgnoreMissing: Options.IgnoreMissing = true; break;
        // As in coreutils, the last of --status, --warn and --quiet wins.
        case kOptQuiet: Options.Quiet = true; Options.Status = false; Options.Warn = false; break;
        case kOptStatus: Options.Status = true; Options.Warn = false; Options.Quiet = false; break;
        case kOptStrict: Options.Strict = true; break;
        // Each --keyring adds a file, whereas a repeated --files-from or -j replaces the earlier
        // value.
        case kOptKeyring: Options.Keyrings.emplace_back(::optarg); break;
        case kOptProgress: Options.Progress = TProgressMode::Always; break;
        case kOptNoProgress: Options.Progress = TProgressMode::Never; break;
        case kOptList: ListGiven = true; break;
        case kOptSelfTest: SelfTestGiven = true; break;
        // Returns at once, so nothing after it is parsed and no combination is checked: "--help
        // --bogus" shows the help, while "--bogus --help" has already thrown.
        case kOptHelp: Options.Mode = TMode::Help; return Options;
        case kOptVersion: Options.Mode = TMode::Version; return Options;
        default: throw EUsage("", true); // getopt has said what is wrong
        }
    }
    // When the loop ends, optind is the index of the first operand, and what follows it up to
    // Count is operands too.
    for (int I = ::optind; I < Count; ++I)
        Options.Files.emplace_back(Args[static_cast<std::size_t>(I)]);

    const bool Checking = Options.Mode == TMode::Check;
    // Adds the three flags as 0 or 1, so a sum above 1 means at least two were given. The mode
    // chosen below relies on this: past here, ListGiven and SelfTestGiven are not both true.
    if (static_cast<int>(ListGiven) + static_cast<int>(SelfTestGiven) + static_cast<int>(Checking) > 1)
        throw EUsage("--check, --list and --self-test cannot be combined", true);
    // These modes take no operands. They return before CheckCombination, so "--list --quiet" is
    // accepted although --quiet alone would be refused without --check.
    if (ListGiven || SelfTestGiven) {
        if (!Options.Files.empty())
            throw EUsage(std::string("extra operand '") + Options.Files.front() + "'", true);
        Options.Mode = ListGiven ? TMode::List : TMode::SelfTest;
        return Options;
    }
    CheckCombination(Options, ReadMode);
    // False for both Text and Unset. In check mode it is false as well, since CheckCombination
    // lets only Unset through there.
    Options.Binary = ReadMode == TReadMode::Binary;
    // Applies when checking too, as CheckCombination does not look at FilesFrom or the operands.
    if (Options.FilesFrom && !Options.Files.empty())
        throw EUsage("extra operand '" + Options.Files.front() + "': file operands cannot be combined with --files-from", true);
    return Options;
}

std::string HelpText()
{
    // The algorithm names, wrapped under the option's description.
    const std::string Indent(26, ' ');
    // Holds all the lines of names, with LineStart as the index where the current one begins, so
    // Names.size() - LineStart is that line's width, indent included.
    std::string Names = Indent;
    std::size_t LineStart = 0;
    for (const TCliAlgorithm& Row : Algorithms()) {
        // The 1 is for the separating space, and lines may be 79 wide. At width 70 a name of 8
        // still fits (70 + 1 + 8 = 79), and one of 9 starts a new line.
        if (Names.size() - LineStart + 1 + Row.Name.size() > 79) {
            // Taken before the newline is appended: one past the current end is where the indent
            // of the next line will start.
            LineStart = Names.size() + 1;
            Names.append("\n").append(Indent);
        } else if (Names.size() - LineStart > Indent.size()) {
            // Skipped while the line holds nothing but its indent, so the first name starts
            // exactly at column 26.
            Names += ' ';
        }
        Names.append(Row.Name);
    }
    // Names goes in as already wrapped, indented lines. The check-only options are counted in
    // words further down ("six") and match the rows of CheckOnly in CheckCombination, so a new row
    // there needs both the count and the list changed here.
    return std::string("Usage: ") + kProgramName + " [OPTION]... [FILE]...\n"
        "Print or check message digests. Several algorithms are computed in one read\n"
        "of each file.\n"
        "\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "  -a, --algorithm=NAME[,NAME...]  digest with these algorithms (may be repeated;\n"
        "                          default " + std::string(kDefaultAlgorithm) + "):\n" + Names + "\n"
        "  -b, --binary          mark lines with '*' (bytes are read the same either way)\n"
        "  -c, --check           read checksums from the FILEs and check them\n"
        "  -j, --jobs=N          digest N files at once, or one file's algorithms on N\n"
        "                          threads (default: one per processor); output is the\n"
        "                          same for every N\n"
        "  -r, --recursive       read directories and everything under them, entries in\n"
        "                          byte order of names; FIFOs, sockets and devices found\n"
        "                          there are skipped with a note\n"
        "  -L, --follow          with -r, enter symbolic links to directories too\n"
        "      --files-from=LIST read the names of the FILEs from LIST, one a line\n"
        "                          (with -z, NUL-separated); - is standard input\n"
        "      --tag             create BSD-style lines: SHA256 (FILE) = HEX\n"
        "  -t, --text            mark lines with ' ' (default)\n"
        "  -z, --zero            end each output line with NUL, not newline,\n"
        "                          and do not escape file names\n"
        "      --upper           print hexadecimal digits in upper case\n"
        "      --progress        always show a progress line on standard error\n"
        "      --no-progress     never show one (default: shown on a terminal for\n"
        "                          files that take longer than a second)\n"
        "      --list            list the algorithms with digest size and names\n"
        "      --self-test       run every engine's self-test and name the code path it\n"
        "                          runs on this processor\n"
        "\n"
        "The following six options are useful only when verifying checksums:\n"
        "      --ignore-missing  don't fail or report status for missing files\n"
        "      --keyring=FILE    check a list's signature against the keys in FILE (may\n"
        "                          be repeated) instead of the system's keyrings\n"
        "      --quiet           don't print OK for each successfully verified file\n"
        "      --status          don't output anything, status code shows success\n"
        "      --strict          exit non-zero for improperly formatted checksum lines\n"
        "  -w, --warn            warn about improperly formatted checksum lines\n"
        "\n"
        "      --help            display this help and exit\n"
        "      --version         output version information and exit\n"
        "\n"
        "Check lines are the two-column form (HEX  FILE, HEX FILE) or the BSD form\n"
        "(TAG (FILE) = HEX, also as rhash and openssl write it), hexadecimal in either\n"
        "case. A digest whose length several algorithms share is checked with each of\n"
        "them (those of -a, when given) in the one read; it holds when one matches.\n"
        "A list signed with OpenPGP (clearsigned, or FILE.gpg, .sign, .asc or .sig beside\n"
        "it) is checked with gpgv first: one line on standard error says who signed it;\n"
        "with a good signature only the signed lines count, and with a bad one none is\n"
        "checked and the exit status is 1.\n"
        "\n"
        "Each engine picks its fastest code path for this processor (SHA extensions,\n"
        "AVX-512). ORVANTA_CPU=portable in the environment makes every engine use its\n"
        "portable code instead; ORVANTA_CPU=avx2 (x86-64) uses no AVX-512; native is the\n"
        "default. Any other value is a usage error.\n"
        "\n"
        "Exit status: 0 if all went well, 1 if a file could not be read or a checksum did\n"
        "not match, 2 for a usage error, 130 when interrupted.\n";
}

// A single line, name first. When the build sets no version it ends in "(Orvanta) unknown".
std::string VersionText()
{
    return std::string(kProgramName) + " (Orvanta) " ORVANTA_VERSION "\n";
}

} // namespace orvanta::cli
