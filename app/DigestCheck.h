#pragma once

// Checking a computed digest against one a person brings along (pasted from a web page
// or a checksum file), and the checksum line that other tools read back. Plain C++: the
// window only passes the clipboard's text and the chosen file's name in.

#include "FileDigestJob.h"

#include "../engine/Registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The registry entry the list row runs.
const TEngineEntry& EngineOfChoice(const TAlgorithmChoice& Row);

// The line a checker reads back for a file called BaseName, digest in lower case: the
// two-column form of the coreutils tools for the algorithms they have (MD5, SHA-1,
// SHA-2), the tagged form "TAG (name) = hex" for the others. A name holding a backslash,
// newline or carriage return is escaped and the line led by a backslash, as those tools
// do, so that it reads back as the same name.
std::string ChecksumLine(const TEngineEntry& Engine, std::string_view DigestHex, std::string_view BaseName);

struct TClipboardDigest {
    enum class TKind {
        Found,       // Digest holds the digits to compare with, Candidates what may have made them
        WrongLength, // no algorithm gives Digits digits, or Label's gives another length
        NotNamed,    // several checksum lines, none for the chosen file
        Ambiguous,   // several lines name the chosen file with different digests
        None,        // nothing that reads as a digest
    };
    TKind Kind = TKind::None;
    std::string Digest; // Found: hex digits as written, no separators
    // Found: every row whose digest has that length, in list order; only the row a tag
    // or label names, when the text names one.
    std::vector<const TAlgorithmChoice*> Candidates;
    std::size_t Digits = 0;                  // WrongLength
    const TAlgorithmChoice* Label = nullptr; // WrongLength: the row the text named
};

// What the clipboard's Text offers to compare with a digest of the file called BaseName.
// Text may be one checksum line in any form orvanta-sum -c reads (its name is not
// checked), or a checksum file's lines, of which the one naming BaseName counts (the one
// of Row's algorithm, when several do). Besides, what people paste from web pages: bare
// hex in either case with blanks (non-breaking and thin spaces too), colons or dashes
// between groups; led by "0x" or by a label naming the algorithm ("SHA256:",
// "Checksum (SHA-256):"), followed by punctuation; on the line after the file's name.
// A leading byte order mark and CRLF line ends are ignored.
TClipboardDigest FindDigest(std::string_view Text, const TAlgorithmChoice& Row, std::string_view BaseName);

// The sentence that tells the user why Found did not come back.
std::string DescribeNoDigest(const TClipboardDigest& Found, std::string_view BaseName);

// "MD4, MD5, RIPEMD-128": the item texts of Rows.
std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows);

// The list row that runs Engine.
const TAlgorithmChoice& ChoiceOfEngine(const TEngineEntry& Engine);

// Whether two digests are the same: same length, same digits, case ignored.
bool SameDigest(std::string_view A, std::string_view B) noexcept;

// The two digests one above the other in upper case, in groups of eight digits and rows
// of 64, each labelled, with a line of carets under every digit that differs.
std::string AlignedDigests(std::string_view FileDigest, std::string_view ClipboardDigest);

} // namespace orvanta
