#include "LaneBatch.h"

#include "engine/lanes/LaneEngines.h"
#include "engine/lanes/LaneHash.h"
#include "platform/SecureZero.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta::multifile {

class TLaneBatch::TLanes {
public:
    virtual ~TLanes() = default;
    // Whether Count messages go faster through the lanes than one after the other.
    virtual bool Pays(std::size_t Count) const = 0;
    // The fewest running lanes that still outrun the single-stream engine on long
    // messages; more than the lanes where none do.
    virtual std::size_t Holds() const = 0;
    // Each message's digest, as hex in Case, into Out (same order); empty for a stream
    // whose Read failed, or one carried over (Carry; the message says Carried).
    virtual void Digest(std::span<TBatchMessage* const> Messages, std::span<std::string> Out, THexCase Case,
        bool Carry) = 0;
};

namespace {

// What is left of a stream, through a single-stream engine that holds what came
// before: empty when the stream fails. On kAgain the engine starts over.
std::string StreamAlone(THashEngine& Engine, const TBatchMessage& Message, THexCase Case)
{
    for (;;) {
        const std::ptrdiff_t Got = Message.Stream->Read(Message.Buffer);
        if (Got > 0) {
            // A read is at most a buffer, which is at most a piece, which fits the count.
            Engine.Update(Message.Buffer.data(), static_cast<std::uint32_t>(Got));
        } else if (Got == TLaneStream::kEnd) {
            return FinishToHex(Engine, Case);
        } else if (Got == TLaneStream::kAgain) {
            Engine.Init();
        } else {
            Engine.Wipe();
            return {};
        }
    }
}

template <class TEngine>
class TLanesOf final : public TLaneBatch::TLanes {
public:
    explicit TLanesOf(bool EveryLane) : FEveryLane(EveryLane) {}

    // Measured on this machine (AVX-512 and AVX2, 4 KiB and 64 KiB messages, a set
    // partly filled): the portable lanes run the lanes one after the other and gain
    // nothing; SHA-1 and SHA-256 have instructions of their own, which 8 AVX2 lanes of
    // SHA-256 do not beat even when full (0.7 of their speed) and 16 AVX-512 lanes beat
    // from about 8 messages on; SHA-1's lanes beat them from 4 messages on 16 lanes and 6
    // on 8; the other algorithms' lanes win from 3 messages on 8 lanes and 4 on 16.
    bool Pays(std::size_t Count) const override
    {
        if (FEveryLane)
            return Count > 0;
        const std::size_t Lanes = FSet.Lanes();
        if (Portable())
            return false;
        if constexpr (std::is_same_v<TEngine, THash_sha256>)
            return Lanes >= 16 && 2 * Count >= Lanes;
        if constexpr (std::is_same_v<TEngine, THash_sha1>)
            return Count >= (Lanes >= 16 ? 4 : 6);
        return Count >= std::max<std::size_t>(3, Lanes / 4);
    }

