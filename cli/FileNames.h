#pragma once

// The names a run reads, in order: the operands, or the names listed by --files-from,
// with directories walked under -r in byte order of their entries' names, so that two
// runs over the same tree print the same lines. The walk keeps one directory's names
// per level, never the whole tree.

#include "LineReader.h"
#include "Options.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvanta::cli {

struct TNameEntry {
    enum class TKind {
        File,    // Name is to be read
        Problem, // reported as an error (exit 1): Error is errno, or Text says what
        Note,    // reported on stderr, not an error: Text
    };
    TKind Kind = TKind::File;
    std::string Name;
    int Error = 0;
    std::string Text;
    // A File found in a walk: to be opened as the regular file it was listed as, not
    // through a link unless it was listed as one or -L is given.
    bool Listed = false;
    bool NoFollow = false;
};

// The note for what a walk leaves out because it is neither a file nor a directory.
std::string NotRegularNote(const std::string& Name);

// Prints a Problem or Note entry as the error or note it is.
void ReportEntry(const TNameEntry& Entry);

class TFileNames {
public:
    explicit TFileNames(const TOptions& Options);
    ~TFileNames();
    TFileNames(const TFileNames&) = delete;
    TFileNames& operator=(const TFileNames&) = delete;

    // The next entry; nullopt once every name has been given.
    std::optional<TNameEntry> Next();
    // Called before Next waits for the list to deliver more (a pipe, a terminal): the
    // moment to finish and show everything in flight, since what comes next may be long
    // in coming.
    void WhenWaiting(std::function<void()> Wait)
    {
        if (FLines)
            FLines->WhenWaiting(std::move(Wait));
    }

private:
    struct TDirEntry {
        std::string Name;
        unsigned char Type; // d_type as readdir gave it
    };
    struct TLevel {
        std::string Path; // as given, then joined name by name
        std::vector<TDirEntry> Entries;
        std::size_t Index = 0;
        dev_t Device = 0;
        ino_t Inode = 0;
    };

    std::optional<std::string> NextGivenName(std::optional<TNameEntry>& Problem);
    std::optional<TNameEntry> FromTree();
    std::optional<TNameEntry> Descend(const std::string& Path);

    const TOptions& FOptions;
    std::size_t FOperand = 0;
    int FList = -1;
    int FListError = 0; // errno of opening the list
    bool FListIsStdin = false;
    bool FListDone = false;
    std::uintmax_t FListLine = 0;
    std::optional<TLineReader> FLines;
    std::vector<TLevel> FLevels;
};

} // namespace orvanta::cli
