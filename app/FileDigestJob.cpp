#include "FileDigestJob.h"

#include "../engine/DigestText.h"
#include "../engine/Registry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace orvanta {

namespace {

// The list's item texts are the window's own; each names the engine it runs by the
// registry's short name, in the list's order.
constexpr struct {
    std::string_view ItemText;
    std::string_view Engine;
} kItems[] = {
    {"MD4", "md4"},
    {"MD5", "md5"},
    {"SHA-1", "sha1"},
    {"SHA-2 (256)", "sha256"},
    {"SHA-2 (384)", "sha384"},
    {"SHA-2 (512)", "sha512"},
    {"RIPEMD-128", "ripemd128"},
    {"RIPEMD-160", "ripemd160"},
    {"TIGER", "tiger"},
};

constexpr bool EveryItemNamesAnEngine()
{
    for (const auto& Item : kItems)
        if (!IsEngineName(Item.Engine))
            return false;
    return true;
}
static_assert(EveryItemNamesAnEngine() && std::size(kItems) == kEngines.size(),
    "the algorithm list offers every engine of the registry, each by its short name");

// Built on first use, not as a namespace-scope object: the class references are made at
// run time, and callers in other files may ask for the rows while static objects are
// still being constructed.
const auto& Choices()
{
    static const auto kChoices = [] {
        std::array<TAlgorithmChoice, std::size(kItems)> Rows{};
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            const TEngineEntry& Entry = EngineNamed(kItems[I].Engine);
            Rows[I] = {kItems[I].ItemText, &Entry.Class(), Entry.DigestBytes};
        }
        return Rows;
    }();
    return kChoices;
}

// Counts what the file really delivered, so a short read cannot pass for the whole file.
class TCountingStream final : public TStream {
public:
    explicit TCountingStream(TStream& Inner) : FInner(Inner) {}

    std::uint32_t Read(void* Buffer, std::uint32_t Count) override
    {
        const std::uint32_t Got = FInner.Read(Buffer, Count);
        FDelivered += Got;
        return Got;
    }
    std::int64_t Size() override { return FInner.Size(); }
    std::uint64_t Delivered() const { return FDelivered; }

private:
    TStream& FInner;
    std::uint64_t FDelivered = 0;
};

// The feeder takes a 32-bit count; bigger files go in pieces that are a whole number of
// its 8192-byte reads, so every byte is read exactly once and in order.
constexpr std::uint64_t kMaxPiece = std::uint64_t{1} << 31;

} // namespace

std::span<const TAlgorithmChoice> AlgorithmChoices()
{
    return Choices();
}

const TAlgorithmChoice* AlgorithmChoiceAt(int ItemIndex)
{
    const auto& Rows = Choices();
    if (ItemIndex < 0 || static_cast<std::size_t>(ItemIndex) >= Rows.size())
        return nullptr;
    return &Rows[static_cast<std::size_t>(ItemIndex)];
}

TFileDigestResult DigestStream(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, TStream& Stream, TComponent* Owner)
{
    // A row whose length disagrees with its engine is a fault of the table, not of the file.
    if (EngineClass.ClassHashSize() != static_cast<std::int32_t>(8 * DigestBytes))
        throw std::logic_error("digest length does not match the engine class");
    TCountingStream Counted(Stream);
    const std::int64_t Announced = Counted.Size();
    const std::uint64_t Size = Announced > 0 ? static_cast<std::uint64_t>(Announced) : 0;

    // Owned by Owner when there is one (it stays, wiped, until the owner goes);
    // otherwise ours to free.
    THashEngine* Engine = EngineClass.Create(Owner);
    std::unique_ptr<THashEngine> Unowned(Owner == nullptr ? Engine : nullptr);

    Engine->Init();
    for (std::uint64_t Left = Size; Left > 0;) {
        const auto Piece = static_cast<std::uint32_t>(std::min(Left, kMaxPiece));
        Engine->UpdateFromStream(Counted, Piece);
        Left -= Piece;
    }
    std::string Text = FinishToHex(*Engine);
    if (Counted.Delivered() != Size)
        return {TFileDigestStatus::ReadFailed, {}};
    return {TFileDigestStatus::Ok, std::move(Text)};
}

TFileDigestResult ComputeFileDigestText(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, const std::string& FileName, TComponent* Owner)
{
    std::optional<TFileStream> Stream;
    try {
        Stream.emplace(FileName);
    } catch (const Exception&) {
        // Why it failed is the platform's text; the user is told only that it did.
        return {TFileDigestStatus::OpenFailed, {}};
    }
    return DigestStream(EngineClass, DigestBytes, *Stream, Owner);
}

} // namespace orvanta