    // A lane set runs every lane whether or not it holds a message, so n running lanes
    // of L go n / L as fast as the full set: it holds where n / L of the full set beats
    // the single-stream engine by a quarter, which leaves room for the reads and the
    // scheduling. Full sets against the engine, 64 KiB messages, one core of this
    // machine (bench/lane_sets_bench; ORVANTA_CPU=avx2 for the AVX2 lanes, =portable for
    // the engines without their instructions), in GB/s, and where they hold from:
    //   AVX-512: MD4 16.9 / 1.55 (32 lanes, from 4), MD5 11.0 / 0.95 (32, 4), SHA-1
    //   11.1 / 2.17 (16, 4) and SHA-256 5.5 / 2.05 (16, 8) against the SHA extensions,
    //   11.1 / 0.97 (3) and 5.5 / 0.50 (3) against the portable engines, SHA-512 5.45 /
    //   1.22 (8, 3; against AVX-512VL), RIPEMD-128 7.7 / 1.11 (16, 3), RIPEMD-160
    //   5.1 / 0.73 (16, 3).
    //   AVX2: MD4 4.0 / 1.55 (8, 4), MD5 2.4 / 0.95 (8, 4), SHA-1 4.0 / 2.17 (8, 6) and
    //   SHA-256 1.45 never against the SHA extensions, 4.0 / 0.97 (4) and 1.45 / 0.50
    //   (5) against the portable engines, SHA-512 1.44 / 0.69 (4 lanes, 3; against the
    //   portable engine, the one an AVX2 processor runs), RIPEMD-128 2.8 / 1.11 (8, 4),
    //   RIPEMD-160 1.9 / 0.73 (8, 4).
    // The portable lanes never hold (arm64 has no other), so nothing long goes into them.
    std::size_t Holds() const override
    {
        constexpr std::size_t Never = std::numeric_limits<std::size_t>::max();
        // Every lane: handed back once a lane would run alone.
        if (FEveryLane)
            return 2;
        if (Portable())
            return Never;
        const bool Wide = FSet.Lanes() >= 16 || (kSha512 && FSet.Lanes() == 8);
        if constexpr (std::is_same_v<TEngine, THash_md4> || std::is_same_v<TEngine, THash_md5>)
            return 4;
        if constexpr (std::is_same_v<TEngine, THash_ripemd128> || std::is_same_v<TEngine, THash_ripemd160>)
            return Wide ? 3 : 4;
        if constexpr (kSha512)
            return 3;
        const bool OwnInstructions = std::strcmp(TEngine::TFramingTraits::Path().Name, "portable") != 0;
        if constexpr (std::is_same_v<TEngine, THash_sha1>)
            return OwnInstructions ? (Wide ? 4 : 6) : (Wide ? 3 : 4);
        return OwnInstructions ? (Wide ? 8 : Never) : (Wide ? 3 : 5); // SHA-256
    }

