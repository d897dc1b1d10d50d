// Every code path of BLAKE2 and of the SHA-3 permutation held against the portable one in
// the same process, so a hardware path is proven wherever it runs, peers or none:
//   - BLAKE2 runs of blocks from random chaining values and counters (some a block short
//     of a carry or of the wrap), short final blocks and the final flag;
//   - SHA-3's absorbing, runs of blocks of each rate, and the permutation alone chained
//     from zero lanes, so a fault in any lane spreads;
//   - the engine on its chosen path, every length up to a few blocks and random ones to
//     64 KiB fed in random pieces, against the portable path driven by hand.
// With ORVANTA_CPU=portable only the portable path is left, and these check the list.

#include "engine/Hashblake2.h"
#include "engine/Hashsha3.h"
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace orvanta {
namespace {

constexpr std::uint64_t kSeed = 0x5EED'B1A2'C0DE'0003;

using TBytes = std::vector<std::uint8_t>;

TBytes RandomBytes(std::mt19937_64& Random, std::size_t Size)
{
    TBytes Bytes(Size);
    for (std::uint8_t& B : Bytes)
        B = static_cast<std::uint8_t>(Random());
    return Bytes;
}

template <class Traits>
void ExpectPathList()
{
    const auto Paths = Traits::Paths();
    ASSERT_FALSE(Paths.empty());
    EXPECT_STREQ(Paths.back().Name, "portable");
    EXPECT_STREQ(Traits::Path().Name, Paths.front().Name);
}

template <class T>
class Blake2Paths : public ::testing::Test {};
using TBlake2Traits = ::testing::Types<TBlake2bTraits, TBlake2sTraits>;
TYPED_TEST_SUITE(Blake2Paths, TBlake2Traits);

TYPED_TEST(Blake2Paths, EndWithThePortableOneAndTheEngineRunsTheFirst)
{
    ExpectPathList<TypeParam>();
}

TYPED_TEST(Blake2Paths, EveryPathMatchesThePortableOneOnRunsOfBlocks)
{
    using TWord = typename TypeParam::TWord;
    constexpr std::size_t kBlock = TypeParam::kBlockSize;
    constexpr TWord kTop = std::numeric_limits<TWord>::max();
    const auto Paths = TypeParam::Paths();
    const auto& Portable = Paths.back();
    std::mt19937_64 Random(kSeed);
    for (std::size_t Index = 0; Index + 1 < Paths.size(); ++Index) {
        SCOPED_TRACE(Paths[Index].Name);
        for (int Case = 0; Case < 2000; ++Case) {
            std::array<TWord, 8> Start;
            for (TWord& W : Start)
                W = static_cast<TWord>(Random());
            std::array<TWord, 2> Counter{static_cast<TWord>(Random()), static_cast<TWord>(Random())};
            // Now and then a few blocks short of a carry into the high word, or of the
            // wrap of both.
            if (Case % 5 == 0)
                Counter[0] = static_cast<TWord>(kTop - Random() % (4 * kBlock));
            if (Case % 10 == 0)
                Counter[1] = kTop;
            const std::size_t Count = Random() % 10;
            const std::size_t Bytes = Case % 3 == 0 ? Random() % (kBlock + 1) : kBlock;
            const bool Last = Random() % 2 == 0;
            // Unaligned input, as a read buffer may hand over.
            const std::size_t Offset = Random() % 16;
            const TBytes Input = RandomBytes(Random, Offset + Count * kBlock);

            auto State = Start, Expected = Start;
            auto Count1 = Counter, Count2 = Counter;
            Paths[Index].Blocks(State.data(), Count1.data(), Input.data() + Offset, Count, Bytes, Last);
            Portable.Blocks(Expected.data(), Count2.data(), Input.data() + Offset, Count, Bytes, Last);
            ASSERT_EQ(State, Expected) << "case " << Case << ", " << Count << " blocks of " << Bytes;
            ASSERT_EQ(Count1, Count2) << "case " << Case;
        }
    }
}

// The engine on its chosen path against the portable path by hand: every whole block
// but the last, then the last (possibly short, possibly empty) with the flag.
template <class TEngine>
std::string PortableBlake2(const TBytes& Message)
{
    using Traits = typename TEngine::TFramingTraits;
    using TWord = typename Traits::TWord;
    constexpr std::size_t kBlock = Traits::kBlockSize;
    auto State = TEngine::kInitialState;
    std::array<TWord, 2> Counter{};
    const std::size_t Whole = Message.empty() ? 0 : (Message.size() - 1) / kBlock;
    const auto& Portable = Traits::Paths().back();
    Portable.Blocks(State.data(), Counter.data(), Message.data(), Whole, kBlock, false);
    std::array<std::uint8_t, kBlock> Last{};
    std::copy(Message.begin() + static_cast<std::ptrdiff_t>(Whole * kBlock), Message.end(), Last.begin());
    Portable.Blocks(State.data(), Counter.data(), Last.data(), 1, Message.size() - Whole * kBlock, true);
    TBytes Digest;
    for (TWord W : State)
        for (std::size_t Byte = 0; Byte < sizeof(TWord); ++Byte)
            Digest.push_back(static_cast<std::uint8_t>(W >> (8 * Byte)));
    Digest.resize(TEngine::kIdentity.HashSize / 8);
    return BytesToHex(Digest.data(), Digest.size());
}

// SHA-3 by hand on the portable permutation: the padded message absorbed a rate at a time.
template <class TEngine>
std::string PortableSha3(const TBytes& Message)
{
    constexpr std::size_t kRate = TEngine::TFramingTraits::kBlockSize;
    TBytes Padded(Message);
    Padded.push_back(0x06);
    while (Padded.size() % kRate != 0)
        Padded.push_back(0);
    Padded.back() |= 0x80;
    std::array<std::uint64_t, 25> Lanes{};
    for (std::size_t At = 0; At < Padded.size(); At += kRate) {
        for (std::size_t I = 0; I < kRate; ++I)
            Lanes[I / 8] ^= std::uint64_t{Padded[At + I]} << (8 * (I % 8));
        KeccakF1600(Lanes);
    }
    TBytes Digest;
    for (std::size_t I = 0; I < TEngine::kIdentity.HashSize / 8; ++I)
        Digest.push_back(static_cast<std::uint8_t>(Lanes[I / 8] >> (8 * (I % 8))));
    return BytesToHex(Digest.data(), Digest.size());
}

template <class TEngine>
void ExpectEngineMatches(std::string (*Portable)(const TBytes&))
{
    constexpr std::size_t kBlock = TEngine::TFramingTraits::kBlockSize;
    std::mt19937_64 Random(kSeed + TEngine::kIdentity.HashSize);
    std::vector<std::size_t> Lengths;
    for (std::size_t Length = 0; Length <= 3 * kBlock + 1; ++Length)
        Lengths.push_back(Length);
    for (int I = 0; I < 200; ++I)
        Lengths.push_back(Random() % (64 * 1024 + 1));
    TEngine Engine;
    std::uint8_t Digest[TEngine::kIdentity.HashSize / 8];
    for (std::size_t Length : Lengths) {
        const TBytes Message = RandomBytes(Random, Length);
        Engine.Init();
        for (std::size_t Done = 0; Done < Length;) {
            // Small pieces and large ones, empty ones among them.
            const std::size_t Piece = Random() % 2 == 0 ? Random() % (2 * kBlock) : Random() % (Length - Done + 1);
            const std::size_t Take = std::min(Piece, Length - Done);
            Engine.Update(Message.data() + Done, static_cast<std::uint32_t>(Take));
            Done += Take;
        }
        Engine.Final(Digest);
        ASSERT_EQ(BytesToHex(Digest, sizeof Digest), Portable(Message))
            << Length << " bytes on " << TEngine::TFramingTraits::Path().Name;
    }
}

TEST(Blake2EnginePaths, EnginesOnTheirPathsMatchThePortableDigestInAnyPieces)
{
    ExpectEngineMatches<THash_blake2b>(PortableBlake2<THash_blake2b>);
    ExpectEngineMatches<THash_blake2b256>(PortableBlake2<THash_blake2b256>);
    ExpectEngineMatches<THash_blake2b384>(PortableBlake2<THash_blake2b384>);
    ExpectEngineMatches<THash_blake2s256>(PortableBlake2<THash_blake2s256>);
}

TEST(Sha3Paths, EndWithThePortableOneAndTheEnginesRunTheFirst)
{
    ExpectPathList<TKeccakPaths>();
}

// Runs of blocks of each rate from random lanes and unaligned input, and long chains of
// a block of zeros, which is the permutation alone, so a fault in any lane spreads.
TEST(Sha3Paths, EveryPathMatchesThePortableOne)
{
    const auto Paths = TKeccakPaths::Paths();
    std::mt19937_64 Random(kSeed + 1);
    const TBytes Zeros(200);
    for (std::size_t Index = 0; Index + 1 < Paths.size(); ++Index) {
        SCOPED_TRACE(Paths[Index].Name);
        for (int Case = 0; Case < 400; ++Case) {
            std::array<std::uint64_t, 25> Lanes, Expected;
            for (std::uint64_t& L : Lanes)
                L = Random();
            if (Case == 0)
                Lanes.fill(0);
            Expected = Lanes;
            const std::size_t RateWords = std::array<std::size_t, 4>{18, 17, 13, 9}[Random() % 4];
            const std::size_t Count = 1 + Random() % 8;
            const std::size_t Offset = Random() % 8;
            const TBytes Input = RandomBytes(Random, Offset + Count * 8 * RateWords);
            Paths[Index].Absorb(Lanes, Input.data() + Offset, Count, RateWords);
            Paths.back().Absorb(Expected, Input.data() + Offset, Count, RateWords);
            ASSERT_EQ(Lanes, Expected) << "case " << Case << ", " << Count << " blocks of " << RateWords << " words";
        }
        std::array<std::uint64_t, 25> Lanes{}, Expected{};
        for (int Chain = 0; Chain < 1000; ++Chain) {
            Paths[Index].Absorb(Lanes, Zeros.data(), 1, 25);
            Paths.back().Absorb(Expected, Zeros.data(), 1, 25);
            ASSERT_EQ(Lanes, Expected) << "permutation " << Chain;
        }
    }
}

TEST(Sha3EnginePaths, EnginesOnTheirPathMatchThePortableDigestInAnyPieces)
{
    ExpectEngineMatches<THash_sha3_224>(PortableSha3<THash_sha3_224>);
    ExpectEngineMatches<THash_sha3_256>(PortableSha3<THash_sha3_256>);
    ExpectEngineMatches<THash_sha3_384>(PortableSha3<THash_sha3_384>);
    ExpectEngineMatches<THash_sha3_512>(PortableSha3<THash_sha3_512>);
}

} // namespace
} // namespace orvanta
