#include "LaneBatch.h"

#include "engine/lanes/LaneEngines.h"
#include "engine/lanes/LaneHash.h"
#include "platform/SecureZero.h"

#include <algorithm>
#include <cstdlib>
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
    // Each message's digest, as hex in Case, into Out (same order).
    virtual void Digest(std::span<const TBatchMessage* const> Messages, std::span<std::string> Out, THexCase Case) = 0;
};

namespace {

template <class TEngine>
class TLanesOf final : public TLaneBatch::TLanes {
public:
    // Measured on this machine (AVX-512 and AVX2, 4 KiB and 64 KiB messages, a set
    // partly filled): the portable lanes run the lanes one after the other and gain
    // nothing; SHA-1 and SHA-256 have instructions of their own, which 8 AVX2 lanes do
    // not beat even when full (SHA-256: 0.3-0.45 of their speed) and 16 AVX-512 lanes
    // beat from about 8 messages on; the other algorithms' lanes win from 3 messages
    // on 8 lanes and 4 on 16.
    bool Pays(std::size_t Count) const override
    {
        const std::size_t Lanes = FSet.Lanes();
        if (FSet.Path().Blocks == &PortableLaneBlocks<typename TEngine::TFramingTraits>)
            return false;
        if constexpr (std::is_same_v<TEngine, THash_sha1> || std::is_same_v<TEngine, THash_sha256>)
            return Lanes >= 16 && 2 * Count >= Lanes;
        return Count >= std::max<std::size_t>(3, Lanes / 4);
    }

    // Messages go to the lanes a chunk at a time, so that a lane can be handed back at a
    // chunk's edge: once no message is left to start and too few lanes run for the lanes
    // to pay (one long file among short ones), each running message is finished by the
    // single-stream engine from where its lane stands, rather than the full-width kernel
    // running for one lane.
    void Digest(std::span<const TBatchMessage* const> Messages, std::span<std::string> Out, THexCase Case) override
    {
        struct TRunning {
            std::size_t Message = 0;
            std::size_t Fed = 0;
        };
        std::vector<TRunning> Owner(FSet.Lanes());
        std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
        std::size_t Next = 0;
        std::size_t Done = 0;
        std::size_t Running = 0;
        const auto FeedChunk = [&](std::size_t Lane) {
            TRunning& R = Owner[Lane];
            const TBatchMessage& M = *Messages[R.Message];
            const std::size_t Size = std::min(kChunk, M.Size - R.Fed);
            FSet.Feed(Lane, M.Data + R.Fed, Size, R.Fed + Size == M.Size);
            R.Fed += Size;
        };
        while (Done < Messages.size()) {
            while (Next < Messages.size()) {
                const std::optional<std::size_t> Lane = FSet.FreeLane();
                if (!Lane)
                    break;
                FSet.Start(*Lane);
                Owner[*Lane] = {Next++, 0};
                ++Running;
                FeedChunk(*Lane);
            }
            FSet.Run();
            const bool HandBack = Next == Messages.size() && !Pays(Running);
            for (std::size_t Lane = 0; Lane < FSet.Lanes(); ++Lane) {
                const TLaneStatus Status = FSet.Status(Lane);
                if (Status == TLaneStatus::Done) {
                    FSet.Final(Lane, Digest);
                    Out[Owner[Lane].Message] = DigestToHex(Digest, sizeof Digest, Case);
                    ++Done;
                    --Running;
                } else if (Status == TLaneStatus::Hungry && HandBack) {
                    Out[Owner[Lane].Message] = FinishAlone(Lane, Owner[Lane].Fed, *Messages[Owner[Lane].Message], Case);
                    ++Done;
                    --Running;
                } else if (Status == TLaneStatus::Hungry) {
                    FeedChunk(Lane);
                }
            }
        }
        SecureZeroObject(Digest);
    }

private:
    // Whole blocks of every algorithm (64 and 128 bytes), so a lane between chunks holds
    // no partial block and can be handed back; large enough that refeeding costs little.
    static constexpr std::size_t kChunk = 16 << 10;

