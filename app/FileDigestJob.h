#pragma once

// The file digest job without any window: what the compute button runs, in a form a
// test (or another front end) can call directly.

#include "../engine/HashEngine.h"
#include "../platform/Component.h"
#include "../platform/FileSource.h"
#include "../platform/Stream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// One row of the algorithm list: the item text the window shows, the engine class it
// runs and the digest length in bytes.
struct TAlgorithmChoice {
    std::string_view ItemText;
    const THashEngineClass* EngineClass;
    std::size_t DigestBytes;
};

// The rows in list order; the item index of the list is the row index.
std::span<const TAlgorithmChoice> AlgorithmChoices();

// The row for an item index, or nullptr when the index names no row (no item selected).
const TAlgorithmChoice* AlgorithmChoiceAt(int ItemIndex);

enum class TFileDigestStatus {
    Ok,
    OpenFailed, // shown as "Unable to open file"
    ReadFailed, // shown as "Unable to read file": never a digest of part of a file
};

struct TFileDigestResult {
    TFileDigestStatus Status = TFileDigestStatus::Ok;
    std::string DigestText; // upper-case hex; empty unless Status is Ok
};

// Digests Stream from its position to its end with a new engine of EngineClass owned by
// Owner. When the stream cannot vouch that what it delivered was all of its data (a
// read failed, the file changed while it was read) the result is ReadFailed with no text.
TFileDigestResult DigestStream(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, TStream& Stream, TComponent* Owner);

// One read of a file through several engines, in steps that may run on different
// threads: Open (which may wait as long as the file system does), MakeEngines (on the
// thread that owns Owner) and Run, which reads and digests. Run alone does all three in
// order, for a caller that needs no thread.
class TFileDigestsJob {
public:
    // Opens nothing and makes nothing yet.
    TFileDigestsJob(std::span<const THashEngineClass* const> Classes, std::string FileName, TComponent* Owner);
    ~TFileDigestsJob();
    TFileDigestsJob(const TFileDigestsJob&) = delete;
    TFileDigestsJob& operator=(const TFileDigestsJob&) = delete;

    // Opens the file for reading with sharing denied. False when that failed; Status,
    // Reason and Error then say why.
    bool Open();
    // Makes a started engine of every class, owned by Owner (ours to free without one).
    // Only after an Open that succeeded, so no engine is made for a file that could not
    // be opened. Classes replaces those given to the constructor: the caller may decide
    // what to compute once it knows the version of the file it opened.
    void MakeEngines();
    void MakeEngines(std::span<const THashEngineClass* const> Classes);
    // Takes the engines from their owner, which no longer frees them: the job does. For
    // a job left to end on its own after its owner may be gone; on the owner's thread.
    void KeepEngines();
    // Reads the file to its end through every engine, opening it and making the engines
    // first if that was not done. Returns at once when the open failed; stops at the next
    // piece once Cancel() was called. With no engine, closes the file without reading.
    void Run();
    // From any thread.
    void Cancel() noexcept { FCancel.store(true, std::memory_order_relaxed); }

    // Read by another thread while Run goes on: a figure for progress only.
    std::uint64_t BytesDone() const noexcept { return FDone.load(std::memory_order_relaxed); }
    // The size announced when the file was opened; -1 when it was not opened.
    std::int64_t SizeHint() const noexcept { return FSource.SizeHint(); }

    // After Run. Ok with a digest per class, in the order given; otherwise no digest.
    TFileDigestStatus Status() const noexcept { return FStatus; }
    // Whether Run stopped because Cancel() was called (Status is then ReadFailed).
    bool Cancelled() const noexcept { return FCancelled; }
    // Why it failed: what the file source said, and errno where it has one.
    TSourceStatus Reason() const noexcept { return FReason; }
    int Error() const noexcept { return FError; }
    const std::vector<std::string>& Digests() const noexcept { return FDigests; }
    // The identity and version of the file the digests are of (after Open).
    const TFileVersion& Version() const noexcept { return FSource.Version(); }

private:
    std::vector<const THashEngineClass*> FClasses;
    std::string FFileName;
    TComponent* FOwner;
    bool FOpened = false;
    bool FEnginesMade = false;
    TFileSource FSource;
    std::vector<THashEngine*> FEngines;
    std::vector<std::unique_ptr<THashEngine>> FUnowned;
    // Set by the user's thread, read by the reading one between pieces; relaxed, as it
    // orders nothing else: a late look only reads one more piece.
    std::atomic<bool> FCancel{false};
    // Written by the reading thread only; relaxed, as the figure guards no other data.
    std::atomic<std::uint64_t> FDone{0};
    TFileDigestStatus FStatus = TFileDigestStatus::Ok;
    TSourceStatus FReason = TSourceStatus::Ok;
    int FError = 0;
    bool FCancelled = false;
    std::vector<std::string> FDigests;
};

// The reason a job gives for its Status, as one sentence for the user ("It is a
// folder."); empty for Ok.
std::string DescribeFailure(TSourceStatus Reason, int Error);

// Whether FileName can be opened as the job opens it (not locked by another process,
// then): Ok, or the reason it cannot, with the version it has now when it can.
struct TReadableCheck {
    TSourceStatus Status = TSourceStatus::Ok;
    int Error = 0;
    TFileVersion Version;
};
TReadableCheck CheckReadable(const std::string& FileName);

// The version a file has now, as a new open of it sees it; nullopt when it cannot be
// opened for reading.
std::optional<TFileVersion> CurrentVersion(const std::string& FileName);

// Opens FileName for reading with sharing denied and digests it as DigestStream does.
// A file that cannot be opened, is locked by another process or is open for writing in
// one (where the system grants a read lease) gives OpenFailed; no engine is made then.
TFileDigestResult ComputeFileDigestText(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, const std::string& FileName, TComponent* Owner);

} // namespace orvanta
