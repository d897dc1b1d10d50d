#pragma once

// One line of a checksum file, in either form the coreutils tools write:
//   HEX  NAME      HEX *NAME            (two columns; '*' marks binary mode)
//   TAG (NAME) = HEX                    (BSD form)
// each optionally led by a backslash when NAME is escaped.

#include "Algorithms.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::cli {

struct TCheckLine {
    enum class TKind {
        Skip,      // comment or empty line
        Malformed, // not a checksum line
        Ready,     // Algorithm, Digest and Name are set
        Ambiguous, // two-column line whose digest length several algorithms share
    };
    TKind Kind = TKind::Malformed;
    const TCliAlgorithm* Algorithm = nullptr;
    std::string Digest; // hexadecimal as written, either case
    std::string Name;
    std::vector<const TCliAlgorithm*> Candidates; // for Ambiguous
};

// Line: without its newline. Selected: the algorithms of -a (empty: any). A BSD line
// must carry the tag of a selected algorithm; a two-column line is matched by digest
// length against the selected algorithms, or without -a against all, where a row that
// claims its length wins.
TCheckLine ParseCheckLine(std::string_view Line, std::span<const TCliAlgorithm* const> Selected);

} // namespace orvanta::cli
