#include "LaneBatch.h"

#include "engine/lanes/LaneEngines.h"
#include "engine/lanes/LaneHash.h"
#include "platform/SecureZero.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta::cli {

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

    void Digest(std::span<const TBatchMessage* const> Messages, std::span<std::string> Out, THexCase Case) override
    {
        std::vector<std::size_t> Owner(FSet.Lanes());
        std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
        std::size_t Next = 0;
        std::size_t Done = 0;
        // A lane is refilled as soon as its message is done, so unequal lengths leave
        // few lanes idle.
        while (Done < Messages.size()) {
            while (Next < Messages.size()) {
                const std::optional<std::size_t> Lane = FSet.FreeLane();
                if (!Lane)
                    break;
                FSet.Start(*Lane);
                FSet.Feed(*Lane, Messages[Next]->Data, Messages[Next]->Size, true);
                Owner[*Lane] = Next++;
            }
            FSet.Run();
            for (std::size_t Lane = 0; Lane < FSet.Lanes(); ++Lane) {
                if (FSet.Status(Lane) != TLaneStatus::Done)
                    continue;
                FSet.Final(Lane, Digest);
                Out[Owner[Lane]] = DigestToHex(Digest, sizeof Digest, Case);
                ++Done;
            }
        }
        SecureZeroObject(Digest);
    }

private:
    TLaneHash<TEngine> FSet;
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

bool TLaneBatch::Worth(std::span<const TCliAlgorithm* const> Rows)
{
    // A full batch is the best a lane set gets: where even that does not pay, keeping the
    // file would only delay it.
    return std::any_of(Rows.begin(), Rows.end(), [this](const TCliAlgorithm* Row) {
        const TLanes* Lanes = LanesOf(*Row->EngineClass);
        return Lanes != nullptr && Lanes->Pays(kMessages);
    });
}

TLaneBatch::~TLaneBatch() = default;

void TLaneBatch::TWipeAndFree::operator()(std::uint8_t* Data) const noexcept
{
    for (std::size_t Slot = 0; Slot < Used.size(); ++Slot)
        SecureZero(Data + Slot * Stride, Used[Slot]);
    std::free(Data);
}

std::span<std::uint8_t> TLaneBatch::Space()
{
    if (!FSlots) {
        constexpr std::size_t kPage = 4096;
        const std::size_t Stride = FPieceSize + 64;
        const std::size_t Bytes = (kMessages * Stride + kPage - 1) / kPage * kPage;
        FSlots = {static_cast<std::uint8_t*>(std::aligned_alloc(kPage, Bytes)), TWipeAndFree(Stride)};
        if (!FSlots)
            throw std::bad_alloc();
    }
    return {FSlots.get() + FKept.size() * FSlots.get_deleter().Stride, FPieceSize};
}

void TLaneBatch::Keep(std::size_t Size, std::span<const TCliAlgorithm* const> Rows, std::vector<std::string>& Hex)
{
    const std::size_t Slot = FKept.size();
    std::size_t& Used = FSlots.get_deleter().Used[Slot];
    Used = std::max(Used, Size);
    FKept.push_back({FSlots.get() + Slot * FSlots.get_deleter().Stride, Size, Rows, &Hex});
}

void TLaneBatch::Run()
{
    // Emptied however this ends: the files' items are finished either way.
    struct TEmpty {
        std::vector<TBatchMessage>& Kept;
        ~TEmpty() { Kept.clear(); }
    } Empty{FKept};
    for (TBatchMessage& Message : FKept)
        Message.Hex->assign(Message.Rows.size(), std::string());
    // Each algorithm once, however many files and rows ask for it.
    std::vector<const TCliAlgorithm*> Seen;
    try {
        for (const TBatchMessage& Message : FKept) {
            for (const TCliAlgorithm* Row : Message.Rows) {
                if (std::find(Seen.begin(), Seen.end(), Row) == Seen.end()) {
                    Seen.push_back(Row);
                    RunAlgorithm(*Row);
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

void TLaneBatch::RunAlgorithm(const TCliAlgorithm& Row)
{
    std::vector<const TBatchMessage*> Messages;
    for (const TBatchMessage& Message : FKept)
        if (std::find(Message.Rows.begin(), Message.Rows.end(), &Row) != Message.Rows.end())
            Messages.push_back(&Message);
    const auto Store = [&](const TBatchMessage& Message, const std::string& Hex) {
        for (std::size_t I = 0; I < Message.Rows.size(); ++I)
            if (Message.Rows[I] == &Row)
                (*Message.Hex)[I] = Hex;
    };

    const THashEngineClass* Class = Row.EngineClass;
    if (TLanes* Lanes = LanesOf(*Class); Lanes != nullptr && Lanes->Pays(Messages.size())) {
        std::vector<std::string> Hex(Messages.size());
        Lanes->Digest(Messages, Hex, FCase);
        for (std::size_t I = 0; I < Messages.size(); ++I)
            Store(*Messages[I], Hex[I]);
        return;
    }
    std::unique_ptr<THashEngine>& Engine = FEngines[Class];
    if (!Engine)
        Engine.reset(Class->Create(nullptr));
    for (const TBatchMessage* Message : Messages) {
        Engine->Init();
        // A kept file is at most one piece, and pieces fit Update's count.
        Engine->Update(Message->Data, static_cast<std::uint32_t>(Message->Size));
        Store(*Message, FinishToHex(*Engine, FCase));
    }
}

} // namespace orvanta::cli
