/*
 * Resolves a name in any ASCII case by walking the engine table in order, comparing whole strings
 * and then space-separated aliases; the first entry to match wins, so a name shared by two entries
 * would reach only the earlier.
 */
#include "Registry.h"

namespace orvanta {

namespace {

// Names are ASCII; the C library's tolower would also answer to the user's locale.
constexpr char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameIgnoringCase(std::string_view A, std::string_view B) noexcept
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (Lower(A[I]) != Lower(B[I]))
            return false;
    return true;
}

bool IsAlias(std::string_view Aliases, std::string_view Name) noexcept
{
    while (!Aliases.empty()) {
        const std::size_t End = Aliases.find(' ');
        // For "sha-256 sha2-256" End is 7, giving "sha-256"; on the last alias End is npos and
        // substr takes the rest.
        if (SameIgnoringCase(Aliases.substr(0, End), Name))
            return true;
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would never end.
        if (End == std::string_view::npos)
            break;
        Aliases.remove_prefix(End + 1);
    }
    return false;
}

} // namespace

const TEngineEntry* EngineCalled(std::string_view AnyName) noexcept
{
    // An empty name would otherwise equal any empty field, or the empty piece between two adjacent
    // spaces in an alias list.
    if (AnyName.empty())
        return nullptr;
    for (const TEngineEntry& Entry : kEngines) {
        // The pointer refers into the constant table, so it stays valid and callers never free it.
        if (SameIgnoringCase(Entry.Name, AnyName) || SameIgnoringCase(Entry.Tag, AnyName)
            || SameIgnoringCase(Entry.EngineName, AnyName) || IsAlias(Entry.Aliases, AnyName))
            return &Entry;
    }
    return nullptr;
}

} // namespace orvanta
