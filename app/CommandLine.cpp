/*
 * Turns the program's arguments into one TCommandLine and supplies the texts and path helper that
 * go with it. The parser walks the arguments once and returns at the first help, version or faulty
 * one, so keyrings gathered before that are dropped. The count of files is judged after the walk,
 * and a Run result carries the file name as typed but the keyrings made absolute.
 */
#include "CommandLine.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace orvanta {

// Files holds views into the caller's strings; the chosen name is copied into a std::string before
// returning.
TCommandLine ParseCommandLine(std::span<const std::string_view> Arguments)
{
    using TAction = TCommandLine::TAction;
    std::vector<std::string_view> Files;
    bool Options = true;
    std::vector<std::string> Keyrings;
    for (const std::string_view Argument : Arguments) {
        // Only the first "--" is consumed: Options is false afterwards, so a second one, or
        // "--help", counts as a file name.
        if (Options && Argument == "--") {
            Options = false;
        } else if (Options && (Argument == "--help" || Argument == "-h")) {
            return {TAction::Help, {}, {}, {}};
        } else if (Options && Argument == "--version") {
            return {TAction::Version, {}, {}, {}};
        } else if (Options && Argument.starts_with("--keyring=")) {
            // The prefix is 10 characters long, so "--keyring=a.gpg" leaves "a.gpg".
            const std::string_view Keyring = Argument.substr(10);
            if (Keyring.empty())
                return {TAction::UsageError, {}, "--keyring needs a file", {}};
            Keyrings.push_back(AbsoluteFileName(std::string(Keyring)));
        } else if (Options && Argument.size() > 1 && Argument.front() == '-') {
            // A lone "-" is a file name because of the size test; "--keyring" without "=" ends
            // here as unknown.
            return {TAction::UsageError, {}, "unknown option '" + std::string(Argument) + "'", {}};
        } else if (Argument.empty()) {
            return {TAction::UsageError, {}, "an empty file name", {}};
        } else {
            Files.push_back(Argument);
        }
    }
    // Checked last, so "a b --help" still gives Help.
    if (Files.size() > 1)
        return {TAction::UsageError, {}, "one file at a time, not " + std::to_string(Files.size()), {}};
    return {TAction::Run, Files.empty() ? std::string() : std::string(Files.front()), {}, std::move(Keyrings)};
}

std::string UsageText(std::string_view Program)
{
    const std::string Name(Program);
    return "Usage: " + Name + " [--keyring=FILE]... [FILE | LIST | FOLDER]\n"
           "Computes the message digest of one file in a window: MD4, MD5, SHA-1, SHA-2,\n"
           "RIPEMD or Tiger. FILE, when given, is chosen as if picked in the open dialog;\n"
           "a checksum list (SHA256SUMS, dl.iso.sha256...) opens a window that checks\n"
           "every file it names; a folder, one that makes its checksum list.\n"
           "\n"
           "      --keyring=FILE  check a list's signature against the keys in FILE (may be\n"
           "                      repeated) instead of the system's keyrings\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Keys: Ctrl+O open a file, F5 or Ctrl+Return compute, Ctrl+C copy the digest,\n"
           "Ctrl+V compare it with the clipboard, Ctrl+Shift+V with the list beside the\n"
           "file, Ctrl+S save a checksum file, Ctrl+L check a checksum list, Ctrl+Shift+S\n"
           "make a folder's list, F1 information.\n"
           "Exit status: 0 on success, 2 on a mistake on the command line.\n";
}

std::string VersionText()
{
    // ORVANTA_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return "orvanta (Orvanta) " ORVANTA_VERSION "\n";
}

std::string AbsoluteFileName(const std::string& FileName)
{
    // The overload taking an error code reports failure here instead of throwing; the file itself
    // need not exist.
    std::error_code Failed;
    const std::filesystem::path Absolute = std::filesystem::absolute(FileName, Failed);
    return Failed ? FileName : Absolute.string();
}

} // namespace orvanta
