// Every code path an engine can run on this processor, held against its portable path in
// the same process, so a hardware path is proven on machines where no other library is
// at hand to compare with (arm64 under emulation, any build without the peers):
//   - the block functions, from random chaining values over random runs of blocks split
//     at random between the run function and the one-block function;
//   - the engine on the path it chose, over random messages of 0 to 4 KiB fed in random
//     pieces, against the digest the portable path gives for the padded message.
// With ORVANTA_CPU=portable only the portable path is left, and the engine half still
// holds the framing to the padding written out here.

#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Fixed, so a failure comes back on the next run; each test draws its own stream.
constexpr std::uint64_t kSeed = 0x0A4C'6E3B'20D1'9F57;
constexpr std::size_t kMaxMessage = 4096;
constexpr int kRandomMessages = 300;

using TBytes = std::vector<std::uint8_t>;

TBytes RandomBytes(std::mt19937_64& Random, std::size_t Size)
{
    TBytes Bytes(Size);
    std::uniform_int_distribution<int> Byte(0, 255);
    for (std::uint8_t& B : Bytes)
        B = static_cast<std::uint8_t>(Byte(Random));
    return Bytes;
}

// The message, the pad byte, zeros, and the bit length big-endian in the last
// kLengthBytes of the last block: the framing of all three SHA block sizes.
template <class Traits>
TBytes Padded(const TBytes& Message)
{
    constexpr std::size_t kLengthBytes = Traits::TCounter::kLengthBytes;
    TBytes Bytes(Message);
    Bytes.push_back(Traits::kPadByte);
    while (Bytes.size() % Traits::kBlockSize != Traits::kBlockSize - kLengthBytes)
        Bytes.push_back(0);
    const std::uint64_t Bits = std::uint64_t{Message.size()} * 8;
    for (std::size_t Byte = kLengthBytes; Byte-- > 0;)
        Bytes.push_back(Byte < 8 ? static_cast<std::uint8_t>(Bits >> (8 * Byte)) : 0);
    return Bytes;
}

// The state words big-endian, cut to the digest's length.
template <class TWord, std::size_t N>
std::string DigestHex(const std::array<TWord, N>& State, std::size_t DigestBytes)
{
    std::vector<std::uint8_t> Bytes;
    for (TWord Word : State)
        for (std::size_t Byte = sizeof(TWord); Byte-- > 0;)
            Bytes.push_back(static_cast<std::uint8_t>(Word >> (8 * Byte)));
    Bytes.resize(DigestBytes);
    return BytesToHex(Bytes.data(), Bytes.size());
}

// A Block with marked bytes on each side: a run function may write Block and nothing
// beside it, and must leave it zeroed.
template <std::size_t BlockSize>
struct TGuardedBlock {
    static constexpr std::uint8_t kMark = 0xA5;
    static constexpr std::size_t kGuard = 32;
    alignas(64) std::array<std::uint8_t, kGuard + BlockSize + kGuard> Bytes;
    TGuardedBlock() { Bytes.fill(kMark); }
    std::uint8_t* Block() { return Bytes.data() + kGuard; }
    bool GuardsIntact() const
    {
        return std::all_of(Bytes.begin(), Bytes.begin() + kGuard, [](std::uint8_t B) { return B == kMark; })
            && std::all_of(Bytes.end() - kGuard, Bytes.end(), [](std::uint8_t B) { return B == kMark; });
    }
};

template <class TEngine>
class CodePathTest : public ::testing::Test {
protected:
    using Traits = typename TEngine::TFramingTraits;
    using TWord = typename Traits::TWord;
    using TState = typename TEngine::TState;
    static constexpr std::size_t kBlockSize = Traits::kBlockSize;

    static const TBlockPath<TWord>& Portable() { return Traits::Paths().back(); }

    // Whole blocks through the portable path, one run.
    static TState PortableState(TState State, const TBytes& Blocks)
    {
        TGuardedBlock<kBlockSize> Scratch;
        Portable().Blocks(State.data(), Scratch.Block(), Blocks.data(), Blocks.size() / kBlockSize);
        return State;
    }

    static std::string PortableDigest(const TBytes& Message)
    {
        return DigestHex(PortableState(TEngine::kInitialState, Padded<Traits>(Message)),
            static_cast<std::size_t>(TEngine::kIdentity.HashSize / 8));
    }
};

