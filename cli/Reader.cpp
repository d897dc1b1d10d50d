#include "Reader.h"

#include "Names.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

// One read() that survives signals: the count read, 0 at the end, -1 with errno.
ssize_t ReadOnce(int Fd, std::uint8_t* Buffer, std::size_t Size)
{
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, Size);
        if (Got >= 0 || errno != EINTR)
            return Got;
    }
}

} // namespace

TFileReader::TFileReader(TProgressLine& Progress, std::size_t PieceSize)
    : FProgress(Progress), FBuffers(PieceSizeFor(PieceSize), kPieces)
{
}

TReadResult TFileReader::Feed(const std::string& Name, std::span<THashEngine* const> Engines)
{
    const bool IsStdin = IsStandardInput(Name);
    const int Fd = IsStdin ? STDIN_FILENO : ::open(Name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return {TReadStatus::OpenFailed, errno, 0};

    struct stat Info {};
    std::int64_t Size = -1;
    if (::fstat(Fd, &Info) == 0) {
        if (S_ISDIR(Info.st_mode)) {
            if (!IsStdin)
                ::close(Fd);
            return {TReadStatus::ReadFailed, EISDIR, 0};
        }
        if (S_ISREG(Info.st_mode)) {
            Size = Info.st_size;
            ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }

    FProgress.Begin(Name, Size);
    TReadResult Result = FeedFrom(Fd, Engines);
    FProgress.Clear();
    if (!IsStdin)
        ::close(Fd);
    if (Result.Status != TReadStatus::Ok) {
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

TReadResult TFileReader::FeedFrom(int Fd, std::span<THashEngine* const> Engines)
{
    for (THashEngine* Engine : Engines)
        Engine->Init();

    // Most files fit in one piece: those are read here, with no thread to start. A
    // read of 0 bytes is the end, and only that tells a file is whole.
    TReadResult Result;
    std::uint8_t* const First = FBuffers.Piece(0);
    const ssize_t Got = ReadOnce(Fd, First, FBuffers.PieceSize());
    if (Got < 0)
        return {TReadStatus::ReadFailed, errno, 0};
    if (Got == 0)
        return Result;
    Hash(Engines, First, static_cast<std::size_t>(Got), Result);
    FeedAhead(Fd, Engines, Result);
    return Result;
}

void TFileReader::FeedInline(int Fd, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    std::uint8_t* const Data = FBuffers.Piece(0);
    for (;;) {
        const ssize_t Got = ReadOnce(Fd, Data, FBuffers.PieceSize());
        if (Got <= 0) {
            if (Got < 0) {
                Result.Status = TReadStatus::ReadFailed;
                Result.Error = errno;
            }
            return;
        }
        Hash(Engines, Data, static_cast<std::size_t>(Got), Result);
    }
}

void TFileReader::FeedAhead(int Fd, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    TPieceQueue Queue(FBuffers);
    const auto ReadAhead = [&] {
        while (std::uint8_t* Data = Queue.TakeFree()) {
            const ssize_t Count = ReadOnce(Fd, Data, FBuffers.PieceSize());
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
        FeedInline(Fd, Engines, Result);
        return;
    }

    try {
        for (;;) {
            const TPiece Piece = Queue.TakeFilled();
            if (Piece.Count < 0) {
                Result.Status = TReadStatus::ReadFailed;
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
