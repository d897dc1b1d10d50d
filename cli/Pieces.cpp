/*
 * Allocates one page-aligned block cut into equal pieces and cycles them between threads through
 * two lists under one lock. A piece goes from TakeFree to PutFilled, then from TakeFilled to
 * PutFree, so a slow consumer holds the producer back. The queue keeps bare pointers, so the
 * buffers must outlive it.
 */
#include "Pieces.h"

#include "platform/SecureZero.h"

#include <cstdlib>
#include <new>

namespace orvanta::cli {

namespace {

constexpr std::size_t kPageSize = 4096;

} // namespace

void TPieceBuffers::TWipeAndFree::operator()(std::uint8_t* Data) const noexcept
{
    SecureZero(Data, Bytes);
    std::free(Data);
}

TPieceBuffers::TPieceBuffers(std::size_t PieceSize, std::size_t Count)
    : FPieceSize(PieceSize), FCount(Count), FData(nullptr, TWipeAndFree{PieceSize * Count})
{
    // aligned_alloc wants a multiple of the alignment; the reader asks for whole pages.
    FData.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, PieceSize * Count)));
    if (!FData)
        throw std::bad_alloc();
}

TPieceQueue::TPieceQueue(const TPieceBuffers& Buffers)
{
    for (std::size_t I = 0; I < Buffers.Count(); ++I)
        FFree.push_back(Buffers.Piece(I));
}

std::uint8_t* TPieceQueue::TakeFree()
{
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [&] { return FStopped || !FFree.empty(); });
    // Stop wins even while pieces are free; nullptr tells the caller to fill no more.
    if (FStopped)
        return nullptr;
    std::uint8_t* Data = FFree.front();
    FFree.pop_front();
    return Data;
}

void TPieceQueue::PutFilled(const TPiece& Piece)
{
    {
        std::lock_guard Guard(FLock);
        FFilled.push_back(Piece);
    }
    // Both kinds of waiter share FChanged, so waking just one could pick a thread whose list is
    // still empty.
    FChanged.notify_all();
}

TPiece TPieceQueue::TakeFilled()
{
    std::unique_lock Guard(FLock);
    // Stop does not end this wait: filled pieces can still be drained afterwards, but an empty
    // list blocks until another PutFilled.
    FChanged.wait(Guard, [&] { return !FFilled.empty(); });
    const TPiece Piece = FFilled.front();
    FFilled.pop_front();
    return Piece;
}

void TPieceQueue::PutFree(std::uint8_t* Data)
{
    {
        std::lock_guard Guard(FLock);
        FFree.push_back(Data);
    }
    FChanged.notify_all();
}

void TPieceQueue::Stop()
{
    {
        std::lock_guard Guard(FLock);
        FStopped = true;
    }
    FChanged.notify_all();
}

} // namespace orvanta::cli
