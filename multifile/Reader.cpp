#include "Reader.h"

#include "StandardInput.h"

#include "platform/SecureZero.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orvanta::multifile {

namespace {

constexpr std::size_t kPageSize = 4096;

// Update takes a 32-bit count, so one piece must never exceed it; pieces are whole pages.
std::size_t PieceSizeFor(std::size_t Asked)
{
    return std::clamp<std::size_t>(Asked, kPageSize, std::size_t{1} << 30) / kPageSize * kPageSize;
}

} // namespace

std::string TReadResult::Reason() const
{
    switch (Status) {
    case TSourceStatus::Changed: return "file changed as we read it";
    case TSourceStatus::OpenForWriting: return "file is open for writing in another process";
    case TSourceStatus::NotRegular: return Error == EISDIR ? kBecameDirectorySkipped : kNotRegularSkipped;
    case TSourceStatus::Excluded: return "is the output file; skipped";
    default: return Cancelled() ? "cancelled" : std::strerror(Error);
    }
}

TReadResult OpenInput(const std::string& Name, const TSourceOptions& Options, TInput& Input)
{
    // Standard input and FIFOs have no version to compare before and after: what they
    // deliver up to the end is all there is. A file redirected to standard input has one.
    // Beneath a folder, "-" is a file of that folder like any other name.
    Input.IsStdin = Options.Beneath == -1 && IsStandardInput(Name);
    const TSourceStatus Opened = Input.IsStdin ? Input.Source.Adopt(STDIN_FILENO) : Input.Source.Open(Name, Options);
    if (Opened != TSourceStatus::Ok) {
        // A walk's entry that has turned into a socket (which cannot be opened) or a
        // directory since it was listed is left out as it would have been if listed so.
        const int Error = Input.Source.Error();
        if (Options.RegularOnly && Opened == TSourceStatus::OpenFailed && (Error == ENXIO || Error == EISDIR))
            return {TSourceStatus::NotRegular, Error, 0};
        return {Opened, Error, 0};
    }
    Input.Size = Input.Source.SizeHint();
    return {};
}

void CloseInput(TInput& Input, TReadResult& Result)
{
    // The file is closed here (unless it is to be read again): its close ends the lease.
    const TSourceStatus Finished = Input.Source.FinishAndClose();
    if (Result.Status == TSourceStatus::Ok && Finished != TSourceStatus::Ok) {
        Result.Status = Finished;
        Result.Error = Input.Source.Error();
    }
}

std::ptrdiff_t TStreamedRead::Read(std::span<std::uint8_t> Buffer) noexcept
{
    if (FOver)
        return kFailed;
    try {
        // C1: cancelled, the file ends here with no digest and nothing to vouch for; the
        // source closes when it goes.
        if (FControl != nullptr && FControl->Cancelled.load(std::memory_order_relaxed)) {
            Result = {TSourceStatus::ReadFailed, kCancelled, FBytes};
            FOver = true;
            return kFailed;
        }
        const ssize_t Got = Input.Source.Read(Buffer.data(), Buffer.size());
        if (Got > 0) {
            FBytes += static_cast<std::uint64_t>(Got);
            if (FControl != nullptr)
                FControl->BytesRead.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed); // C2
            return Got;
        }
        // Only a read of 0 bytes tells that a file is whole; then its version says whether
        // what was read is one content of it.
        Result = Got == 0 ? TReadResult{TSourceStatus::Ok, 0, FBytes}
                          : TReadResult{TSourceStatus::ReadFailed, Input.Source.Error(), FBytes};
        CloseInput(Input, Result);
        if (Result.Status == TSourceStatus::Ok) {
            FOver = true;
            return kEnd;
        }
        // The process was stopped meanwhile and gave its lease back: the file is read
        // again, from the same open file, rather than failed.
        if (Result.Status == TSourceStatus::Stopped) {
            if (FControl != nullptr && FControl->Cancelled.load(std::memory_order_relaxed)) {
                Result = {TSourceStatus::ReadFailed, kCancelled, 0}; // C1: not read again
            } else if (const TSourceStatus Again = Input.Source.Restart(); Again != TSourceStatus::Ok) {
                Result = {Again, Input.Source.Error(), 0};
            } else {
                Input.Size = Input.Source.SizeHint();
                FBytes = 0;
                Result = {TSourceStatus::ReadFailed, kCancelled, 0};
                return kAgain;
            }
        }
    } catch (...) {
        Result = {TSourceStatus::ReadFailed, ENOMEM, FBytes};
    }
    FOver = true;
    return kFailed;
}

TFileReader::TFileReader(std::size_t PieceSize, TRunControl* Control)
    : FPieceSize(PieceSizeFor(PieceSize)), FControl(Control)
{
}

bool TFileReader::Cancelled() const
{
    return FControl != nullptr && FControl->Cancelled.load(std::memory_order_relaxed); // C1
}

TReadResult TFileReader::Feed(const std::string& Name, const TSourceOptions& Options,
    std::span<THashEngine* const> Engines, THelpBoard* Board, TReadProgress* Progress)
{
    return Feed(Name, Options, Engines, Board, Progress, nullptr);
}

