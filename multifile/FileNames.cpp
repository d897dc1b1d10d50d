#include "FileNames.h"

#include "StandardInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::multifile {

namespace {

std::string Join(const std::string& Directory, const std::string& Name)
{
    if (!Directory.empty() && Directory.back() == '/')
        return Directory + Name;
    return Directory + "/" + Name;
}

TNameEntry NameEntry(TNameEntry::TKind Kind, std::string Name)
{
    TNameEntry Made;
    Made.Kind = Kind;
    Made.Name = std::move(Name);
    return Made;
}

TNameEntry File(std::string Name)
{
    return NameEntry(TNameEntry::TKind::File, std::move(Name));
}

TNameEntry Problem(std::string Name, int Error)
{
    TNameEntry Made = NameEntry(TNameEntry::TKind::Problem, std::move(Name));
    Made.Error = Error;
    return Made;
}

TNameEntry ListProblem(std::string Name, TNameEntry::TListProblem What, std::string List, std::uintmax_t Line)
{
    TNameEntry Made = NameEntry(TNameEntry::TKind::Problem, std::move(Name));
    Made.ListProblem = What;
    Made.List = std::move(List);
    Made.Line = Line;
    return Made;
}

TNameEntry ListedFile(std::string Name, bool NoFollow)
{
    TNameEntry Entry = File(std::move(Name));
    Entry.Listed = true;
    Entry.NoFollow = NoFollow;
    return Entry;
}

} // namespace

TFileNames::TFileNames(TNameOptions Options) : FOptions(std::move(Options))
{
    if (!FOptions.FilesFrom)
        return;
    FListIsStdin = IsStandardInput(*FOptions.FilesFrom);
    FList = FListIsStdin ? STDIN_FILENO : ::open(FOptions.FilesFrom->c_str(), O_RDONLY | O_CLOEXEC);
    FListError = errno;
    if (FList >= 0)
        FLines.emplace(FList, FOptions.Zero ? '\0' : '\n');
}

TFileNames::~TFileNames()
{
    if (FList >= 0 && !FListIsStdin)
        ::close(FList);
}

// The next operand or listed name; a problem with the list itself comes back in Problem.
std::optional<std::string> TFileNames::NextGivenName(std::optional<TNameEntry>& Failure)
{
    if (!FOptions.FilesFrom) {
        if (FOperand < FOptions.Operands.size())
            return FOptions.Operands[FOperand++];
        if (FOperand++ == 0)
            return std::string(kStandardInputName); // no operand: standard input
        return std::nullopt;
    }
    if (FListDone)
        return std::nullopt;
    const std::string& ListName = *FOptions.FilesFrom;
    if (FList < 0) {
        FListDone = true;
        Failure = Problem(ListName, FListError);
        return std::nullopt;
    }
    const char Delimiter = FOptions.Zero ? '\0' : '\n';
    std::string Name;
    if (!FLines->Next(Name)) {
        FListDone = true;
        if (FLines->Failed())
            Failure = ListProblem(ListName, TNameEntry::TListProblem::ReadError, ListName, FListLine);
        return std::nullopt;
    }
    ++FListLine;
    if (!Name.empty() && Name.back() == Delimiter)
        Name.pop_back();
    if (Name.empty())
        Failure = ListProblem(Name, TNameEntry::TListProblem::EmptyName, ListName, FListLine);
    else if (FListIsStdin && IsStandardInput(Name))
        Failure = ListProblem(Name, TNameEntry::TListProblem::StandardInputName, ListName, FListLine);
    return Name;
}

