#pragma once

// One line of a checksum list, in the forms the coreutils tools and others write:
//   HEX  NAME      HEX *NAME            (two columns; '*' marks binary mode)
//   HEX NAME       HEX<tab>NAME         (the reversed BSD form, one blank)
//   TAG (NAME) = HEX                    (BSD form; rhash pads the tag with spaces)
//   TAG(NAME)= HEX                      (openssl dgst)
// each optionally led by a backslash when NAME is escaped. TAG is any name the engine
// registry knows for an algorithm: SHA256, SHA-256, SHA2-256, RMD160, RIPEMD-160...
// orvanta-sum -c and the window's Compare both read lines here, so that a line means
// the same to both.

#include "engine/Registry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TChecksumLine {
    enum class TKind {
        Skip,      // comment or empty line
        Malformed, // not a checksum line
        Ready,     // Candidates, Digest and Name are set
    };
    TKind Kind = TKind::Malformed;
    // Every algorithm the line may mean: the tagged one for a BSD line, each allowed
    // algorithm of the digest's length for a two-column line.
    std::vector<const TEngineEntry*> Candidates;
    std::string Digest; // hexadecimal as written, either case
    std::string Name;
    // The algorithm the line names by its tag, even when malformed otherwise; nullptr
    // for a two-column line.
    const TEngineEntry* Tagged = nullptr;
};

// Whether two-column lines are in the reversed form (one blank, no marker). The first
// two-column line read decides for every later one: mixing the forms would let a name
// with a leading blank or '*' be read two ways.
enum class TColumnForm { Undecided, Marked, Reversed };

// Line: without its newline. Allowed: the algorithms a caller accepts (empty: any). A BSD
// line must carry the tag of an allowed algorithm and a digest of its length; a
// two-column line is matched by digest length against the allowed algorithms.
TChecksumLine ReadChecksumLine(std::string_view Line, std::span<const TEngineEntry* const> Allowed, TColumnForm& Form);

// Digits of a digest are ASCII; the C library's classification would follow the locale.
constexpr bool IsHexDigit(char C) noexcept
{
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

} // namespace orvanta
