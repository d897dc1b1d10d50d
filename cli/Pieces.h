#pragma once

// The read buffers of orvanta-sum and the hand-over of filled ones between the thread
// that reads ahead and the one that hashes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace orvanta::cli {

// Count page-aligned pieces of one size in one allocation. They hold file bytes, so
// they are wiped before the memory goes back.
class TPieceBuffers {
public:
    TPieceBuffers(std::size_t PieceSize, std::size_t Count);

    std::uint8_t* Piece(std::size_t Index) const { return FData.get() + Index * FPieceSize; }
    std::size_t PieceSize() const { return FPieceSize; }
    std::size_t Count() const { return FCount; }

private:
    struct TWipeAndFree {
        std::size_t Bytes;
        void operator()(std::uint8_t* Data) const noexcept;
    };

    std::size_t FPieceSize;
    std::size_t FCount;
    std::unique_ptr<std::uint8_t, TWipeAndFree> FData;
};

// One piece as the reading side hands it over.
struct TPiece {
    std::uint8_t* Data = nullptr;
    ssize_t Count = 0; // as read() returned it: 0 at the end, below 0 on an error
    int Error = 0;     // errno when Count < 0
};

// A bounded queue: every piece of the buffers is either free (for the reader), filled
// (for the hasher) or in the hands of one of them.
class TPieceQueue {
public:
    explicit TPieceQueue(const TPieceBuffers& Buffers);

    // Reading side: a free piece to fill, or nullptr once the hashing side has stopped.
    std::uint8_t* TakeFree();
    void PutFilled(const TPiece& Piece);

    // Hashing side: the next filled piece, waiting for it; then back to the free ones.
    TPiece TakeFilled();
    void PutFree(std::uint8_t* Data);
    // The hashing side gives up: the reader's next TakeFree answers nullptr.
    void Stop();

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TPiece> FFilled;
    std::deque<std::uint8_t*> FFree;
    bool FStopped = false;
};

} // namespace orvanta::cli
