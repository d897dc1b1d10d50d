#include "Reader.h"

#include "Names.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

TReadResult OpenInput(const std::string& Name, TInput& Input)
{
    Input.IsStdin = IsStandardInput(Name);
    Input.Fd = Input.IsStdin ? STDIN_FILENO : ::open(Name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (Input.Fd < 0)
        return {TReadStatus::OpenFailed, errno, 0};
    struct stat Info {};
    if (::fstat(Input.Fd, &Info) == 0) {
        if (S_ISDIR(Info.st_mode)) {
            TReadResult Result{TReadStatus::ReadFailed, EISDIR, 0};
            CloseInput(Input, Result);
            return Result;
        }
        Input.Regular = S_ISREG(Info.st_mode);
        if (Input.Regular)
            Input.Size = Info.st_size;
    }
    return {};
}

void CloseInput(TInput& Input, TReadResult& /*Result*/)
{
    if (!Input.IsStdin && Input.Fd >= 0)
        ::close(Input.Fd);
    Input.Fd = -1;
}

TFileReader::TFileReader(std::size_t PieceSize) : FBuffers(PieceSizeFor(PieceSize), kPieces) {}

TReadResult TFileReader::Feed(
    const std::string& Name, std::span<THashEngine* const> Engines, THelpBoard* Board, TProgressLine* Progress)
{
    TInput Input;
    TReadResult Result = OpenInput(Name, Input);
    if (Result.Status != TReadStatus::Ok)
        return Result;
    if (Progress != nullptr)
        Progress->Begin(Name, Input.Size);
    Result = FeedFrom(Input, Engines, Board, Progress);
    if (Progress != nullptr)
        Progress->Clear();
    CloseInput(Input, Result);
    if (Result.Status != TReadStatus::Ok) {
        for (THashEngine* Engine : Engines)
            Engine->Wipe();
    }
    return Result;
}

// The piece's bytes stay until the next read overwrites them; the buffers wipe
// themselves when the reader lets them go, which costs nothing per piece.
TReadResult TFileReader::FeedFrom(
    const TInput& Input, std::span<THashEngine* const> Engines, THelpBoard* Board, TProgressLine* Progress)
{
    for (THashEngine* Engine : Engines)
        Engine->Init();

    std::uint8_t* const First = FBuffers.Piece(0);
    const ssize_t Got = ReadOnce(Input.Fd, First, FBuffers.PieceSize());
    if (Got < 0)
        return {TReadStatus::ReadFailed, errno, 0};
    const auto Count = static_cast<std::size_t>(Got);
    // A regular file that gave all fstat promised, in less than a piece, is whole: most
    // files end here after open, fstat, one read and close, with no thread woken. Any
    // other file is read on until a read of 0 bytes, the only sure sign of its end.
    if (Count == 0 || (Input.Regular && Got == Input.Size && Count < FBuffers.PieceSize())) {
        for (THashEngine* Engine : Engines)
            Engine->Update(First, static_cast<std::uint32_t>(Count)); // at most one piece
        return {TReadStatus::Ok, 0, Count};
    }
    if (Input.Regular)
        ::posix_fadvise(Input.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    TPieceJob Job(FBuffers, Input.Fd, Engines, Count);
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
        return {TReadStatus::ReadFailed, Job.Error(), Job.Bytes()};
    return {TReadStatus::Ok, 0, Job.Bytes()};
}

} // namespace orvanta::cli
