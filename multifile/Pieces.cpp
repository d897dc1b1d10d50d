#include "Pieces.h"

#include "ReadProgress.h"

#include "platform/SecureZero.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <array>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace orvanta::multifile {

namespace {

constexpr std::size_t kPageSize = 4096;

} // namespace

void TPieceBuffers::TWipeAndFree::operator()(std::uint8_t* Data) const noexcept
{
    SecureZero(Data, Filled);
    std::free(Data);
}

TPieceBuffers::TPieceBuffers(std::size_t PieceSize, std::size_t Count)
    : FPieceSize(PieceSize), FCount(Count), FData(nullptr, TWipeAndFree{})
{
    // aligned_alloc wants a multiple of the alignment; the reader asks for whole pages.
    FData.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, PieceSize * Count)));
    if (!FData)
        throw std::bad_alloc();
}

TPieceJob::TPieceJob(TPieceBuffers& Buffers, TFileSource& Source, std::span<THashEngine* const> Engines,
    std::size_t First, TRunControl* Control)
    : FBuffers(Buffers),
      FSource(Source),
      FEngines(Engines),
      FControl(Control),
      FRoles(new TRole[Engines.size() + 1]),
      FSlots(new TSlot[Buffers.Count()]),
      FRolesLeft(static_cast<int>(Engines.size()) + 1)
{
    if (Engines.size() > kMaxEngines)
        throw std::length_error("too many engines for one read");
    FSlots[0].Count = First;
    FSlots[0].Pending.store(static_cast<int>(Engines.size()), std::memory_order_relaxed);
    FRoles[0].Next.store(1, std::memory_order_relaxed);
    FBytes.store(First, std::memory_order_relaxed);
    FPublished.store(1, std::memory_order_release);
}

void TPieceJob::WorkOrWait(TReadProgress* Progress) noexcept
{
    const std::uint32_t Seen = FEpoch.load(std::memory_order_acquire);
    // The reader first, so the ring stays full; then the engines furthest behind, which
    // hold the oldest pieces, so the fast ones never wait on a full ring for long.
    bool Worked = TryRole(0);
    // Sorted on a snapshot: the positions move while other threads work, and a sort
    // whose comparisons contradict each other may run off the end of its range.
    std::array<std::pair<std::uint64_t, std::size_t>, kMaxEngines> Order;
    const std::size_t Count = FEngines.size();
    for (std::size_t I = 0; I < Count; ++I)
        Order[I] = {FRoles[I + 1].Next.load(std::memory_order_relaxed), I + 1};
    std::sort(Order.begin(), Order.begin() + static_cast<std::ptrdiff_t>(Count));
    for (std::size_t I = 0; I < Count; ++I)
        Worked = TryRole(Order[I].second) || Worked;
    if (Progress != nullptr)
        Progress->Advance(Bytes());
    if (Worked) {
        // R4: after the work it announces, so a thread that wakes finds it.
        FEpoch.fetch_add(1, std::memory_order_acq_rel);
        FEpoch.notify_all();
    } else if (!Finished()) {
        // R4: only on the epoch read before looking; a change since returns at once.
        FEpoch.wait(Seen, std::memory_order_acquire);
    }
}

// Claims role Index if idle, does one piece of its work, lets it go.
bool TPieceJob::TryRole(std::size_t Index) noexcept
{
    TRole& Role = FRoles[Index];
    std::uint8_t Expected = kIdle;
    // R1: the claim.
    if (!Role.State.compare_exchange_strong(Expected, kBusy, std::memory_order_acquire)) {
        // R4: busy elsewhere; say so, so that its holder moves the epoch when it gives it
        // back even without progress. Release: our epoch read comes before that move.
        // Found idle again meanwhile: worth another look before any sleep.
        if (Expected == kBusy)
            Role.State.compare_exchange_strong(Expected, kWanted, std::memory_order_acq_rel);
        return Expected == kIdle;
    }
    const std::uint64_t Before = Role.Next.load(std::memory_order_relaxed);
    const bool Done = Index == 0 ? ReadStep(Role) : EngineStep(Role, *FEngines[Index - 1]);
    const bool Worked = Done || Role.Next.load(std::memory_order_relaxed) != Before;
    // R1: the hand-over; R4: kWanted seen here means someone may sleep on this role.
    const bool Wanted = Role.State.exchange(Done ? kDone : kIdle, std::memory_order_acq_rel) == kWanted;
    if (Done)
        FRolesLeft.fetch_sub(1, std::memory_order_acq_rel); // after kDone: Finished implies every role done
    return Worked || Wanted;
}

bool TPieceJob::ReadStep(TRole& Role) noexcept
{
    const std::uint64_t Piece = Role.Next.load(std::memory_order_relaxed);
    // C1: cancelled, the file ends here as a failed read would, with no digest; before
    // the ring has room again, so that no engine waits for a piece that will not come.
    if (FControl != nullptr && FControl->Cancelled.load(std::memory_order_relaxed)) {
        FError.store(kCancelled, std::memory_order_release);
        FEndAt.store(Piece, std::memory_order_release);
        return true;
    }
    TSlot& Slot = FSlots[Piece % FBuffers.Count()];
    if (Slot.Pending.load(std::memory_order_acquire) != 0)
        return false; // every buffer still holds a piece some engine has yet to take
    std::uint8_t* const Data = FBuffers.Fill(Piece % FBuffers.Count());
    const ssize_t Got = FSource.Read(Data, FBuffers.PieceSize());
    if (Got <= 0) {
        // Only a read of 0 bytes tells that a file is whole.
        if (Got < 0)
            FError.store(FSource.Error(), std::memory_order_release);
        FEndAt.store(Piece, std::memory_order_release);
        return true;
    }
    Slot.Count = static_cast<std::size_t>(Got);
    // R2: the count and the bytes are published together by FPublished below.
    Slot.Pending.store(static_cast<int>(FEngines.size()), std::memory_order_relaxed);
    FBytes.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed);
    if (FControl != nullptr)
        FControl->BytesRead.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed); // C2
    Role.Next.store(Piece + 1, std::memory_order_relaxed);
    FPublished.store(Piece + 1, std::memory_order_release);
    return false;
}

bool TPieceJob::EngineStep(TRole& Role, THashEngine& Engine) noexcept
{
    const std::uint64_t Piece = Role.Next.load(std::memory_order_relaxed);
    if (Piece < FPublished.load(std::memory_order_acquire)) {
        if (FError.load(std::memory_order_acquire) != 0)
            return true; // the file failed: its digest is never finished
        TSlot& Slot = FSlots[Piece % FBuffers.Count()];
        // A piece is at most the buffer's size, which Update's 32-bit count holds.
        Engine.Update(FBuffers.Piece(Piece % FBuffers.Count()), static_cast<std::uint32_t>(Slot.Count));
        Role.Next.store(Piece + 1, std::memory_order_relaxed);
        Slot.Pending.fetch_sub(1, std::memory_order_acq_rel); // R2: the piece may be overwritten now
        return false;
    }
    // The end is stored after the last piece is published, so a piece below it is
    // never missed here.
    return Piece >= FEndAt.load(std::memory_order_acquire);
}

} // namespace orvanta::multifile