    // Messages go to the lanes a chunk at a time, a stream a piece at a time, so that a
    // lane can be handed back at a chunk's or a piece's edge: once no message is left to
    // start and too few lanes run for the lanes to hold (one long file among short
    // ones), each running message is finished by the single-stream engine from where
    // its lane stands, rather than the full-width kernel running for one lane.
    void Digest(std::span<TBatchMessage* const> Messages, std::span<std::string> Out, THexCase Case,
        bool Carry) override
    {
        using TChain = typename TEngine::TState;
        static_assert(sizeof(TChain) <= sizeof(TBatchMessage::Chain));
        struct TRunning {
            std::size_t Message = 0;
            std::size_t Fed = 0;
        };
        std::vector<TRunning> Owner(FSet.Lanes());
        std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
        // Longest first, so that a batch ends with its shortest messages and its lanes
        // run full for as long as can be: carried streams (which have a lane's worth of
        // progress to go on with), then streams, then the rest by length. Measured on 2,000
        // files of 4 KiB to 2 MiB: 4-5% less processor time than in the order kept.
        std::vector<std::size_t> Order(Messages.size());
        for (std::size_t I = 0; I < Order.size(); ++I)
            Order[I] = I;
        const auto Rank = [](const TBatchMessage& M) { return M.Carried ? 0 : M.Stream != nullptr ? 1 : 2; };
        std::stable_sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
            const TBatchMessage& X = *Messages[A];
            const TBatchMessage& Y = *Messages[B];
            return Rank(X) != Rank(Y) ? Rank(X) < Rank(Y) : X.Stream == nullptr && X.Size > Y.Size;
        });
        std::size_t Next = 0;
        std::size_t Done = 0;
        std::size_t Running = 0;
        // False when the lane's stream failed: the lane is Free again, the message done
        // with no digest.
        const auto FeedNext = [&](std::size_t Lane) {
            TRunning& R = Owner[Lane];
            const TBatchMessage& M = *Messages[R.Message];
            if (M.Stream == nullptr) {
                const std::size_t Size = std::min(kChunk, M.Size - R.Fed);
                FSet.Feed(Lane, M.Data + R.Fed, Size, R.Fed + Size == M.Size);
                R.Fed += Size;
                return true;
            }
            for (;;) {
                // The lane has taken all of the piece before (it is Hungry): the buffer
                // may be filled again.
                const std::ptrdiff_t Got = M.Stream->Read(M.Buffer);
                if (Got > 0) {
                    FSet.Feed(Lane, M.Buffer.data(), static_cast<std::size_t>(Got), false);
                    R.Fed += static_cast<std::size_t>(Got);
                    return true;
                }
                if (Got == TLaneStream::kEnd) {
                    FSet.Feed(Lane, nullptr, 0, true);
                    return true;
                }
                FSet.Abandon(Lane);
                if (Got != TLaneStream::kAgain)
                    return false;
                FSet.Start(Lane);
                R.Fed = 0;
            }
        };
        const auto Failed = [&](std::size_t Lane) {
            Out[Owner[Lane].Message].clear();
            ++Done;
            --Running;
        };
        while (Done < Messages.size()) {
            while (Next < Messages.size()) {
                const std::optional<std::size_t> Lane = FSet.FreeLane();
                if (!Lane)
                    break;
                TBatchMessage& M = *Messages[Order[Next]];
                if (M.Carried) {
                    TChain Chain;
                    std::memcpy(Chain.data(), M.Chain.data(), sizeof Chain);
                    FSet.Resume(*Lane, Chain, M.Digested);
                    SecureZeroObject(Chain);
                    SecureZeroObject(M.Chain);
                    M.Carried = false;
                } else {
                    FSet.Start(*Lane);
                }
                Owner[*Lane] = {Order[Next++], 0};
                ++Running;
                if (!FeedNext(*Lane))
                    Failed(*Lane);
            }
            FSet.Run();
            // Streams that may be carried over leave once half the lanes are idle (or
            // the lanes stop holding, if that is more): the next run fills their lanes
            // again with the files kept meanwhile.
            const bool Last = Next == Messages.size();
            const bool HandBack = Last && Running < Holds();
            const bool CarryOver = Carry && Last && Running < std::max(Holds(), FSet.Lanes() / 2);
            for (std::size_t Lane = 0; Lane < FSet.Lanes(); ++Lane) {
                const TLaneStatus Status = FSet.Status(Lane);
                if (Status == TLaneStatus::Done) {
                    FSet.Final(Lane, Digest);
                    Out[Owner[Lane].Message] = DigestToHex(Digest, sizeof Digest, Case);
                    ++Done;
                    --Running;
                } else if (Status == TLaneStatus::Hungry && FSet.AtBlockEdge(Lane)
                    && (HandBack || (CarryOver && Messages[Owner[Lane].Message]->Stream != nullptr))) {
                    // A piece of a stream that is not whole blocks (a short read) leaves a
                    // partial block in the lane: such a lane goes on in the lanes. A
                    // stream may be carried over to the next run instead.
                    TBatchMessage& M = *Messages[Owner[Lane].Message];
                    if (Carry && M.Stream != nullptr) {
                        TChain Chain;
                        M.Digested = FSet.Suspend(Lane, Chain);
                        std::memcpy(M.Chain.data(), Chain.data(), sizeof Chain);
                        SecureZeroObject(Chain);
                        M.Carried = true;
                    } else {
                        Out[Owner[Lane].Message] = FinishAlone(Lane, Owner[Lane].Fed, M, Case);
                    }
                    ++Done;
                    --Running;
                } else if (Status == TLaneStatus::Hungry && !FeedNext(Lane)) {
                    Failed(Lane);
                }
            }
        }
        SecureZeroObject(Digest);
    }

