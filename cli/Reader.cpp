#include "Reader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvanta::cli {

namespace {

constexpr std::size_t kPageSize = 4096;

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

struct TFileReader::TPiece {
    std::uint8_t* Data;
    ssize_t Count; // as read() returned it
    int Error;     // errno when Count < 0
};

TFileReader::TFileReader(TProgressLine& Progress, std::size_t PieceSize)
    // Update takes a 32-bit count; one piece must never exceed it.
    : FProgress(Progress),
      FPieceSize(std::clamp<std::size_t>(PieceSize, kPageSize, std::size_t{1} << 30) / kPageSize * kPageSize)
{
    FBuffers = static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, FPieceSize * kPieces));
    if (FBuffers == nullptr)
        throw std::bad_alloc();
}

TFileReader::~TFileReader()
{
    std::free(FBuffers);
}

TReadResult TFileReader::Digest(const std::string& Name, std::span<THashEngine* const> Engines)
{
    const bool IsStdin = Name == "-";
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
    TReadResult Result = Feed(Fd, Engines);
    FProgress.Clear();
    if (!IsStdin)
        ::close(Fd);
    if (Result.Status != TReadStatus::Ok) {
        for (THashEngine* Engine : Engines)
            Engine->Wipe();
    }
    return Result;
}

void TFileReader::Hash(
    std::span<THashEngine* const> Engines, const std::uint8_t* Data, std::size_t Count, TReadResult& Result)
{
    for (THashEngine* Engine : Engines)
        Engine->Update(Data, static_cast<std::uint32_t>(Count)); // at most one piece
    Result.Bytes += Count;
    FProgress.Advance(Result.Bytes);
}

TReadResult TFileReader::Feed(int Fd, std::span<THashEngine* const> Engines)
{
    for (THashEngine* Engine : Engines)
        Engine->Init();

    // Most files fit in one piece: those are read here, with no thread to start. A
    // read of 0 bytes is the end, and only that tells a file is whole.
    TReadResult Result;
    const ssize_t Got = ReadOnce(Fd, FBuffers, FPieceSize);
    if (Got < 0)
        return {TReadStatus::ReadFailed, errno, 0};
    if (Got == 0)
        return Result;
    Hash(Engines, FBuffers, static_cast<std::size_t>(Got), Result);
    FeedAhead(Fd, Engines, Result);
    return Result;
}

void TFileReader::FeedInline(int Fd, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    for (;;) {
        const ssize_t Got = ReadOnce(Fd, FBuffers, FPieceSize);
        if (Got <= 0) {
            if (Got < 0) {
                Result.Status = TReadStatus::ReadFailed;
                Result.Error = errno;
            }
            return;
        }
        Hash(Engines, FBuffers, static_cast<std::size_t>(Got), Result);
    }
}

void TFileReader::FeedAhead(int Fd, std::span<THashEngine* const> Engines, TReadResult& Result)
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TPiece> Filled;
    std::deque<std::uint8_t*> Free;
    bool Stop = false; // the hashing side gives up (an exception)
    for (std::size_t I = 0; I < kPieces; ++I)
        Free.push_back(FBuffers + I * FPieceSize);

    const auto ReadAhead = [&] {
        for (;;) {
            std::uint8_t* Data = nullptr;
            {
                std::unique_lock Guard(Lock);
                Changed.wait(Guard, [&] { return Stop || !Free.empty(); });
                if (Stop)
                    return;
                Data = Free.front();
                Free.pop_front();
            }
            const ssize_t Count = ReadOnce(Fd, Data, FPieceSize);
            const int Error = Count < 0 ? errno : 0;
            {
                std::lock_guard Guard(Lock);
                Filled.push_back({Data, Count, Error});
            }
            Changed.notify_all();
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

    const auto StopReader = [&] {
        {
            std::lock_guard Guard(Lock);
            Stop = true;
        }
        Changed.notify_all();
    };
    try {
        for (;;) {
            TPiece Piece{};
            {
                std::unique_lock Guard(Lock);
                Changed.wait(Guard, [&] { return !Filled.empty(); });
                Piece = Filled.front();
                Filled.pop_front();
            }
            if (Piece.Count < 0) {
                Result.Status = TReadStatus::ReadFailed;
                Result.Error = Piece.Error;
                return;
            }
            if (Piece.Count == 0)
                return;
            Hash(Engines, Piece.Data, static_cast<std::size_t>(Piece.Count), Result);
            {
                std::lock_guard Guard(Lock);
                Free.push_back(Piece.Data);
            }
            Changed.notify_all();
        }
    } catch (...) {
        StopReader();
        throw;
    }
}

} // namespace orvanta::cli
