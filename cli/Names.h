#pragma once

// How file names appear in orvanta-sum's output and messages, byte for byte as the
// coreutils digest tools show them, so scripts written against those keep working.

#include "platform/NameEscape.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::cli {

// Check results ("NAME: OK") are escaped only for names that hold a newline.
bool NeedsEscapeInCheckResult(std::string_view Name);

// A name as error messages show it: as is when a shell would read it back unchanged,
// else quoted for the shell ('a b', "it's", 'tab'$'\t''x'). Printable characters are
// those of the current LC_CTYPE locale; colons are quoted too.
std::string QuoteName(std::string_view Name);

} // namespace orvanta::cli