private:
    // Whole blocks of every algorithm (64 and 128 bytes), so a lane between chunks holds
    // no partial block and can be handed back; large enough that refeeding costs little.
    static constexpr std::size_t kChunk = 16 << 10;
    static constexpr bool kSha512 = std::is_same_v<TEngine, THash_sha384> || std::is_same_v<TEngine, THash_sha512>;

    bool Portable() const { return FSet.Path().Blocks == &PortableLaneBlocks<typename TEngine::TFramingTraits>; }

    // The rest of a Hungry lane's message through the single-stream engine: empty when
    // its stream fails.
    std::string FinishAlone(std::size_t Lane, std::size_t Fed, const TBatchMessage& Message, THexCase Case)
    {
        typename TEngine::TState Chain{};
        const std::uint64_t Bytes = FSet.Suspend(Lane, Chain);
        if (!FAlone)
            FAlone = std::make_unique<TEngine>();
        FAlone->Resume(Chain, Bytes);
        SecureZeroObject(Chain);
        if (Message.Stream != nullptr)
            return StreamAlone(*FAlone, Message, Case);
        FAlone->Update(Message.Data + Fed, static_cast<std::uint32_t>(Message.Size - Fed)); // at most a piece
        return FinishToHex(*FAlone, Case);
    }

    const bool FEveryLane;
    TLaneHash<TEngine> FSet;
    std::unique_ptr<TEngine> FAlone;
};

} // namespace

bool TStreamBudget::Take() noexcept
{
    std::size_t Left = FLeft.load(std::memory_order_relaxed);
    // B1: only from a positive count.
    while (Left > 0 && !FLeft.compare_exchange_weak(Left, Left - 1, std::memory_order_relaxed)) {
    }
    return Left > 0;
}

void TStreamBudget::Give(std::size_t Count) noexcept
{
    FLeft.fetch_add(Count, std::memory_order_relaxed); // B1: what was taken
}

TLaneBatch::TLaneBatch(std::size_t PieceSize, THexCase Case, TStreamBudget* Budget, bool EveryLane)
    : FPieceSize(PieceSize), FStreamBuffer(StreamBufferFor(PieceSize)), FCase(Case), FBudget(Budget), FEveryLane(EveryLane)
{
    FKept.reserve(kMessages + kStreams);
}

TLaneBatch::TLanes* TLaneBatch::LanesOf(const THashEngineClass& Class)
{
    auto Lanes = FLanes.find(&Class);
    if (Lanes == FLanes.end()) {
        std::unique_ptr<TLanes> Made;
        WithLaneEngine(Class, [this, &Made]<class TEngine>() { Made = std::make_unique<TLanesOf<TEngine>>(FEveryLane); });
        Lanes = FLanes.emplace(&Class, std::move(Made)).first;
    }
    return Lanes->second.get();
}

bool TLaneBatch::Worth(std::span<const THashEngineClass* const> Classes)
{
    // A full batch is the best a lane set gets: where even that does not pay, keeping the
    // file would only delay it.
    return std::any_of(Classes.begin(), Classes.end(), [this](const THashEngineClass* Class) {
        const TLanes* Lanes = LanesOf(*Class);
        return Lanes != nullptr && Lanes->Pays(kMessages);
    });
}

TLaneBatch::~TLaneBatch()
{
    // Streams never run (the run is over) hand their buffers back all the same.
    if (FBudget != nullptr)
        FBudget->Give(FStreams + (FReserved ? 1 : 0));
}

void TLaneBatch::TWipeAndFree::operator()(std::uint8_t* Data) const noexcept
{
    SecureZero(Data, Reached);
    std::free(Data);
}

namespace {

constexpr std::size_t kLine = 64;

} // namespace

TLaneSlot TLaneBatch::Reserve()
{
    if (Full())
        throw std::logic_error("a full lane batch was asked for a slot");
    if (!FSlots) {
        // Every file kept is shorter than a piece and moves the next start on by at most
        // two lines more than its length, so the last file still has a piece of room.
        constexpr std::size_t kPage = 4096;
        const std::size_t Bytes = (kMessages * (FPieceSize + 2 * kLine) + kPage - 1) / kPage * kPage;
        FSlots = {static_cast<std::uint8_t*>(std::aligned_alloc(kPage, Bytes)), TWipeAndFree()};
        if (!FSlots)
            throw std::bad_alloc();
    }
    return {FKept.size(), FGeneration, {FSlots.get() + FFill, FPieceSize}};
}

