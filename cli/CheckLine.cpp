/*
 * Turns one line of a checksum list into the command line's terms. The selected rows become
 * registry entries, the shared reader parses the line against them, and the entries it returns are
 * mapped back to rows. Both mappings work by index, so rows and entries must keep the same order.
 */
#include "CheckLine.h"

#include "engine/Registry.h"

namespace orvanta::cli {

namespace {

// The row of orvanta-sum for a registry entry: the rows are the registry's, in its order.
const TCliAlgorithm* RowOf(const TEngineEntry* Entry)
{
    if (Entry == nullptr)
        return nullptr;
    return &Algorithms()[static_cast<std::size_t>(Entry - kEngines.data())];
}

} // namespace

TCheckLine ParseCheckLine(std::string_view Text, std::span<const TCliAlgorithm* const> Selected, TColumnForm& Form)
{
    std::vector<const TEngineEntry*> Allowed;
    Allowed.reserve(Selected.size());
    for (const TCliAlgorithm* Row : Selected)
        Allowed.push_back(&kEngines[static_cast<std::size_t>(Row - Algorithms().data())]);

    TChecksumLine Read = ReadChecksumLine(Text, Allowed, Form);
    TCheckLine Line;
    Line.Tagged = RowOf(Read.Tagged);
    switch (Read.Kind) {
    case TChecksumLine::TKind::Skip:
        Line.Kind = TCheckLine::TKind::Skip;
        return Line;
    case TChecksumLine::TKind::Malformed:
        // Kind keeps its Malformed default; Tagged is already set, so a warning can still name the
        // algorithm.
        return Line;
    case TChecksumLine::TKind::Ready:
        break;
    }
    Line.Kind = TCheckLine::TKind::Ready;
    for (const TEngineEntry* Entry : Read.Candidates)
        Line.Candidates.push_back(RowOf(Entry));
    Line.Digest = std::move(Read.Digest);
    Line.Name = std::move(Read.Name);
    return Line;
}

} // namespace orvanta::cli
