#pragma once

// Digests side by side: whether two are the same, the two one above the other with the
// differing digits marked, and the checksum line other tools read back.

#include "engine/Registry.h"

#include <string>
#include <string_view>

namespace orvanta {

// Whether two digests are the same: same length, same digits, case ignored.
bool SameDigest(std::string_view A, std::string_view B) noexcept;

// The two digests one above the other in upper case, in groups of eight digits and rows
// of 64, each labelled, with a line of carets under every digit that differs.
std::string AlignedDigests(std::string_view FileDigest, std::string_view ClipboardDigest);

// The line a checker reads back for a file called BaseName (raw bytes, any encoding),
// digest in lower case: the two-column form of the coreutils tools for the algorithms
// they have (MD5, SHA-1, SHA-2, BLAKE2b), the tagged form "TAG (name) = hex" for the others. A
// name holding a backslash, newline or carriage return is escaped and the line led by a
// backslash, as orvanta-sum and those tools do, so that it reads back as the same bytes.
std::string ChecksumLine(const TEngineEntry& Engine, std::string_view DigestHex, std::string_view BaseName);

} // namespace orvanta
