#pragma once

// Whether a file given to the window (an argument, a drop) is a checksum list to check
// rather than a file to digest: named as lists are, and reading as one.

#include <string>
#include <string_view>

namespace orvanta::lists {

// Path: raw bytes. True when its last part is named as checksum lists are
// (IsChecksumListName) and it is a regular file whose first lines (up to 64 KiB) read as
// a checksum list: a signed message, or checksum lines outnumbering the lines that are
// not, comments and blank lines aside. A file that cannot be opened is no list: it is
// chosen as a file, and its reading says why.
bool IsChecksumListFile(const std::string& Path);

// The part the first lines of Text decide by, as above.
bool ReadsAsChecksumList(std::string_view Text);

} // namespace orvanta::lists
