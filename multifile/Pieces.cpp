#include "Pieces.h"

#include "ReadProgress.h"

#include "platform/SecureZero.h"

#include <algorithm>
#include <bit>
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
    // A piece is a subtree when it is a power of two of whole chunks; with more than one
    // buffer, so that a piece can be claimed while the one after it is published (T2).
    const std::size_t PieceChunks = Buffers.PieceSize() / blake3::kChunkSize;
    if (Buffers.PieceSize() % blake3::kChunkSize == 0 && std::has_single_bit(PieceChunks) && Buffers.Count() > 1) {
        for (std::size_t I = 0; I < Engines.size(); ++I) {
            if (auto* Tree = dynamic_cast<TBlake3Hash*>(Engines[I]))
                FTrees.push_back({I, {Tree, FTrees.size()}});
        }
    }
    if (!FTrees.empty()) {
        FSubtreeChunks = PieceChunks;
        FClaimants = Buffers.Count() - 1;
        FSubtrees.reset(new TSubtree[Buffers.Count() * FTrees.size()]);
    }
    FSlots[0].Count = First;
    FSlots[0].Pending.store(static_cast<int>(Engines.size()), std::memory_order_relaxed);
    OpenClaims(0, FSlots[0], 0, First);
    FReadOffset = First;
    FRoles[0].Next.store(1, std::memory_order_relaxed);
    FBytes.store(First, std::memory_order_relaxed);
    FPublished.store(1, std::memory_order_release);
}

TPieceJob::~TPieceJob()
{
    for (std::size_t I = 0; FSubtrees && I < FBuffers.Count() * FTrees.size(); ++I)
        SecureZeroObject(FSubtrees[I].Cv);
}

void TPieceJob::OpenClaims(std::uint64_t Piece, TSlot& Slot, std::uint64_t Offset, std::size_t Count) noexcept
{
    if (FTrees.empty())
        return;
    const std::size_t PieceSize = FBuffers.PieceSize();
    const bool Whole = Count == PieceSize && Offset % PieceSize == 0;
    Slot.ChunkIndex = Offset / blake3::kChunkSize;
    // T1: the buffer is free, so no claim on it is held; published with the piece (R2),
    // and release besides, for a claim that reads it by its own acquire.
    for (std::size_t T = 0; T < FTrees.size(); ++T)
        Subtree(Piece, T).Claim.store(Piece << 2 | (Whole ? kTreeOpen : kTreeNone), std::memory_order_release);
}

void TPieceJob::WorkOrWait(TReadProgress* Progress) noexcept
{
    const std::uint32_t Seen = FEpoch.load(std::memory_order_acquire);
    // The reader first, so the ring stays full; then the engines furthest behind, which
    // hold the oldest pieces, so the fast ones never wait on a full ring for long.
    bool Worked = TryRole(0);
    // R4: a piece read is announced at once, before this thread goes on to hash: a thread
    // asleep for want of it starts now, not one engine step or subtree later.
    if (Worked) {
        Announce();
        Worked = false;
    }
    // Sorted on a snapshot: the positions move while other threads work, and a sort
    // whose comparisons contradict each other may run off the end of its range.
    std::array<std::pair<std::uint64_t, std::size_t>, kMaxEngines> Order;
    const std::size_t Count = FEngines.size();
    for (std::size_t I = 0; I < Count; ++I)
        Order[I] = {FRoles[I + 1].Next.load(std::memory_order_relaxed), I + 1};
    std::sort(Order.begin(), Order.begin() + static_cast<std::ptrdiff_t>(Count));
    for (std::size_t I = 0; I < Count; ++I)
        Worked = TryRole(Order[I].second) || Worked;
    // Then a piece's subtree, ahead of its engine: the one thing of this file that more
    // threads than roles can do at once.
    if (!FTrees.empty())
        Worked = TryClaim() || Worked;
    if (Progress != nullptr)
        Progress->Advance(Bytes());
    if (Worked) {
        Announce();
    } else if (!Finished()) {
        // R4: only on the epoch read before looking; a change since returns at once.
        FEpoch.wait(Seen, std::memory_order_acquire);
    }
}

void TPieceJob::Announce() noexcept
{
    // R4: after the work it announces, so a thread that wakes finds it.
    FEpoch.fetch_add(1, std::memory_order_acq_rel);
    FEpoch.notify_all();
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
    const TTreeEngine* Tree = nullptr;
    for (const auto& [Position, Entry] : FTrees) {
        if (Position + 1 == Index)
            Tree = &Entry;
    }
    const bool Done = Index == 0 ? ReadStep(Role) : EngineStep(Role, *FEngines[Index - 1], Tree);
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
    OpenClaims(Piece, Slot, FReadOffset, Slot.Count); // T1
    FReadOffset += Slot.Count;
    FBytes.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed);
    if (FControl != nullptr)
        FControl->BytesRead.fetch_add(static_cast<std::uint64_t>(Got), std::memory_order_relaxed); // C2
    Role.Next.store(Piece + 1, std::memory_order_relaxed);
    FPublished.store(Piece + 1, std::memory_order_release);
    return false;
}

