/*
 * Presents the engine registry as the command line's algorithm table. Each row sits at the index
 * of its registry entry, and lookup by name relies on that: it finds the entry, then takes the row
 * at the same offset.
 */
#include "Algorithms.h"

#include "engine/Registry.h"

#include <array>

namespace orvanta::cli {

std::span<const TCliAlgorithm> Algorithms()
{
    // Built on first use, so the engines' class references exist by then.
    static const auto kRows = [] {
        std::array<TCliAlgorithm, kEngines.size()> Rows{};
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            const TEngineEntry& Entry = kEngines[I];
            Rows[I] = {Entry.Name, Entry.Tag, &Entry.Class(), Entry.Aliases};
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
    // Entry points into kEngines, so the subtraction is its index: the third entry gives 2, and
    // with it the third row.
    return &Algorithms()[static_cast<std::size_t>(Entry - kEngines.data())];
}

std::vector<const THashEngineClass*> EngineClassesOf(std::span<const TCliAlgorithm* const> Rows)
{
    std::vector<const THashEngineClass*> Classes;
    Classes.reserve(Rows.size());
    for (const TCliAlgorithm* Row : Rows)
        Classes.push_back(Row->EngineClass);
    return Classes;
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
