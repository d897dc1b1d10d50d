#include "FolderList.h"

#include "DigestLines.h"
#include "SaveList.h"

#include "multifile/FileNames.h"
#include "multifile/Workers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace orvanta::lists {

namespace {

using multifile::TNameEntry;

// Folder and last component of a name, lexically; "/a/b/" is "/a" and "b".
std::pair<std::string, std::string> SplitName(std::string Name)
{
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    const std::size_t Slash = Name.rfind('/');
    if (Slash == std::string::npos)
        return {".", Name};
    return {Slash == 0 ? "/" : Name.substr(0, Slash), Name.substr(Slash + 1)};
}

std::optional<std::string> RealPath(const std::string& Name)
{
    std::unique_ptr<char, decltype(&std::free)> Resolved(::realpath(Name.c_str(), nullptr), &std::free);
    if (!Resolved)
        return std::nullopt;
    return std::string(Resolved.get());
}

// Rest of Path below Folder ("a/b" for "/x/a/b" below "/x"), or nothing when Path is not
// beneath Folder. Both absolute, without "." or ".." components.
std::optional<std::string> Beneath(const std::string& Path, const std::string& Folder)
{
    const std::string Lead = Folder == "/" ? "/" : Folder + "/";
    if (Path.size() <= Lead.size() || Path.compare(0, Lead.size(), Lead) != 0)
        return std::nullopt;
    return Path.substr(Lead.size());
}

// The walk's own progress display is of one file at a time; a list's progress is the
// run's figures (TFolderListMaker::Figures), so there is nothing to show per file.
class TNoFileProgress final : public multifile::TReadProgress {
public:
    void Begin(const std::string&, std::int64_t) override {}
    void Advance(std::uint64_t) override {}
    void Clear() override {}
};

} // namespace

TPlaceResult PlaceList(const std::string& Folder, const std::string& ListPath)
{
    const auto [ListDir, ListBase] = SplitName(ListPath);
    const std::optional<std::string> ListFolder = RealPath(ListDir);
    if (!ListFolder)
        return {std::nullopt, "The folder " + ListDir + " cannot be reached: " + std::strerror(errno) + "."};
    const std::optional<std::string> Whole = RealPath(Folder);
    struct stat Info {};
    if (!Whole || ::stat(Whole->c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
        return {std::nullopt, Folder + " is not a folder that can be read."};

    // The folder as named in its parent: a link to a folder beside the list stays its
    // link's name, which orvanta-sum, given that name, follows too.
    const auto [Parent, Base] = SplitName(Folder);
    std::optional<std::string> Named;
    if (Base != "." && Base != ".." && Base != "/")
        if (const std::optional<std::string> RealParent = RealPath(Parent))
            Named = (*RealParent == "/" ? "" : *RealParent) + "/" + Base;

    if (*Whole == *ListFolder || (Named && *Named == *ListFolder))
        return {TListPlace{".", *ListFolder, "./" + ListBase}, {}};
    std::optional<std::string> Rest = Named ? Beneath(*Named, *ListFolder) : std::nullopt;
    if (!Rest)
        Rest = Beneath(*Whole, *ListFolder);
    if (!Rest)
        return {std::nullopt,
            "The list would be saved in " + *ListFolder + ", which is neither " + Folder
                + " nor a folder that holds it: its lines could not name the files so that a check there finds "
                  "them again. Save it in the folder itself or in a folder above it."};
    return {TListPlace{*Rest, *ListFolder, {}}, {}};
}

std::string DefaultListPath(const std::string& Folder, const TEngineEntry& Engine)
{
    const auto [Parent, Base] = SplitName(Folder);
    std::string Path = Parent == "/" ? std::string() : Parent;
    Path += '/';
    // The root has no folder beside it: its list goes inside.
    Path += Base == "/" || Base.empty() ? std::string_view("root") : std::string_view(Base);
    Path += ChecksumSuffix(Engine);
    return Path;
}

TFolderList TFolderListMaker::Make(const std::string& Folder, const std::string& ListPath)
{
    TFolderList Result;
    const TPlaceResult Placed = PlaceList(Folder, ListPath);
    if (!Placed.Place) {
        Result.Status = TFolderList::TStatus::Refused;
        Result.Why = Placed.Why;
        return Result;
    }
    const TListPlace& Place = *Placed.Place;
    // The walk starts from the list's folder by its full name (a window has no working
    // folder of its own to change to); that lead is cut from every name, which then reads
    // as orvanta-sum run in the list's folder prints it.
    const std::string Lead = Place.ListFolder == "/" ? "/" : Place.ListFolder + "/";
    const auto Relative = [&Lead](const std::string& Name) {
        return Name.compare(0, Lead.size(), Lead) == 0 ? Name.substr(Lead.size()) : Name;
    };

    TNoFileProgress NoProgress;
    multifile::TOrderedRun Run(FJobs, NoProgress);
    {
        const std::lock_guard Hold(FLock);
        FRun = &Run;
        if (FCancelled)
            Run.Cancel();
    }
    const std::vector<const THashEngineClass*> Classes{&FEngine.Class()};
    const TLineForm Form{};
    multifile::TNameOptions Walk;
    Walk.Operands = {Lead + Place.Operand};
    Walk.Recursive = true;
    multifile::TFileNames Names(std::move(Walk));
    bool Cancelled = false;
    while (std::optional<TNameEntry> Entry = Names.Next()) {
        if (Run.Cancelled()) {
            Cancelled = true;
            break;
        }
        std::string Name = Relative(Entry->Name);
        if (Entry->Kind != TNameEntry::TKind::File) {
            std::string Reason = Entry->Kind == TNameEntry::TKind::Note ? std::string(multifile::kNotRegularSkipped)
                                                                       : std::string(std::strerror(Entry->Error));
            // In its place among the files, as orvanta-sum says it.
            Run.Add([&Result, Left = TLeftOut{std::move(Name), std::move(Reason)}](const multifile::TOutcome&) {
                Result.LeftOut.push_back(Left);
            });
            continue;
        }
        if (Name == Place.ListName)
            continue; // the list being made is never one of its own lines
        const TSourceOptions Open{.RegularOnly = Entry->Listed, .NoFollow = Entry->NoFollow};
        Run.Add(
            Entry->Name, Classes,
            [this, &Result, &Form, Name = std::move(Name)](const multifile::TOutcome& Outcome) {
                if (Outcome.Read.Status != TSourceStatus::Ok) {
                    if (!Outcome.Read.Cancelled())
                        Result.LeftOut.push_back({Name, Outcome.Read.Reason()});
                    return;
                }
                Result.Lines += DigestLine(Form, FEngine.Tag, Outcome.Hex[0], Name);
                ++Result.Files;
            },
            Open);
    }
    Run.Drain();
    {
        const std::lock_guard Hold(FLock);
        FLast = {Run.FilesFinished(), Run.BytesRead()};
        FRun = nullptr;
        Cancelled = Cancelled || FCancelled;
    }
    if (Cancelled) {
        Result = {};
        Result.Status = TFolderList::TStatus::Cancelled;
    }
    return Result;
}

void TFolderListMaker::Cancel() noexcept
{
    const std::lock_guard Hold(FLock);
    FCancelled = true;
    if (FRun != nullptr)
        FRun->Cancel();
}

TFolderListMaker::TFigures TFolderListMaker::Figures() const
{
    const std::lock_guard Hold(FLock);
    return FRun != nullptr ? TFigures{FRun->FilesFinished(), FRun->BytesRead()} : FLast;
}

} // namespace orvanta::lists
