#pragma once

// Reads one file (or standard input) from its first byte to its end in large pieces and
// hands every piece to each engine: several algorithms cost one read. A file that fits
// in one piece is read and hashed right here, with no other thread involved; a larger
// one becomes a TPieceJob that idle threads of the run may join. A file is read as the
// window's job reads it (platform/FileSource.h): to the end read() reports, and only as
// one definite content.

#include "LaneBatch.h"
#include "Pieces.h"
#include "ReadProgress.h"

#include "engine/HashEngine.h"
#include "platform/FileSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace orvanta::multifile {

// What a walk says of an entry that is neither a file nor a directory, when listed or
// when opened.
inline constexpr const char* kNotRegularSkipped = "not a regular file or directory; skipped";
// What it says of an entry listed as a file that is a directory by the time it is opened:
// the walk has passed it, so it is not entered.
inline constexpr const char* kBecameDirectorySkipped = "became a directory after it was listed; skipped";

// Ok: every byte up to the end went into every engine. Otherwise the engines were wiped
// and must not be finished; OpenFailed and ReadFailed come with errno in Error, or
// ReadFailed with kCancelled when the run was cancelled before the file was read to its
// end (the file may not have been opened at all).
struct TReadResult {
    TSourceStatus Status = TSourceStatus::Ok;
    int Error = 0;
    std::uint64_t Bytes = 0;

    // Why the file gave no digest, as messages say it after its name.
    std::string Reason() const;
    bool Cancelled() const { return Status == TSourceStatus::ReadFailed && Error == kCancelled; }
    // A file left out on purpose: a note, not an error.
    bool Skipped() const { return Status == TSourceStatus::NotRegular || Status == TSourceStatus::Excluded; }
};

// A file opened for reading. Opening and closing are the one place a file's identity is
// settled, so the check that it did not change while read lies in these two calls.
struct TInput {
    TFileSource Source;
    bool IsStdin = false;
    std::int64_t Size = -1; // for regular files
};

// Ok with Input open, or why it could not be opened, with errno. Options apply to named
// files, not to standard input.
TReadResult OpenInput(const std::string& Name, const TSourceOptions& Options, TInput& Input);
// Ends the reading of what OpenInput opened and closes it (never standard input, nor a
// file to be read again after a stop); an Ok Result turns into a failure when the bytes
// read cannot be vouched for as one content.
void CloseInput(TInput& Input, TReadResult& Result);

// A regular file longer than a piece, opened by TFileReader::Feed and left unread for a
// lane set to read as its lane asks (TLaneStream). Its reads are checked as Feed checks
// them: the run's cancel before each piece, and at the end the version, through
// CloseInput; only then does Read say kEnd. A stop that gave the lease back reads the file
// again from the same open file (kAgain), as Feed does.
class TStreamedRead final : public TLaneStream {
public:
    explicit TStreamedRead(TRunControl* Control) : FControl(Control) {}
    std::ptrdiff_t Read(std::span<std::uint8_t> Buffer) noexcept override;

    TInput Input;
    // How the read went: not Ok until Read has said kEnd, and Bytes the length of the
    // version vouched for.
    TReadResult Result{TSourceStatus::ReadFailed, kCancelled, 0};

private:
    TRunControl* const FControl;
    std::uint64_t FBytes = 0;
    bool FOver = false;
};

class TFileReader {
public:
    // 256 KiB: large enough that the system calls cost little beside the hashing,
    // small enough to stay in the second-level cache while every engine reads it.
    static constexpr std::size_t kDefaultPiece = std::size_t{256} << 10;
    // Pieces in flight per file: room for fast engines to run ahead of slow ones.
    static constexpr std::size_t kPieces = 8;

    // Takes no memory yet: the ring is made by the first file this reader reads, so a
    // thread that never reads costs none. Control: the run's, whose cancel it heeds and
    // whose byte count it adds to (nullptr: none).
    explicit TFileReader(std::size_t PieceSize = kDefaultPiece, TRunControl* Control = nullptr);

    // Starts every engine and feeds it all of Name; standard input is read but never
    // closed. On Ok the caller finishes the engines; otherwise they are wiped. Board:
    // where a large file asks for help (nullptr: this thread alone). Progress: what shows
    // the file's progress, when this is the thread that owns it.
    TReadResult Feed(const std::string& Name, const TSourceOptions& Options, std::span<THashEngine* const> Engines,
        THelpBoard* Board, TReadProgress* Progress);

    // Files smaller than this are never kept: measured with 3000 files of 1 to 16 KiB,
    // lanes gain from 4 KiB (MD5) to 8-16 KiB (SHA-1 and SHA-256, which have their own
    // instructions), and below that the system calls are nearly all of a file's cost.
    static constexpr std::size_t kKeepFrom = 4096;

    // What Feed may do besides hashing: keep a small file whole for a lane batch, and
    // let the caller act before this thread could wait on anyone.
    struct TKeep {
        // Where a named regular file of kKeepFrom bytes or more, whose whole content
        // comes in its first read of one piece, may be kept (nullptr: nowhere). The slot
        // is asked for right before that read, after anything BeforeWaiting ran, so it
        // is the batch's next slot when the file is kept there.
        TLaneBatch* Batch = nullptr;
        // Kept: the file's Bytes are in Slot, vouched for as one version, the engines
        // untouched; the caller hands the slot back to the batch with Keep.
        bool Kept = false;
        TLaneSlot Slot;
        // Where a named regular file of a piece or more may be left open and unread, to
        // be read as a stream (nullptr: nowhere); Feed opens every file into its Input
        // then. Streamed: so it was, and Feed read nothing and touched no engine.
        TStreamedRead* Stream = nullptr;
        bool Streamed = false;
        // Runs before this thread could wait: before the first read of what is not a
        // regular file (a FIFO, a terminal, a device: known from the open descriptor),
        // and before a file is fed through a piece job (WaitsOnStream tells which).
        std::function<void(bool WaitsOnStream)> BeforeWaiting;
    };
    TReadResult Feed(const std::string& Name, const TSourceOptions& Options, std::span<THashEngine* const> Engines,
        THelpBoard* Board, TReadProgress* Progress, TKeep* Keep);

private:
    TReadResult FeedFrom(TInput& Input, std::span<THashEngine* const> Engines, THelpBoard* Board,
        TReadProgress* Progress, TKeep* Keep);
    bool Cancelled() const;

    std::size_t FPieceSize;
    TRunControl* FControl;
    std::optional<TPieceBuffers> FBuffers;
};

} // namespace orvanta::multifile
