// LoadWord and StoreWord, the one pair every engine reads its message words and writes
// its length field and digest with: each width in each order, at every misalignment,
// reading exactly the word's bytes and writing nothing beside them.

#include "engine/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvanta {
namespace {

struct TWordCase {
    const char* Name;
    std::size_t Width;
    std::uint64_t Value; // what the bytes 01 02 03 ... read as
    std::uint64_t (*Load)(const std::uint8_t* In);
    void (*Store)(std::uint8_t* Out, std::uint64_t Value);
};

template <class TWord, TByteOrder Order>
constexpr TWordCase Case(const char* Name, std::uint64_t Value)
{
    return {Name, sizeof(TWord), Value,
        [](const std::uint8_t* In) -> std::uint64_t { return LoadWord<TWord, Order>(In); },
        [](std::uint8_t* Out, std::uint64_t V) { StoreWord<TWord, Order>(Out, static_cast<TWord>(V)); }};
}

constexpr TWordCase kCases[] = {
    Case<std::uint32_t, TByteOrder::LittleEndian>("32-bit little-endian", 0x04030201),
    Case<std::uint32_t, TByteOrder::BigEndian>("32-bit big-endian", 0x01020304),
    Case<std::uint64_t, TByteOrder::LittleEndian>("64-bit little-endian", 0x0807060504030201),
    Case<std::uint64_t, TByteOrder::BigEndian>("64-bit big-endian", 0x0102030405060708),
};

TEST(ByteOrder, WordsLoadAndStoreInTheirOrderAtAnyAlignment)
{
    constexpr std::uint8_t kGuard = 0xEE;
    for (const TWordCase& C : kCases) {
        for (std::size_t Offset = 0; Offset < 8; ++Offset) {
            SCOPED_TRACE(::testing::Message() << C.Name << ", offset " << Offset);
            std::array<std::uint8_t, 24> Bytes;
            Bytes.fill(kGuard);
            for (std::size_t I = 0; I < C.Width; ++I)
                Bytes[Offset + I] = static_cast<std::uint8_t>(I + 1);
            const std::array<std::uint8_t, 24> Expected = Bytes;
            EXPECT_EQ(C.Load(Bytes.data() + Offset), C.Value);

            Bytes.fill(kGuard);
            C.Store(Bytes.data() + Offset, C.Value);
            EXPECT_EQ(Bytes, Expected);
        }
    }
}

} // namespace
} // namespace orvanta
