#pragma once

#include <cstddef>
#include <string>

namespace orvanta {

// Two upper-case hexadecimal digits per byte, high nibble first, in buffer order, with
// no separator.
std::string BytesToHex(const void* Data, std::size_t Size);

} // namespace orvanta