std::optional<TNameEntry> TFileNames::Next()
{
    for (;;) {
        if (!FLevels.empty()) {
            if (std::optional<TNameEntry> Entry = FromTree())
                return Entry;
            continue;
        }
        std::optional<TNameEntry> Failure;
        const std::optional<std::string> Name = NextGivenName(Failure);
        if (Failure)
            return Failure;
        if (!Name)
            return std::nullopt;
        // Operands are followed when they are links: naming a directory asks for it.
        struct stat Info {};
        if (FOptions.Recursive && !IsStandardInput(*Name) && ::stat(Name->c_str(), &Info) == 0
            && S_ISDIR(Info.st_mode)) {
            if (std::optional<TNameEntry> Failed = Descend(*Name))
                return Failed;
            continue;
        }
        return File(*Name);
    }
}

// The next entry of the innermost directory being walked; nothing when that entry was a
// directory now entered or skipped, or the directory is done.
std::optional<TNameEntry> TFileNames::FromTree()
{
    TLevel& Level = FLevels.back();
    if (Level.Index == Level.Entries.size()) {
        FLevels.pop_back();
        return std::nullopt;
    }
    const TDirEntry& Entry = Level.Entries[Level.Index++];
    std::string Path = Join(Level.Path, Entry.Name);

    unsigned char Type = Entry.Type;
    struct stat Info {};
    if (Type == DT_UNKNOWN) {
        if (::lstat(Path.c_str(), &Info) != 0)
            return ListedFile(std::move(Path), !FOptions.Follow); // gone: the open reports it
        Type = S_ISLNK(Info.st_mode) ? DT_LNK : S_ISREG(Info.st_mode) ? DT_REG : S_ISDIR(Info.st_mode) ? DT_DIR : DT_FIFO;
    }
    const bool Link = Type == DT_LNK;
    if (Link) {
        // A link is judged by what it points to; a dangling one is left for the read to
        // report.
        if (::stat(Path.c_str(), &Info) != 0)
            return ListedFile(std::move(Path), false);
        Type = S_ISREG(Info.st_mode) ? DT_REG : S_ISDIR(Info.st_mode) ? DT_DIR : DT_FIFO;
        if (Type == DT_DIR && !FOptions.Follow)
            return std::nullopt; // links to directories are followed only when asked (Follow)
    }
    // The tree may change before the file is opened: the open takes only a regular file,
    // without waiting on a FIFO, and, unless listed as a link or links are followed, not a
    // link.
    if (Type == DT_REG)
        return ListedFile(std::move(Path), !Link && !FOptions.Follow);
    if (Type == DT_DIR)
        return Descend(Path);
    // A FIFO could block the walk for ever, a device read for ever.
    return NameEntry(TNameEntry::TKind::Note, Path);
}

// Enters Path: its entries, sorted, become the innermost level. A problem when the
// directory cannot be read or, when links are followed, is one of the directories
// being walked.
std::optional<TNameEntry> TFileNames::Descend(const std::string& Path)
{
    DIR* Directory = ::opendir(Path.c_str());
    if (Directory == nullptr)
        return Problem(Path, errno);
    TLevel Level;
    Level.Path = Path;
    struct stat Info {};
    if (::fstat(::dirfd(Directory), &Info) == 0) {
        Level.Device = Info.st_dev;
        Level.Inode = Info.st_ino;
    }
    const bool Loop = std::any_of(FLevels.begin(), FLevels.end(),
        [&](const TLevel& Outer) { return Outer.Device == Level.Device && Outer.Inode == Level.Inode; });
    if (Loop) {
        ::closedir(Directory);
        return Problem(Path, ELOOP);
    }
    int Error = 0;
    for (;;) {
        errno = 0;
        const dirent* Entry = ::readdir(Directory);
        if (Entry == nullptr) {
            Error = errno;
            break;
        }
        const std::string_view Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Level.Entries.push_back({std::string(Name), Entry->d_type});
    }
    ::closedir(Directory);
    if (Error != 0)
        return Problem(Path, Error);
    std::sort(Level.Entries.begin(), Level.Entries.end(),
        [](const TDirEntry& A, const TDirEntry& B) { return A.Name < B.Name; });
    FLevels.push_back(std::move(Level));
    return std::nullopt;
}

} // namespace orvanta::multifile
