#pragma once

// File names in checksum lines: a name holding a backslash, newline or carriage return is
// written escaped (the line then starts with a backslash), so that one line stays one
// name. orvanta-sum writes and reads such lines, and so does the window's clipboard.

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Backslash, newline and carriage return as \\, \n and \r.
std::string EscapeName(std::string_view Name);

// The reverse, for the name of an escaped line: nullopt for any other escape or a lone
// backslash at the end.
std::optional<std::string> UnescapeName(std::string_view Escaped);

} // namespace orvanta