    // The rest of a Hungry lane's message through the single-stream engine.
    std::string FinishAlone(std::size_t Lane, std::size_t Fed, const TBatchMessage& Message, THexCase Case)
    {
        typename TEngine::TState Chain{};
        const std::uint64_t Bytes = FSet.Suspend(Lane, Chain);
        if (!FAlone)
            FAlone = std::make_unique<TEngine>();
        FAlone->Resume(Chain, Bytes);
        SecureZeroObject(Chain);
        FAlone->Update(Message.Data + Fed, static_cast<std::uint32_t>(Message.Size - Fed)); // at most a piece
        return FinishToHex(*FAlone, Case);
    }

    TLaneHash<TEngine> FSet;
    std::unique_ptr<TEngine> FAlone;
};

} // namespace

TLaneBatch::TLaneBatch(std::size_t PieceSize, THexCase Case) : FPieceSize(PieceSize), FCase(Case)
{
    FKept.reserve(kMessages);
}

TLaneBatch::TLanes* TLaneBatch::LanesOf(const THashEngineClass& Class)
{
    auto Lanes = FLanes.find(&Class);
    if (Lanes == FLanes.end()) {
        std::unique_ptr<TLanes> Made;
        WithLaneEngine(Class, [&Made]<class TEngine>() { Made = std::make_unique<TLanesOf<TEngine>>(); });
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

TLaneBatch::~TLaneBatch() = default;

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
    FKept.push_back({Reserved.Space.data(), Size, Classes, &Hex});
    std::size_t& Reached = FSlots.get_deleter().Reached;
    Reached = std::max(Reached, FFill + Size);
    FFill = (FFill + Size + kLine - 1) / kLine * kLine + kLine;
}

void TLaneBatch::Run()
{
    // Emptied however this ends: the files' items are finished either way.
    struct TEmpty {
        std::vector<TBatchMessage>& Kept;
        std::uint64_t& Generation;
        std::size_t& Fill;
        ~TEmpty()
        {
            Kept.clear();
            ++Generation;
            Fill = 0;
        }
    } Empty{FKept, FGeneration, FFill};
    for (TBatchMessage& Message : FKept)
        Message.Hex->assign(Message.Classes.size(), std::string());
    // Each algorithm once, however many files ask for it.
    std::vector<const THashEngineClass*> Seen;
    try {
        for (const TBatchMessage& Message : FKept) {
            for (const THashEngineClass* Class : Message.Classes) {
                if (std::find(Seen.begin(), Seen.end(), Class) == Seen.end()) {
                    Seen.push_back(Class);
                    RunAlgorithm(*Class);
                }
            }
        }
    } catch (...) {
        // A lane set left midway holds lanes of this batch that the next would finish
        // as its own: drop them all (each wipes itself).
        FLanes.clear();
        throw;
    }
}

void TLaneBatch::RunAlgorithm(const THashEngineClass& Class)
{
    std::vector<const TBatchMessage*> Messages;
    for (const TBatchMessage& Message : FKept)
        if (std::find(Message.Classes.begin(), Message.Classes.end(), &Class) != Message.Classes.end())
            Messages.push_back(&Message);
    const auto Store = [&](const TBatchMessage& Message, const std::string& Hex) {
        for (std::size_t I = 0; I < Message.Classes.size(); ++I)
            if (Message.Classes[I] == &Class)
                (*Message.Hex)[I] = Hex;
    };

    if (TLanes* Lanes = LanesOf(Class); Lanes != nullptr && Lanes->Pays(Messages.size())) {
        std::vector<std::string> Hex(Messages.size());
        Lanes->Digest(Messages, Hex, FCase);
        for (std::size_t I = 0; I < Messages.size(); ++I)
            Store(*Messages[I], Hex[I]);
        return;
    }
    std::unique_ptr<THashEngine>& Engine = FEngines[&Class];
    if (!Engine)
        Engine.reset(Class.Create(nullptr));
    for (const TBatchMessage* Message : Messages) {
        Engine->Init();
        // A kept file is at most one piece, and pieces fit Update's count.
        Engine->Update(Message->Data, static_cast<std::uint32_t>(Message->Size));
        Store(*Message, FinishToHex(*Engine, FCase));
    }
}

} // namespace orvanta::multifile
