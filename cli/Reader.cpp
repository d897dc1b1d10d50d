#include "Reader.h"

#include "Names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvanta::cli {

namespace {

constexpr std::size_t kPageSize = 4096;

// Update takes a 32-bit count, so one piece must never exceed it; pieces are whole pages.
std::size_t PieceSizeFor(std::size_t Asked)
{
    return std::clamp<std::size_t>(Asked, kPageSize, std::size_t{1} << 30) / kPageSize * kPageSize;
}

} // namespace

TFileReader::TFileReader(TProgressLine& Progress, std::size_t PieceSize)
    : FProgress(Progress), FBuffers(PieceSizeFor(PieceSize), kPieces)
{
}

std::string TReadResult::Reason() const
{
    switch (Status) {
    case TSourceStatus::Changed: return "file changed as we read it";
    case TSourceStatus::OpenForWriting: return "file is open for writing in another process";
    default: return std::strerror(Error);
    }
}

TReadResult TFileReader::Feed(const std::string& Name, std::span<THashEngine* const> Engines)
{
    // Standard input and FIFOs have no version to compare before and after: what they
    // deliver up to the end is all there is. A file redirected to standard input has one.
    TFileSource Source;
    const TSourceStatus Opened = IsStandardInput(Name) ? Source.Adopt(STDIN_FILENO) : Source.Open(Name);
    if (Opened != TSourceStatus::Ok)
        return {Opened, Source.Error(), 0};

    FProgress.Begin(Name, Source.SizeHint());
    TReadResult Result = FeedFrom(Source, Engines);
    FProgress.Clear();
    if (Result.Status == TSourceStatus::Ok) {
        Result.Status = Source.Finish();
        Result.Error = Source.Error();
    }
    if (Result.Status != TSourceStatus::Ok) {
        for (THashEngine* Engine : Engines)
            Engine->Wipe();
    }
    return Result;
}

// The piece's bytes stay until the next read overwrites them; the buffers wipe
// themselves when the reader lets them go, which costs nothing per piece.
void TFileReader::Hash(
    std::span<THashEngine* const> Engines, const std::uint8_t* Data, std::size_t Count, TReadResult& Result)
{
    for (THashEngine* Engine : Engines)
        Engine->Update(Data, static_cast<std::uint32_t>(Count)); // at most one piece
    Result.Bytes += Count;
    FProgress.Advance(Result.Bytes);
}

TReadResult TFileReader::FeedFrom(TFileSource& Source, std::span<THashEngine* const> Engines)
{
    for (THashEngine* Engine : Engines)
        Engine->Init();

    // Most files fit in one piece: those are read here, with no thread to start. A
    // read of 0 bytes is the end, and only that tells a file is whole.
    TReadResult Result;
    std::uint8_t* const First = FBuffers.Piece(0);
    const ssize_t Got = Source.Read(First, FBuffers.PieceSize());
    if (Got < 0)
        return {TSourceStatus::ReadFailed, errno, 0};
    if (Got == 0)
        return Result;
    Hash(Engines, First, static_cast<std::size_t>(Got), Result);
    FeedAhead(Source, Engines, Result);
    return Result;
}

void TFileReader::FeedInline(TFileSource& Source, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    std::uint8_t* const Data = FBuffers.Piece(0);
    for (;;) {
        const ssize_t Got = Source.Read(Data, FBuffers.PieceSize());
        if (Got <= 0) {
            if (Got < 0) {
                Result.Status = TSourceStatus::ReadFailed;
                Result.Error = errno;
            }
            return;
        }
        Hash(Engines, Data, static_cast<std::size_t>(Got), Result);
    }
}

void TFileReader::FeedAhead(TFileSource& Source, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    TPieceQueue Queue(FBuffers);
    const auto ReadAhead = [&] {
        while (std::uint8_t* Data = Queue.TakeFree()) {
            const ssize_t Count = Source.Read(Data, FBuffers.PieceSize());
            Queue.PutFilled({Data, Count, Count < 0 ? errno : 0});
            if (Count <= 0)
                return; // the end or an error: nothing more to read
        }
    };
    std::jthread Reader;
    try {
        Reader = std::jthread(ReadAhead);
    } catch (const std::system_error&) {
        // No thread to be had: read and hash in turn, which is only slower.
        FeedInline(Source, Engines, Result);
        return;
    }

    try {
        for (;;) {
            const TPiece Piece = Queue.TakeFilled();
            if (Piece.Count < 0) {
                Result.Status = TSourceStatus::ReadFailed;
                Result.Error = Piece.Error;
                return;
            }
            if (Piece.Count == 0)
                return;
            Hash(Engines, Piece.Data, static_cast<std::size_t>(Piece.Count), Result);
            Queue.PutFree(Piece.Data);
        }
    } catch (...) {
        Queue.Stop();
        throw;
    }
}

} // namespace orvanta::cli
