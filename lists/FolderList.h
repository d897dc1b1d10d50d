#pragma once

// A checksum list of a whole folder: the lines orvanta-sum -r writes, byte for byte, with
// names relative to the folder the list is saved in, so that the list, checked where it
// lies, finds every file again.

#include "engine/Registry.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::multifile {
class TOrderedRun;
}

namespace orvanta::lists {

// Where a list saved in one folder finds the files of another: orvanta-sum run in the
// list's folder with Operand would print the list's lines.
struct TListPlace {
    std::string Operand; // "Photos" (beside it or above it), "." (inside it)
    std::string ListFolder; // the list's folder, with no link in it
    std::string ListName;   // the list's own name in the walk ("./Photos.sha256"), never a line
};

struct TPlaceResult {
    std::optional<TListPlace> Place;
    std::string Why; // without a place: why the list could not find the files from there
};

// Asks the file system (links resolved) whether Folder is ListPath's folder or lies
// beneath it, and how the list's lines then name its files.
TPlaceResult PlaceList(const std::string& Folder, const std::string& ListPath);

// "/home/me/Photos.sha256" for folder "/home/me/Photos": beside it, named after it. No
// file system look; a folder given with trailing slashes is named without them.
std::string DefaultListPath(const std::string& Folder, const TEngineEntry& Engine);

// A file of the folder that is not in the list, and why.
struct TLeftOut {
    std::string Name;   // relative, as the list would have named it
    std::string Reason; // "Permission denied", "not a regular file or directory; skipped"
};

struct TFolderList {
    enum class TStatus { Made, Refused, Cancelled };
    TStatus Status = TStatus::Made;
    std::string Why;   // Refused: why the list could not find the files from its place
    std::string Lines; // the list's bytes, for SaveAtomically
    std::uint64_t Files = 0; // lines in the list
    std::vector<TLeftOut> LeftOut;
};

// Makes one list; Cancel and Figures may be called from any thread meanwhile.
class TFolderListMaker {
public:
    // Jobs as orvanta-sum's -j: 0 for one thread per available processor.
    explicit TFolderListMaker(const TEngineEntry& Engine, unsigned Jobs = 0)
        : FEngine(Engine)
        , FJobs(Jobs)
    {
    }

    // Walks Folder as orvanta-sum -r does (entries in byte order of names, links to
    // folders not entered, FIFOs and the like left out with a note), digests each file
    // on every core, and gives the lines the list saved at ListPath holds. Nothing is
    // written.
    TFolderList Make(const std::string& Folder, const std::string& ListPath);

    // Stops the walk and the reading at the next file or piece; Make then says Cancelled.
    void Cancel() noexcept;

    struct TFigures {
        std::uint64_t Files = 0; // files read to their end, or given up
        std::uint64_t Bytes = 0; // bytes read so far
    };
    TFigures Figures() const;

private:
    const TEngineEntry& FEngine;
    const unsigned FJobs;
    // Guards the run a Cancel or a look at the figures reaches: Make sets it for the
    // run's lifetime and clears it before the run goes.
    mutable std::mutex FLock;
    multifile::TOrderedRun* FRun = nullptr; // under FLock
    bool FCancelled = false;                // under FLock
    TFigures FLast;                         // under FLock: the figures of the run that ended
};

} // namespace orvanta::lists