void TLaneBatch::Keep(const TLaneSlot& Reserved, std::size_t Size, std::span<const THashEngineClass* const> Classes,
    std::vector<std::string>& Hex)
{
    if (Reserved.Index != FKept.size() || Reserved.Generation != FGeneration
        || Reserved.Space.data() != FSlots.get() + FFill || Size >= FPieceSize)
        throw std::logic_error("a lane batch slot kept after the batch ran, or out of turn");
    FKept.push_back({Reserved.Space.data(), Size, Classes, &Hex, nullptr, {}});
    std::size_t& Reached = FSlots.get_deleter().Reached;
    Reached = std::max(Reached, FFill + Size);
    FFill = (FFill + Size + kLine - 1) / kLine * kLine + kLine;
}

bool TLaneBatch::ReserveStream(std::span<const THashEngineClass* const> Classes, std::size_t InFlight)
{
    if (FReserved)
        throw std::logic_error("a lane batch stream reserved twice");
    if (FBudget == nullptr || Classes.size() != 1 || FStreams == kStreams || Full())
        return false;
    // Every lane has a piece of the file in flight, so the lanes must hold on long
    // messages alone.
    const TLanes* Lanes = LanesOf(*Classes[0]);
    if (Lanes == nullptr || !Lanes->Pays(kMessages) || InFlight < Lanes->Holds())
        return false;
    FReserved = FBudget->Take();
    // The first stream of a batch says how many it waits for before it runs: as many
    // as were in flight for this thread then, so that other threads get their share.
    if (FReserved && FStreams == 0)
        FStreamTarget = std::min(kStreams, std::max(InFlight, Lanes->Holds()));
    return FReserved;
}

void TLaneBatch::KeepStream(
    TLaneStream& Stream, std::span<const THashEngineClass* const> Classes, std::vector<std::string>& Hex)
{
    if (!FReserved || Classes.size() != 1)
        throw std::logic_error("a lane batch stream kept without a reservation");
    if (!FStreamBuffers) {
        FStreamBuffers = {static_cast<std::uint8_t*>(std::aligned_alloc(4096, kStreams * FStreamBuffer)), TWipeAndFree()};
        if (!FStreamBuffers)
            throw std::bad_alloc();
    }
    // The lowest free buffer: a run that carries streams over keeps theirs.
    std::size_t Slot = 0;
    while (FBuffersUsed & (std::uint32_t{1} << Slot))
        ++Slot;
    std::uint8_t* const Buffer = FStreamBuffers.get() + Slot * FStreamBuffer;
    TBatchMessage Message;
    Message.Classes = Classes;
    Message.Hex = &Hex;
    Message.Stream = &Stream;
    Message.Buffer = {Buffer, FStreamBuffer};
    FKept.push_back(Message);
    FBuffersUsed |= std::uint32_t{1} << Slot;
    ++FStreams;
    FReserved = false;
    std::size_t& Reached = FStreamBuffers.get_deleter().Reached;
    Reached = std::max(Reached, (Slot + 1) * FStreamBuffer);
}

void TLaneBatch::DropStream()
{
    if (FReserved)
        FBudget->Give(1);
    FReserved = false;
}

bool TLaneBatch::Carried(const TLaneStream& Stream) const
{
    return std::any_of(
        FKept.begin(), FKept.end(), [&](const TBatchMessage& Message) { return Message.Stream == &Stream; });
}

