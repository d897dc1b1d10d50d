#include "Algorithms.h"

#include "engine/Registry.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvanta::cli {

namespace {

// The algorithms whose digest length, read without -a, means them even where another
// algorithm shares it.
constexpr std::string_view kLengthClaimants[] = {"sha1", "sha256", "sha384", "sha512", "tiger"};

bool SameIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    }
    return true;
}

bool IsAlias(std::string_view Aliases, std::string_view Name)
{
    while (!Aliases.empty()) {
        const std::size_t End = Aliases.find(' ');
        if (SameIgnoringCase(Aliases.substr(0, End), Name))
            return true;
        if (End == std::string_view::npos)
            break;
        Aliases.remove_prefix(End + 1);
    }
    return false;
}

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
    if (Name.empty())
        return nullptr;
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (SameIgnoringCase(Row.Name, Name) || SameIgnoringCase(Row.Tag, Name)
            || SameIgnoringCase(Row.EngineName(), Name) || IsAlias(Row.Aliases, Name))
            return &Row;
    }
    return nullptr;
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
