#pragma once

// Bytes that differ from file to file and from place to place (xorshift), so that a piece
// read twice, skipped or put in the wrong file changes the digest.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanta::multifile {

inline std::string Pattern(std::size_t Size, std::uint32_t Seed = 0)
{
    std::string Data(Size, '\0');
    std::uint32_t X = 2463534242u ^ (Seed * 2654435761u);
    for (char& C : Data) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        C = static_cast<char>(X);
    }
    return Data;
}

} // namespace orvanta::multifile