void TLaneBatch::Run(bool Carry)
{
    // Emptied however this ends: the files' items are finished either way.
    // A stream's buffer holds the last piece its lane read, of a version vouched for or
    // not: wiped here, and its budget given back.
    // A stream carried over keeps its buffer, its budget and its place; a run that
    // throws carries nothing.
    struct TEmpty {
        TLaneBatch& Batch;
        bool Keep = true;
        ~TEmpty()
        {
            std::vector<TBatchMessage> Carried;
            for (TBatchMessage& Message : Batch.FKept) {
                if (Message.Stream == nullptr)
                    continue;
                if (Keep && Message.Carried) {
                    Carried.push_back(Message);
                    continue;
                }
                SecureZero(Message.Buffer.data(), Message.Buffer.size());
                SecureZeroObject(Message.Chain);
                const auto Slot =
                    static_cast<std::size_t>(Message.Buffer.data() - Batch.FStreamBuffers.get()) / Batch.FStreamBuffer;
                Batch.FBuffersUsed &= ~(std::uint32_t{1} << Slot);
                Batch.FBudget->Give(1);
                --Batch.FStreams;
            }
            Batch.FStreamTarget = kStreams;
            Batch.FKept.clear();
            Batch.FKept.insert(Batch.FKept.end(), Carried.begin(), Carried.end());
            for (TBatchMessage& Message : Carried)
                SecureZeroObject(Message.Chain);
            ++Batch.FGeneration;
            Batch.FFill = 0;
        }
    } Empty{*this};
    for (TBatchMessage& Message : FKept)
        if (!Message.Carried)
            Message.Hex->assign(Message.Classes.size(), std::string());
    // Each algorithm once, however many files ask for it.
    std::vector<const THashEngineClass*> Seen;
    try {
        for (const TBatchMessage& Message : FKept) {
            for (const THashEngineClass* Class : Message.Classes) {
                if (std::find(Seen.begin(), Seen.end(), Class) == Seen.end()) {
                    Seen.push_back(Class);
                    RunAlgorithm(*Class, Carry);
                }
            }
        }
    } catch (...) {
        Empty.Keep = false;
        // A lane set left midway holds lanes of this batch that the next would finish
        // as its own: drop them all (each wipes itself).
        FLanes.clear();
        throw;
    }
}

void TLaneBatch::RunAlgorithm(const THashEngineClass& Class, bool Carry)
{
    std::vector<TBatchMessage*> Messages;
    bool AnyCarried = false;
    for (TBatchMessage& Message : FKept)
        if (std::find(Message.Classes.begin(), Message.Classes.end(), &Class) != Message.Classes.end()) {
            Messages.push_back(&Message);
            AnyCarried = AnyCarried || Message.Carried;
        }
    const auto Store = [&](const TBatchMessage& Message, const std::string& Hex) {
        for (std::size_t I = 0; I < Message.Classes.size(); ++I)
            if (Message.Classes[I] == &Class)
                (*Message.Hex)[I] = Hex;
    };

    // A stream carried over resumes in a lane, whatever else the run holds.
    if (TLanes* Lanes = LanesOf(Class); Lanes != nullptr && (AnyCarried || Lanes->Pays(Messages.size()))) {
        std::vector<std::string> Hex(Messages.size());
        Lanes->Digest(Messages, Hex, FCase, Carry);
        for (std::size_t I = 0; I < Messages.size(); ++I)
            if (!Messages[I]->Carried)
                Store(*Messages[I], Hex[I]);
        return;
    }
    std::unique_ptr<THashEngine>& Engine = FEngines[&Class];
    if (!Engine)
        Engine.reset(Class.Create(nullptr));
    for (const TBatchMessage* Message : Messages) {
        Engine->Init();
        if (Message->Stream != nullptr) {
            Store(*Message, StreamAlone(*Engine, *Message, FCase));
            continue;
        }
        // A kept file is at most one piece, and pieces fit Update's count.
        Engine->Update(Message->Data, static_cast<std::uint32_t>(Message->Size));
        Store(*Message, FinishToHex(*Engine, FCase));
    }
}

} // namespace orvanta::multifile
