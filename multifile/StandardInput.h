#pragma once

// The name that means standard input: as an operand, in a checksum list and as a list.

#include <string_view>

namespace orvanta::multifile {

inline constexpr std::string_view kStandardInputName = "-";

inline bool IsStandardInput(std::string_view Name)
{
    return Name == kStandardInputName;
}

} // namespace orvanta::multifile