TReadResult TFileReader::Feed(const std::string& Name, const TSourceOptions& Options,
    std::span<THashEngine* const> Engines, THelpBoard* Board, TReadProgress* Progress, TKeep* Keep)
{
    if (Keep != nullptr) {
        Keep->Kept = false;
        Keep->Streamed = false;
    }
    // C1: a file not yet opened when the run is cancelled is not opened at all.
    if (Cancelled())
        return {TSourceStatus::ReadFailed, kCancelled, 0};
    // The open never waits; what the file is, and so whether its reads may, comes from
    // the descriptor.
    std::optional<TInput> Own;
    TInput& Input = Keep != nullptr && Keep->Stream != nullptr ? Keep->Stream->Input : Own.emplace();
    TReadResult Result = OpenInput(Name, Options, Input);
    if (Result.Status != TSourceStatus::Ok)
        return Result;
    // A file that fstat says takes more than one read, and that is sure to be a regular
    // file by its descriptor, is left to its lane: it is read, and vouched for, there.
    if (Keep != nullptr && Keep->Stream != nullptr && !Input.IsStdin && !Input.Source.MayWait()
        && Input.Size >= static_cast<std::int64_t>(FPieceSize)) {
        Keep->Streamed = true;
        return Result;
    }
    if (Keep != nullptr && Keep->BeforeWaiting && Input.Source.MayWait())
        Keep->BeforeWaiting(true);
    for (;;) {
        if (Progress != nullptr)
            Progress->Begin(Name, Input.Size);
        // Standard input is never kept: its bytes cannot be told whole by one read.
        Result = FeedFrom(Input, Engines, Board, Progress, Input.IsStdin ? nullptr : Keep);
        if (Progress != nullptr)
            Progress->Clear();
        // A read cancelled midway has nothing to vouch for: no second read, no look at
        // the version; the source closes as it goes.
        if (!Result.Cancelled())
            CloseInput(Input, Result);
        if (Result.Status == TSourceStatus::Ok)
            return Result;
        if (Keep != nullptr && Keep->Kept) {
            // What was read is not one version: nothing to digest, and nothing left behind.
            SecureZero(Keep->Slot.Space.data(), static_cast<std::size_t>(Result.Bytes));
            Keep->Kept = false;
        }
        for (THashEngine* Engine : Engines)
            Engine->Wipe();
        // The process was stopped meanwhile and gave its lease back: the file is read
        // again, from the same open file, rather than failed.
        if (Result.Status != TSourceStatus::Stopped)
            return Result;
        if (Cancelled())
            return {TSourceStatus::ReadFailed, kCancelled, 0}; // C1: not read again
        if (const TSourceStatus Again = Input.Source.Restart(); Again != TSourceStatus::Ok)
            return {Again, Input.Source.Error(), 0};
        Input.Size = Input.Source.SizeHint();
    }
}

// The piece's bytes stay until the next read overwrites them; the buffers wipe
// themselves when the reader lets them go, which costs nothing per piece.
TReadResult TFileReader::FeedFrom(TInput& Input, std::span<THashEngine* const> Engines, THelpBoard* Board,
    TReadProgress* Progress, TKeep* Keep)
{
    for (THashEngine* Engine : Engines)
        Engine->Init();

    if (!FBuffers)
        FBuffers.emplace(FPieceSize, kPieces);
    TPieceBuffers& Buffers = *FBuffers;
    // Only a file that fstat says fits in one read is read where it may be kept: a larger
    // one goes straight into the ring, with no copy. Below kKeepFrom the system calls
    // are nearly all of a file's cost, and keeping it gains nothing measurable.
    const bool Keeping = Keep != nullptr && Keep->Batch != nullptr && Input.Size >= std::int64_t{kKeepFrom}
        && static_cast<std::uint64_t>(Input.Size) < Buffers.PieceSize();
    if (Keeping)
        Keep->Slot = Keep->Batch->Reserve();
    std::uint8_t* const First = Keeping ? Keep->Slot.Space.data() : Buffers.Fill(0);
    const ssize_t Got = Input.Source.Read(First, Buffers.PieceSize());
    if (Got < 0)
        return {TSourceStatus::ReadFailed, Input.Source.Error(), 0};
    if (FControl != nullptr)
        FControl->BytesRead.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed); // C2
    const auto Count = static_cast<std::size_t>(Got);
    // A regular file that gave all fstat promised, in less than a piece, is whole: most
    // files end here after open, fstat, one read and close, with no thread woken. Any
    // other file is read on until a read of 0 bytes, the only sure sign of its end.
    if (Count == 0 || (Input.Size >= 0 && Got == Input.Size && Count < Buffers.PieceSize())) {
        if (Keeping) {
            Keep->Kept = true;
            return {TSourceStatus::Ok, 0, Count};
        }
        for (THashEngine* Engine : Engines)
            Engine->Update(First, static_cast<std::uint32_t>(Count)); // at most one piece
        return {TSourceStatus::Ok, 0, Count};
    }
    if (Keeping) {
        // Not the size fstat gave: on through the ring, and nothing left behind in the slot.
        std::memcpy(Buffers.Fill(0), First, Count);
        SecureZero(First, Count);
    }
    if (Keep != nullptr && Keep->BeforeWaiting)
        Keep->BeforeWaiting(false);
    TPieceJob Job(Buffers, Input.Source, Engines, Count, FControl);
    {
        // Withdrawn however this ends: helpers may be inside until then.
        struct TPosted {
            THelpBoard* Board;
            TPieceJob& Job;
            ~TPosted()
            {
                if (Board != nullptr)
                    Board->Withdraw(Job);
            }
        } Posted{Board, Job};
        if (Board != nullptr)
            Board->Post(Job);
        Job.Participate(Progress);
    }
    if (Job.Error() != 0)
        return {TSourceStatus::ReadFailed, Job.Error(), Job.Bytes()};
    return {TSourceStatus::Ok, 0, Job.Bytes()};
}

} // namespace orvanta::multifile