using TShaEngines = ::testing::Types<THash_sha1, THash_sha256, THash_sha384, THash_sha512>;
TYPED_TEST_SUITE(CodePathTest, TShaEngines);

TYPED_TEST(CodePathTest, PathsEndWithThePortableOneAndTheEngineRunsTheFirst)
{
    using TTraits = typename TestFixture::Traits;
    const auto Paths = TTraits::Paths();
    ASSERT_FALSE(Paths.empty());
    EXPECT_STREQ(Paths.back().Name, "portable");
    EXPECT_EQ(TTraits::Path().Blocks, Paths.front().Blocks);
    EXPECT_STREQ(TTraits::Path().Name, Paths.front().Name);
}

// Each hardware path from a random state over 0 to 4 KiB of random blocks, handed over in
// runs of random length, some of them one block at a time through the one-block function.
TYPED_TEST(CodePathTest, EveryPathMatchesThePortableOneBlockByBlock)
{
    using TTraits = typename TestFixture::Traits;
    using TPathWord = typename TestFixture::TWord;
    using TChain = typename TestFixture::TState;
    constexpr std::size_t kBlock = TestFixture::kBlockSize;
    const auto Paths = TTraits::Paths();
    std::mt19937_64 Random(kSeed);
    for (std::size_t Index = 0; Index + 1 < Paths.size(); ++Index) {
        const TBlockPath<TPathWord>& Path = Paths[Index];
        SCOPED_TRACE(Path.Name);
        for (int Message = 0; Message < kRandomMessages; ++Message) {
            TChain Start;
            std::uniform_int_distribution<TPathWord> Word;
            for (TPathWord& W : Start)
                W = Word(Random);
            const std::size_t Count = std::uniform_int_distribution<std::size_t>(0, kMaxMessage / kBlock)(Random);
            const TBytes Blocks = RandomBytes(Random, Count * kBlock);

            TChain State = Start;
            TGuardedBlock<kBlock> Scratch;
            for (std::size_t Done = 0; Done < Count;) {
                const std::size_t Run = std::uniform_int_distribution<std::size_t>(1, Count - Done)(Random);
                if (Random() % 4 == 0) {
                    for (std::size_t B = 0; B < Run; ++B)
                        Path.Block(State.data(), Blocks.data() + (Done + B) * kBlock);
                } else {
                    Path.Blocks(State.data(), Scratch.Block(), Blocks.data() + Done * kBlock, Run);
                    ASSERT_TRUE(std::all_of(Scratch.Block(), Scratch.Block() + kBlock,
                        [](std::uint8_t B) { return B == 0; }))
                        << "Block not wiped after a run of " << Run;
                }
                Done += Run;
            }
            ASSERT_TRUE(Scratch.GuardsIntact());
            ASSERT_EQ(State, TestFixture::PortableState(Start, Blocks)) << Count << " blocks, message " << Message;
        }
    }
}

// The engine on its chosen path, every length up to a few blocks and then random ones up
// to 4 KiB, each fed in pieces cut at random (empty ones among them).
TYPED_TEST(CodePathTest, EngineOnItsPathMatchesThePortableDigestInAnyPieces)
{
    using TEngine = TypeParam;
    std::mt19937_64 Random(kSeed + 1);
    std::vector<std::size_t> Lengths;
    for (std::size_t Length = 0; Length <= 3 * TestFixture::kBlockSize; ++Length)
        Lengths.push_back(Length);
    for (int Message = 0; Message < kRandomMessages; ++Message)
        Lengths.push_back(std::uniform_int_distribution<std::size_t>(0, kMaxMessage)(Random));

    TEngine Engine;
    std::uint8_t Digest[TEngine::kIdentity.HashSize / 8];
    for (std::size_t Length : Lengths) {
        const TBytes Message = RandomBytes(Random, Length);
        Engine.Init();
        for (std::size_t Done = 0; Done < Length;) {
            const std::size_t Piece = std::uniform_int_distribution<std::size_t>(0, Length - Done)(Random);
            Engine.Update(Message.data() + Done, static_cast<std::uint32_t>(Piece));
            Done += Piece;
        }
        Engine.Final(Digest);
        ASSERT_EQ(BytesToHex(Digest, sizeof Digest), TestFixture::PortableDigest(Message))
            << Length << " bytes on " << TEngine::TFramingTraits::Path().Name;
    }
}

} // namespace
} // namespace orvanta
