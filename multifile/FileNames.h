#pragma once

// The names a run reads, in order: the operands, or the names listed in a list of
// names, with directories walked when asked in byte order of their entries' names, so
// that two runs over the same tree print the same lines. The walk keeps one directory's
// names per level, never the whole tree.

#include "LineReader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvanta::multifile {

// Where the names come from and how directories are walked.
struct TNameOptions {
    std::vector<std::string> Operands; // empty (and no list): standard input
    // Read the names from this list instead ("-": standard input).
    std::optional<std::string> FilesFrom;
    bool Zero = false;      // the list's names end with a zero byte, not a newline
    bool Recursive = false; // walk the directories named
    bool Follow = false;    // in a walk, enter links to directories too
};

struct TNameEntry {
    enum class TKind {
        File,    // Name is to be read
        Problem, // an error: Error is errno for Name, or ListProblem says what
        Note,    // not an error: Name, found in a walk, is neither a file nor a
                 // directory and is left out
    };
    // What is wrong with the list of names itself, or with one of its lines.
    enum class TListProblem {
        None,              // the problem is Error, of Name
        ReadError,         // List could not be read to its end
        EmptyName,         // line Line of List is empty
        StandardInputName, // line Line of List, itself standard input, names standard input
    };
    TKind Kind = TKind::File;
    std::string Name;
    int Error = 0;
    TListProblem ListProblem = TListProblem::None;
    std::string List;        // a list problem's list, as it was named
    std::uintmax_t Line = 0; // a list problem's line, from 1
    // A File found in a walk: to be opened as the regular file it was listed as, not
    // through a link unless it was listed as one or links are followed.
    bool Listed = false;
    bool NoFollow = false;
};

class TFileNames {
public:
    explicit TFileNames(TNameOptions Options);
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

    const TNameOptions FOptions;
    std::size_t FOperand = 0;
    int FList = -1;
    int FListError = 0; // errno of opening the list
    bool FListIsStdin = false;
    bool FListDone = false;
    std::uintmax_t FListLine = 0;
    std::optional<TLineReader> FLines;
    std::vector<TLevel> FLevels;
};

} // namespace orvanta::multifile
