#pragma once

// One line of a checksum file, in the forms the coreutils tools and others write:
//   HEX  NAME      HEX *NAME            (two columns; '*' marks binary mode)
//   HEX NAME       HEX<tab>NAME         (the reversed BSD form, one blank)
//   TAG (NAME) = HEX                    (BSD form; rhash pads the tag with spaces)
//   TAG(NAME)= HEX                      (openssl dgst)
// each optionally led by a backslash when NAME is escaped. TAG is any name the engine
// registry knows for an algorithm: SHA256, SHA-256, SHA2-256, RMD160, RIPEMD-160...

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

// Whether two-column lines are in the reversed form (one blank, no marker). As in
// coreutils, the first two-column line read decides for every later one, in this list
// and the lists after it: mixing the forms would let a name with a leading blank or '*'
// be read two ways.
enum class TColumnForm { Undecided, Marked, Reversed };

// Line: without its newline. Selected: the algorithms of -a (empty: any). A BSD line
// must carry the tag of a selected algorithm; a two-column line is matched by digest
// length against the selected algorithms, or without -a against all.
TCheckLine ParseCheckLine(std::string_view Line, std::span<const TCliAlgorithm* const> Selected, TColumnForm& Form);

} // namespace orvanta::cli
