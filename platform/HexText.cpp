/*
 * Turns a buffer into text by looking up each byte's high and then low four bits, so 0xAF gives
 * "AF".
 */
#include "HexText.h"

namespace orvanta {

std::string BytesToHex(const void* Data, std::size_t Size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    std::string Text;
    Text.reserve(Size * 2);
    for (std::size_t I = 0; I < Size; ++I) {
        Text.push_back(kDigits[Bytes[I] >> 4]);
        Text.push_back(kDigits[Bytes[I] & 0x0F]);
    }
    return Text;
}

} // namespace orvanta
