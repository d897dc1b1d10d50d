#include "Algorithms.h"

#include "engine/Registry.h"

#include <algorithm>
#include <array>

namespace orvanta::cli {

namespace {

// The algorithms whose digest length, read without -a, means them even where another
// algorithm shares it.
constexpr std::string_view kLengthClaimants[] = {"sha1", "sha256", "sha384", "sha512", "tiger"};

} // namespace

std::span<const TCliAlgorithm> Algorithms()
{
    // Built on first use, so the engines' class references exist by then.
    static const auto kRows = [] {
        std::array<TCliAlgorithm, kEngines.size()> Rows{};
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            const TEngineEntry& Entry = kEngines[I];
            const bool Claims = std::find(std::begin(kLengthClaimants), std::end(kLengthClaimants), Entry.Name)
                != std::end(kLengthClaimants);
            Rows[I] = {Entry.Name, Entry.Tag, &Entry.Class(), Claims, Entry.Aliases};
        }
        return Rows;
    }();
    return kRows;
}

const TCliAlgorithm* FindAlgorithm(std::string_view Name)
{
    const TEngineEntry* Entry = EngineCalled(Name);
    if (Entry == nullptr)
        return nullptr;
    return &Algorithms()[static_cast<std::size_t>(Entry - kEngines.data())];
}

const TCliAlgorithm* FindByTag(std::string_view Tag)
{
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (Row.Tag == Tag)
            return &Row;
    }
    return nullptr;
}

std::string AlgorithmNameList()
{
    std::string List;
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (!List.empty())
            List += ", ";
        List += Row.Name;
    }
    return List;
}

} // namespace orvanta::cli