bool TPieceJob::EngineStep(TRole& Role, THashEngine& Engine, const TTreeEngine* Tree) noexcept
{
    const std::uint64_t Piece = Role.Next.load(std::memory_order_relaxed);
    const std::uint64_t Published = FPublished.load(std::memory_order_acquire);
    if (Piece < Published) {
        if (FError.load(std::memory_order_acquire) != 0)
            return true; // the file failed: its digest is never finished
        TSlot& Slot = FSlots[Piece % FBuffers.Count()];
        const std::uint8_t* const Data = FBuffers.Piece(Piece % FBuffers.Count());
        bool Fed = false;
        if (Tree != nullptr) {
            TSubtree& Claim = Subtree(Piece, Tree->Index);
            std::uint64_t Seen = Claim.Claim.load(std::memory_order_acquire);
            // T3: taken here, or computed by a claim; the word holds this piece, which
            // its buffer keeps until this role gives it up below.
            if ((Seen & 3) == kTreeOpen
                && Claim.Claim.compare_exchange_strong(Seen, Piece << 2 | kTreeNone, std::memory_order_acq_rel)) {
                // Hashed as a subtree where more is known to follow; else, perhaps the
                // file's last piece, as bytes.
                if (Piece + 1 < Published) {
                    std::array<std::uint8_t, 32> Cv;
                    Tree->Engine->SubtreeCv(Data, Slot.ChunkIndex, FSubtreeChunks, Cv.data());
                    Fed = Tree->Engine->PushSubtree(Cv.data(), FSubtreeChunks);
                    SecureZeroObject(Cv);
                }
            } else if ((Seen & 3) == kTreeClaimed) {
                return false; // T3: its end moves FEpoch (R4)
            } else if ((Seen & 3) == kTreeReady) {
                // T2: Ready only once the next piece was published, so this is not the
                // last; the value is read after the acquire that saw Ready.
                Fed = Tree->Engine->PushSubtree(Claim.Cv.data(), FSubtreeChunks);
            }
        }
        // A piece is at most the buffer's size, which Update's 32-bit count holds. A
        // subtree the engine would not take (never at an aligned piece) goes in as bytes.
        if (!Fed)
            Engine.Update(Data, static_cast<std::uint32_t>(Slot.Count));
        Role.Next.store(Piece + 1, std::memory_order_relaxed);
        Slot.Pending.fetch_sub(1, std::memory_order_acq_rel); // R2: the piece may be overwritten now
        return false;
    }
    // The end is stored after the last piece is published, so a piece below it is
    // never missed here.
    return Piece >= FEndAt.load(std::memory_order_acquire);
}

bool TPieceJob::TryClaim() noexcept
{
    if (FError.load(std::memory_order_relaxed) != 0)
        return false; // the file failed: nothing will be merged
    const std::uint64_t Published = FPublished.load(std::memory_order_acquire);
    const std::uint64_t Count = FBuffers.Count();
    // The pieces the buffers hold, oldest first (its engine needs it soonest), each with
    // another published after it (T2).
    for (std::uint64_t Piece = Published > Count ? Published - Count : 0; Piece + 1 < Published; ++Piece) {
        for (std::size_t T = 0; T < FTrees.size(); ++T) {
            TSubtree& Claim = Subtree(Piece, T);
            std::uint64_t Expected = Piece << 2 | kTreeOpen;
            if (Claim.Claim.load(std::memory_order_relaxed) != Expected)
                continue;
            // T2: the claim; acquire, for the bytes and the chunk index the reader wrote
            // before it opened the claim (T1).
            if (!Claim.Claim.compare_exchange_strong(Expected, Piece << 2 | kTreeClaimed, std::memory_order_acquire))
                continue;
            const TSlot& Slot = FSlots[Piece % Count];
            FTrees[T].second.Engine->SubtreeCv(
                FBuffers.Piece(Piece % Count), Slot.ChunkIndex, FSubtreeChunks, Claim.Cv.data());
            // T2: the value is out; the caller moves FEpoch for an engine waiting on it (R4).
            Claim.Claim.store(Piece << 2 | kTreeReady, std::memory_order_release);
            return true;
        }
    }
    return false;
}

} // namespace orvanta::multifile
