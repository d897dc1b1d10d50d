#include "FileDigestJob.h"

#include "../engine/DigestText.h"
#include "../engine/Registry.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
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
    // Owned by Owner when there is one (it stays, wiped, until the owner goes);
    // otherwise ours to free.
    THashEngine* Engine = EngineClass.Create(Owner);
    std::unique_ptr<THashEngine> Unowned(Owner == nullptr ? Engine : nullptr);

    // To the end, wherever it is: the size the stream announces is no measure of a
    // pseudo-file, nor of a file that changes while it is read.
    Engine->Init();
    const std::uint64_t Fed = Engine->UpdateFromStreamToEnd(Stream);
    std::string Text = FinishToHex(*Engine);
    if (!Stream.IsComplete(Fed))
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
