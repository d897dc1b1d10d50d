/*
 * Turns digest bytes into hex text: FinishToHex finishes an engine first and then goes through
 * DigestToHex, which also serves digests finished elsewhere.
 */
#include "DigestText.h"

#include "../platform/HexText.h"
#include "../platform/SecureZero.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace orvanta {

std::string FinishToHex(THashEngine& Engine, THexCase Case)
{
    // HashSize counts bits, so 256 gives a 32-byte buffer; a class without an identity answers -1,
    // which gives an empty one.
    std::vector<std::uint8_t> Digest(static_cast<std::size_t>(std::max(Engine.HashSize() / 8, 0)));
    Engine.Final(Digest.data());
    std::string Hex = DigestToHex(Digest.data(), Digest.size(), Case);
    SecureZero(Digest.data(), Digest.size());
    return Hex;
}

std::string DigestToHex(const void* Digest, std::size_t Size, THexCase Case)
{
    std::string Hex = BytesToHex(Digest, Size);
    if (Case == THexCase::Lower)
        std::transform(Hex.begin(), Hex.end(), Hex.begin(),
            [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
    return Hex;
}

} // namespace orvanta
