#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orvanta {

// The order in which an algorithm lays out the bytes of its words: message words, the
// length field and the digest all follow it.
enum class TByteOrder { LittleEndian, BigEndian };

namespace detail {

template <class TWord>
[[gnu::always_inline]] constexpr TWord ByteSwap(TWord Value) noexcept
{
    static_assert(sizeof(TWord) == 4 || sizeof(TWord) == 8, "engine words are 32 or 64 bits");
    if constexpr (sizeof(TWord) == 4)
        return __builtin_bswap32(Value);
    else
        return __builtin_bswap64(Value);
}

// Whether words of this order must be swapped to or from the processor's own.
template <TByteOrder Order>
constexpr bool kSwapped = (Order == TByteOrder::LittleEndian) != (std::endian::native == std::endian::little);

} // namespace detail

// One word from its bytes in Order. memcpy plus a byte swap compiles to a single load
// (and bswap/movbe) on x86-64 and never reads unaligned.
template <class TWord, TByteOrder Order>
    requires std::is_unsigned_v<TWord>
inline TWord LoadWord(const std::uint8_t* In) noexcept
{
    TWord Value;
    std::memcpy(&Value, In, sizeof Value);
    if constexpr (detail::kSwapped<Order>)
        Value = detail::ByteSwap(Value);
    return Value;
}

// The bytes of one word in Order, the inverse of LoadWord.
template <class TWord, TByteOrder Order>
    requires std::is_unsigned_v<TWord>
inline void StoreWord(std::uint8_t* Out, TWord Value) noexcept
{
    if constexpr (detail::kSwapped<Order>)
        Value = detail::ByteSwap(Value);
    std::memcpy(Out, &Value, sizeof Value);
}

} // namespace orvanta
