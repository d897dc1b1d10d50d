#pragma once

// Reads one file (or standard input) from its first byte to its end in large pieces
// and hands every piece to each engine in turn: several algorithms cost one read.
// Past the first piece a second thread reads ahead while this one hashes, so the
// kernel's copying runs on the other core. A file is read as the window's job reads it
// (platform/FileSource.h): to the end read() reports, and only as one definite content.

#include "Pieces.h"
#include "Progress.h"

#include "engine/HashEngine.h"
#include "platform/FileSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace orvanta::cli {

// Ok: every byte up to the end went into every engine. Otherwise the engines were wiped
// and must not be finished; OpenFailed and ReadFailed come with errno in Error.
struct TReadResult {
    TSourceStatus Status = TSourceStatus::Ok;
    int Error = 0;
    std::uint64_t Bytes = 0;

    // Why the file gave no digest, as messages say it after its name.
    std::string Reason() const;
};

class TFileReader {
public:
    // 256 KiB: large enough that the system calls cost little beside the hashing,
    // small enough to stay in the second-level cache while every engine reads it.
    static constexpr std::size_t kDefaultPiece = std::size_t{256} << 10;
    // Pieces in flight between the reading thread and the hashing one.
    static constexpr std::size_t kPieces = 4;

    explicit TFileReader(TProgressLine& Progress, std::size_t PieceSize = kDefaultPiece);

    // Starts every engine and feeds it all of Name; standard input is read but never
    // closed. On Ok the caller finishes the engines; otherwise they are wiped.
    TReadResult Feed(const std::string& Name, std::span<THashEngine* const> Engines);

private:
    TReadResult FeedFrom(TFileSource& Source, std::span<THashEngine* const> Engines);
    void FeedAhead(TFileSource& Source, std::span<THashEngine* const> Engines, TReadResult& Result);
    void FeedInline(TFileSource& Source, std::span<THashEngine* const> Engines, TReadResult& Result);
    void Hash(
        std::span<THashEngine* const> Engines, const std::uint8_t* Data, std::size_t Count, TReadResult& Result);

    TProgressLine& FProgress;
    TPieceBuffers FBuffers;
};

} // namespace orvanta::cli
