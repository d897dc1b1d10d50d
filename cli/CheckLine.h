#pragma once

// One line of a checksum file, read by the reader the window shares
// (check/ChecksumText.h), in orvanta-sum's own terms: its algorithm rows and -a.

#include "Algorithms.h"

#include "check/ChecksumText.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::cli {

struct TCheckLine {
    enum class TKind {
        Skip,      // comment or empty line
        Malformed, // not a checksum line
        Ready,     // Candidates, Digest and Name are set
    };
    TKind Kind = TKind::Malformed;
    // Every algorithm the line may mean: one for a BSD line, each selected algorithm
    // of the digest's length for a two-column line. The listed file is read once
    // through all of them; the line holds when one of them matches.
    std::vector<const TCliAlgorithm*> Candidates;
    std::string Digest; // hexadecimal as written, either case
    std::string Name;
    // The algorithm the line names by its tag, even when malformed otherwise; for
    // messages. nullptr for a two-column line.
    const TCliAlgorithm* Tagged = nullptr;
};

// How the first two-column line read decides the form of every later one, in this list
// and the lists after it, as coreutils does.
using TColumnForm = orvanta::TColumnForm;

// Line: without its newline. Selected: the algorithms of -a (empty: any). A BSD line
// must carry the tag of a selected algorithm; a two-column line is matched by digest
// length against the selected algorithms, or without -a against all.
TCheckLine ParseCheckLine(std::string_view Line, std::span<const TCliAlgorithm* const> Selected, TColumnForm& Form);

} // namespace orvanta::cli
