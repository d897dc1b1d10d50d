// The lane sets against the single-stream engines, for every lane algorithm, on the
// lane path this run chose (ORVANTA_CPU picks AVX-512, AVX2 or the portable lanes; the
// tests run under each) and on the portable lanes: every length 0-300 in every lane,
// messages fed in pieces across 256 KiB, lanes refilled as soon as they are done, and
// messages handed between a lane and a single-stream engine at a block edge. Then the
// batches of orvanta-sum's threads with files read as streams beside whole small files,
// on the lane path this run chose.

#include "engine/DigestText.h"
#include "engine/HashEngine.h"
#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"
#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "engine/EngineClass.h"
#include "engine/lanes/LaneHash.h"
#include "multifile/LaneBatch.h"
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvanta {
namespace {

constexpr std::size_t kReadPiece = 256 * 1024;

// A message and how it arrives: piece sizes in order, summing to its length (one empty
// piece for an empty message).
struct TMessage {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::size_t> Pieces;
};

// Bytes that differ from message to message, so a kernel that mixes lanes up shows.
std::vector<std::uint8_t> Bytes(std::size_t Length, std::uint32_t Seed)
{
    std::vector<std::uint8_t> Out(Length);
    std::uint32_t X = Seed * 2654435761u + 12345u;
    for (std::uint8_t& B : Out) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = static_cast<std::uint8_t>(X >> 11);
    }
    return Out;
}

TMessage Whole(std::size_t Length, std::uint32_t Seed) { return {Bytes(Length, Seed), {Length}}; }

// The message cut into pieces of at most Piece bytes, as a reader of that piece size
// gives it.
TMessage InPieces(std::size_t Length, std::uint32_t Seed, std::size_t Piece)
{
    TMessage M{Bytes(Length, Seed), {}};
    for (std::size_t Done = 0; Done < Length; Done += Piece)
        M.Pieces.push_back(std::min(Piece, Length - Done));
    if (M.Pieces.empty())
        M.Pieces.push_back(0);
    return M;
}

template <class TEngine>
std::string SingleStream(const std::vector<std::uint8_t>& Message)
{
    TEngine Engine;
    Engine.Init();
    Engine.Update(Message.data(), static_cast<std::uint32_t>(Message.size()));
    return FinishToHex(Engine);
}

// Runs the messages through the lane set the way a caller with a queue of files does:
// a Free lane takes the next message at once, a Hungry lane its next piece (copied into
// the lane's own piece buffer when the set has them), a Done lane gives its digest and
// takes the next message in the same pass. The digests, in the messages' order.
template <class TEngine>
std::vector<std::string> ThroughLanes(TLaneHash<TEngine>& Set, const std::vector<TMessage>& Messages)
{
    struct TCursor {
        std::size_t Message = 0;
        std::size_t Piece = 0;
        std::size_t Offset = 0;
    };
    std::vector<TCursor> Cursors(Set.Lanes());
    std::vector<std::string> Digests(Messages.size());
    std::size_t Next = 0;
    std::size_t Open = 0;
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (;;) {
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            TCursor& C = Cursors[Lane];
            if (Set.Status(Lane) == TLaneStatus::Done) {
                Set.Final(Lane, Digest);
                Digests[C.Message] = BytesToHex(Digest, sizeof Digest);
                --Open;
            }
            if (Set.Status(Lane) == TLaneStatus::Free && Next < Messages.size()) {
                Set.Start(Lane);
                C = {Next++, 0, 0};
                ++Open;
            }
            if (Set.Status(Lane) == TLaneStatus::Hungry) {
                const TMessage& M = Messages[C.Message];
                const std::size_t Size = M.Pieces[C.Piece];
                const bool Last = C.Piece + 1 == M.Pieces.size();
                if (!Set.Piece(Lane).empty()) {
                    std::copy_n(M.Bytes.data() + C.Offset, Size, Set.Piece(Lane).data());
                    Set.FeedPiece(Lane, Size, Last);
                } else {
                    Set.Feed(Lane, M.Bytes.data() + C.Offset, Size, Last);
                }
                C.Offset += Size;
                ++C.Piece;
            }
        }
        if (Open == 0 && Next == Messages.size())
            return Digests;
        Set.Run();
    }
}

template <class TEngine>
void ExpectSameAsSingleStream(const std::vector<TMessage>& Messages, const std::vector<std::string>& Digests)
{
    ASSERT_EQ(Digests.size(), Messages.size());
    for (std::size_t I = 0; I < Messages.size(); ++I)
        ASSERT_EQ(Digests[I], SingleStream<TEngine>(Messages[I].Bytes))
            << "message " << I << " of " << Messages[I].Bytes.size() << " bytes in " << Messages[I].Pieces.size()
            << " pieces";
}

template <class TEngine>
class LaneHashTest : public ::testing::Test {
protected:
    using TWord = typename TEngine::TWord;
    using TTraits = typename TEngine::TFramingTraits;

    // The path this run chose, and the portable lanes where that is another path.
    static std::vector<TLanePath<TWord>> Paths()
    {
        const TLanePath<TWord>& Chosen = LanePathFor<TTraits>();
        std::vector<TLanePath<TWord>> Out{Chosen};
        if (Chosen.Blocks != PortableLanePath<TTraits>().Blocks)
            Out.push_back(PortableLanePath<TTraits>());
        return Out;
    }
};

using TLaneEngines = ::testing::Types<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512,
    THash_ripemd128, THash_ripemd160>;
TYPED_TEST_SUITE(LaneHashTest, TLaneEngines);

// Round R puts length (R + 37 * Lane) mod 301 in each lane, so over 301 rounds every
// lane takes every length from 0 to 300, the padding edges of both block sizes among
// them, next to other lanes of other lengths.
TYPED_TEST(LaneHashTest, EveryLengthUpTo300InEveryLane)
{
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(0, Path);
        for (std::size_t Round = 0; Round < 301; ++Round) {
            std::vector<TMessage> Messages;
            for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
                const std::size_t Length = (Round + 37 * Lane) % 301;
                Messages.push_back(Whole(Length, static_cast<std::uint32_t>(Round * 64 + Lane)));
            }
            ExpectSameAsSingleStream<TypeParam>(Messages, ThroughLanes(Set, Messages));
        }
    }
}

// Pieces of every size around a block, so partial blocks wait in a lane's tail and are
// topped up by the next piece, ending on and around the padding edges.
TYPED_TEST(LaneHashTest, PiecesOfAnySizeAroundThePaddingEdges)
{
    const std::size_t B = TypeParam::kBlockSize;
    const std::size_t Edges[] = {B - 9, B - 8, B - 1, B, 2 * B - 9, 2 * B - 8};
    const std::size_t PieceSizes[] = {1, 3, B - 1, B, B + 1, 2 * B + 5};
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(0, Path);
        std::vector<TMessage> Messages;
        std::uint32_t Seed = 1;
        for (const std::size_t Edge : Edges)
            for (const std::size_t Piece : PieceSizes)
                for (const std::size_t Length : {Edge, Edge + 3 * B})
                    Messages.push_back(InPieces(Length, Seed++, Piece));
        ExpectSameAsSingleStream<TypeParam>(Messages, ThroughLanes(Set, Messages));
    }
}

// Messages read in 256 KiB pieces into the lanes' own buffers, ending just before, on
// and after piece edges, beside small messages that come and go.
TYPED_TEST(LaneHashTest, MessagesAcrossReadPieces)
{
    const std::size_t B = TypeParam::kBlockSize;
    const std::size_t Lengths[] = {kReadPiece - 1, kReadPiece, kReadPiece + 1, kReadPiece + B - 8,
        2 * kReadPiece + 3 * B, 0, 5, B, 1000};
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(kReadPiece, Path);
        std::vector<TMessage> Messages;
        std::uint32_t Seed = 7;
        for (const std::size_t Length : Lengths)
            Messages.push_back(InPieces(Length, Seed++, kReadPiece));
        ExpectSameAsSingleStream<TypeParam>(Messages, ThroughLanes(Set, Messages));
    }
}

// A long queue of messages of random lengths in random pieces: lanes finish at
// different times and each is refilled at once, so every step runs a different mix.
TYPED_TEST(LaneHashTest, LanesRefilledAtEveryStep)
{
    std::mt19937 Random(19);
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(0, Path);
        std::vector<TMessage> Messages;
        for (std::uint32_t I = 0; I < 200; ++I) {
            const std::size_t Length = Random() % 3000;
            TMessage M{Bytes(Length, 1000 + I), {}};
            for (std::size_t Done = 0; Done < Length;) {
                const std::size_t Piece = std::min<std::size_t>(Length - Done, 1 + Random() % 700);
                M.Pieces.push_back(Piece);
                Done += Piece;
            }
            if (M.Pieces.empty())
                M.Pieces.push_back(0);
            Messages.push_back(std::move(M));
        }
        ExpectSameAsSingleStream<TypeParam>(Messages, ThroughLanes(Set, Messages));
    }
}

// A message begun in a single-stream engine ends in a lane, and one begun in a lane
// ends in an engine, at block edges of either side, in every lane while the other lanes
// carry messages of their own.
TYPED_TEST(LaneHashTest, HandOverBetweenLaneAndEngineAtABlockEdge)
{
    const std::size_t B = TypeParam::kBlockSize;
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(0, Path);
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            const std::vector<std::uint8_t> Message = Bytes(5 * B + 17, static_cast<std::uint32_t>(Lane));
            const std::string Expected = SingleStream<TypeParam>(Message);
            const std::vector<std::uint8_t> Other = Bytes(9 * B + 3, 99);
            for (std::size_t Neighbour = 0; Neighbour < Set.Lanes(); ++Neighbour)
                if (Neighbour != Lane) {
                    Set.Start(Neighbour);
                    Set.Feed(Neighbour, Other.data(), Other.size(), true);
                }
            std::uint8_t Digest[TLaneHash<TypeParam>::kDigestBytes];

            // Engine first: two blocks, then the rest in the lane.
            typename TypeParam::TState Chain;
            TypeParam Engine;
            Engine.Init();
            Engine.Update(Message.data(), static_cast<std::uint32_t>(2 * B));
            const std::uint64_t Digested = Engine.Suspend(Chain);
            EXPECT_EQ(Digested, 2 * B);
            EXPECT_FALSE(Engine.IsInitialized());
            Set.Resume(Lane, Chain, Digested);
            Set.Feed(Lane, Message.data() + Digested, Message.size() - Digested, true);
            while (Set.Status(Lane) != TLaneStatus::Done)
                Set.Run();
            Set.Final(Lane, Digest);
            EXPECT_EQ(BytesToHex(Digest, sizeof Digest), Expected) << "engine, then lane " << Lane;

            // Lane first: three blocks, fed as one block and a bit, then the rest of two.
            Set.Start(Lane);
            Set.Feed(Lane, Message.data(), B + 5, false);
            while (Set.Status(Lane) != TLaneStatus::Hungry)
                Set.Run();
            EXPECT_THROW(Set.Suspend(Lane, Chain), EHashEngine) << "five bytes of a block are held";
            Set.Feed(Lane, Message.data() + B + 5, 2 * B - 5, false);
            while (Set.Status(Lane) != TLaneStatus::Hungry)
                Set.Run();
            const std::uint64_t Moved = Set.Suspend(Lane, Chain);
            EXPECT_EQ(Moved, 3 * B);
            EXPECT_EQ(Set.Status(Lane), TLaneStatus::Free);
            Engine.Resume(Chain, Moved);
            Engine.Update(Message.data() + Moved, static_cast<std::uint32_t>(Message.size() - Moved));
            EXPECT_EQ(FinishToHex(Engine), Expected) << "lane " << Lane << ", then engine";

            for (std::size_t Neighbour = 0; Neighbour < Set.Lanes(); ++Neighbour)
                if (Neighbour != Lane) {
                    while (Set.Status(Neighbour) != TLaneStatus::Done)
                        Set.Run();
                    Set.Final(Neighbour, Digest);
                    EXPECT_EQ(BytesToHex(Digest, sizeof Digest), SingleStream<TypeParam>(Other)) << "lane " << Neighbour;
                }
        }
    }
}

// An engine hands over only at a block edge, and takes only whole blocks.
TYPED_TEST(LaneHashTest, EngineHandsOverOnlyAtABlockEdge)
{
    typename TypeParam::TState Chain{};
    TypeParam Engine;
    EXPECT_THROW(Engine.Suspend(Chain), EHashEngine) << "not started";
    Engine.Init();
    Engine.Update("abc", 3);
    EXPECT_THROW(Engine.Suspend(Chain), EHashEngine) << "three bytes held";
    EXPECT_THROW(Engine.Resume(Chain, 3), EHashEngine);
}

// A lane given up half way (its file could not be read) leaves the other lanes'
// messages intact and takes a new message from the start.
TYPED_TEST(LaneHashTest, AbandonedLaneLeavesTheOthersIntact)
{
    for (const auto& Path : this->Paths()) {
        SCOPED_TRACE(Path.Name);
        TLaneHash<TypeParam> Set(0, Path);
        const std::vector<std::uint8_t> Long = Bytes(20 * TypeParam::kBlockSize + 1, 5);
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            Set.Start(Lane);
            Set.Feed(Lane, Long.data(), Lane == 0 ? 3 * TypeParam::kBlockSize : Long.size(), Lane != 0);
        }
        while (Set.Status(0) != TLaneStatus::Hungry)
            Set.Run();
        Set.Abandon(0);
        EXPECT_EQ(Set.FreeLane(), std::optional<std::size_t>(0));
        const std::vector<TMessage> Messages{Whole(70, 6)};
        std::uint8_t Digest[TLaneHash<TypeParam>::kDigestBytes];
        Set.Start(0);
        Set.Feed(0, Messages[0].Bytes.data(), Messages[0].Bytes.size(), true);
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            while (Set.Status(Lane) != TLaneStatus::Done)
                Set.Run();
            Set.Final(Lane, Digest);
            EXPECT_EQ(BytesToHex(Digest, sizeof Digest), SingleStream<TypeParam>(Lane == 0 ? Messages[0].Bytes : Long))
                << "lane " << Lane;
        }
    }
}

// Calls out of turn are refused, not obeyed: a lane is fed only when it waits for
// input, finished only when done, started only when free.
TYPED_TEST(LaneHashTest, CallsOutOfTurnAreRefused)
{
    TLaneHash<TypeParam> Set;
    std::uint8_t Digest[TLaneHash<TypeParam>::kDigestBytes];
    EXPECT_THROW(Set.Feed(0, "a", 1, true), EHashEngine);
    EXPECT_THROW(Set.Final(0, Digest), EHashEngine);
    EXPECT_THROW(Set.FeedPiece(0, 1, true), EHashEngine) << "no piece buffers";
    Set.Start(0);
    EXPECT_THROW(Set.Start(0), EHashEngine);
    EXPECT_THROW(Set.Final(0, Digest), EHashEngine);
    EXPECT_THROW(Set.Start(Set.Lanes()), EHashEngine);
    const typename TypeParam::TState Chain{};
    EXPECT_THROW(Set.Resume(1, Chain, 1), EHashEngine) << "not whole blocks";
}


// A file as a lane batch reads it: reads of the sizes in Reads, in turn (the last one
// repeated), up to the end of Bytes, then kEnd. After AgainAfter reads it says kAgain
// once and gives Second from its start instead; after FailAfter reads it says kFailed.
struct TTestStream final : multifile::TLaneStream {
    static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint8_t> Second;
    std::vector<std::size_t> Reads{std::numeric_limits<std::size_t>::max()};
    std::size_t AgainAfter = kNever;
    std::size_t FailAfter = kNever;

    std::size_t Offset = 0;
    std::size_t Calls = 0;
    bool Over = false;
    bool ReadAfterOver = false;

    std::ptrdiff_t Read(std::span<std::uint8_t> Buffer) noexcept override
    {
        if (Over)
            ReadAfterOver = true;
        const std::size_t Call = Calls++;
        if (Call == FailAfter) {
            Over = true;
            return kFailed;
        }
        if (Call == AgainAfter) {
            Bytes = Second;
            Offset = 0;
            return kAgain;
        }
        const std::size_t Size = std::min({Reads[std::min(Call, Reads.size() - 1)], Buffer.size(), Bytes.size() - Offset});
        if (Size == 0) {
            Over = true;
            return kEnd;
        }
        std::copy_n(Bytes.data() + Offset, Size, Buffer.data());
        Offset += Size;
        return static_cast<std::ptrdiff_t>(Size);
    }
    // What its digest must be: that of the version read to the end, none if it failed.
    template <class TEngine>
    std::string Expected() const
    {
        return FailAfter != kNever ? std::string() : SingleStream<TEngine>(AgainAfter != kNever ? Second : Bytes);
    }
};

// A stream as a table gives it: its length, and how it is read.
struct TStreamCase {
    std::size_t Length;
    std::vector<std::size_t> Reads;
    std::size_t AgainAfter = TTestStream::kNever;
    std::size_t FailAfter = TTestStream::kNever;
};

template <class TEngine>
class LaneBatchTest : public ::testing::Test {
protected:
    // A small piece, so that streams cross many piece edges in a few blocks.
    static constexpr std::size_t kPiece = 4096;
    static std::size_t Lanes() { return LanePathFor<typename TEngine::TFramingTraits>().Lanes; }
    const THashEngineClass* const Class = &ClassOf<TEngine>();
    std::span<const THashEngineClass* const> Classes() const { return {&Class, 1}; }

    // Small files of SmallSizes kept first, so that the streams start from lane
    // SmallSizes.size() on, then the streams; every digest against the engine's.
    void ExpectRight(const std::vector<std::size_t>& SmallSizes, const std::vector<TStreamCase>& Cases,
        std::uint32_t Seed)
    {
        multifile::TStreamBudget Budget(kPiece);
        multifile::TLaneBatch Batch(kPiece, THexCase::Upper, &Budget, true);
        std::vector<std::vector<std::uint8_t>> Small;
        std::vector<TTestStream> Streams(Cases.size());
        std::vector<std::vector<std::string>> Hex(SmallSizes.size() + Cases.size());
        for (std::size_t I = 0; I < SmallSizes.size(); ++I) {
            Small.push_back(Bytes(SmallSizes[I], Seed + static_cast<std::uint32_t>(I)));
            const multifile::TLaneSlot Slot = Batch.Reserve();
            std::copy(Small[I].begin(), Small[I].end(), Slot.Space.begin());
            Batch.Keep(Slot, Small[I].size(), Classes(), Hex[I]);
        }
        for (std::size_t I = 0; I < Cases.size(); ++I) {
            TTestStream& S = Streams[I];
            S.Bytes = Bytes(Cases[I].Length, Seed + 100 + static_cast<std::uint32_t>(I));
            S.Second = Bytes(Cases[I].Length + 70, Seed + 200 + static_cast<std::uint32_t>(I));
            S.Reads = Cases[I].Reads;
            S.AgainAfter = Cases[I].AgainAfter;
            S.FailAfter = Cases[I].FailAfter;
            ASSERT_TRUE(Batch.ReserveStream(Classes(), Cases.size()));
            Batch.KeepStream(S, Classes(), Hex[Small.size() + I]);
        }
        Batch.Run();
        EXPECT_TRUE(Batch.Empty());
        for (std::size_t I = 0; I < Small.size(); ++I)
            EXPECT_EQ(Hex[I], std::vector<std::string>{SingleStream<TEngine>(Small[I])}) << "small file " << I;
        for (std::size_t I = 0; I < Cases.size(); ++I) {
            const std::string Expected = Streams[I].template Expected<TEngine>();
            EXPECT_EQ(Hex[Small.size() + I], std::vector<std::string>{Expected})
                << "stream " << I << " of " << Cases[I].Length << " bytes, from lane " << Small.size();
            EXPECT_FALSE(Streams[I].ReadAfterOver) << "stream " << I;
        }
    }
};

TYPED_TEST_SUITE(LaneBatchTest, TLaneEngines);

// Streams that end just before, on and after piece edges and padding edges, read in
// whole pieces and in short reads that leave a partial block at a piece's edge, starting
// from every lane position beside small files; the short ones finish first, and the
// long ones are then left alone and handed back to the engine at a piece's edge (or go
// on in the lanes where a partial block is held).
TYPED_TEST(LaneBatchTest, StreamsAcrossPieceEdgesFromEveryLane)
{
    constexpr std::size_t P = TestFixture::kPiece;
    const std::size_t B = TypeParam::kBlockSize;
    const std::vector<TStreamCase> Cases{{P, {P}}, {P + 1, {P}}, {2 * P - 1, {P}}, {3 * P + B - 8, {P}},
        {5 * P + 17, {P, 100, P, 7}}, {P + B, {B + 3}}, {0, {P}}, {17 * P + 5, {P}}, {11 * P, {P, P - 1}}};
    for (std::size_t Lane = 0; Lane < this->Lanes() && Lane < multifile::TLaneBatch::kMessages; ++Lane) {
        std::vector<std::size_t> Small;
        for (std::size_t I = 0; I < Lane; ++I)
            Small.push_back((I * 977 + 300) % P);
        this->ExpectRight(Small, Cases, static_cast<std::uint32_t>(Lane * 1000));
    }
}

// A stream read again from its start (a stop gave the lease back) ends with the digest
// of what it gave the second time; one that fails gives none; neither disturbs the
// others, whether it happens in a lane or after the hand-back to the engine.
TYPED_TEST(LaneBatchTest, StreamsReadAgainOrFailedLeaveTheOthersRight)
{
    constexpr std::size_t P = TestFixture::kPiece;
    const std::vector<TStreamCase> Cases{{3 * P, {P}, 0}, {4 * P + 9, {P}, 2}, {2 * P, {P}, TTestStream::kNever, 0},
        {6 * P, {P}, TTestStream::kNever, 3}, {5 * P, {P}}, {40 * P + 1, {P}, 32}, {30 * P, {P}, TTestStream::kNever, 28},
        {2 * P + 1, {P}}};
    this->ExpectRight({100, 2000, P - 1}, Cases, 5);
    this->ExpectRight({}, Cases, 6);
    // Alone, and so in the engine, when it fails.
    this->ExpectRight({}, {{2 * P, {P}}, {20 * P, {P}, TTestStream::kNever, 12}}, 7);
}

// A run that may carry streams over leaves those its lanes would run too few of
// suspended at a piece's edge (the one left alone at least); they go on in lanes of the
// next run beside what was kept meanwhile, and may be carried again, read again from
// their start, or fail there. A run that may not carry finishes everything.
TYPED_TEST(LaneBatchTest, StreamsCarriedOverFromRunToRun)
{
    constexpr std::size_t P = TestFixture::kPiece;
    multifile::TStreamBudget Budget(P);
    multifile::TLaneBatch Batch(P, THexCase::Upper, &Budget, true);
    // Per run: the streams that join it (length, and after how many of its reads it is
    // read again or fails).
    const std::vector<std::vector<TStreamCase>> Runs{
        {{P, {P}}, {3 * P, {P}}, {40 * P + 5, {P}}},
        {{2 * P, {P}}, {60 * P, {P}, 50}},
        {{P + 1, {P}}, {30 * P, {P}, TTestStream::kNever, 20}},
        {{4 * P, {P}}, {20 * P + 64, {P}}},
        {}};
    std::vector<std::unique_ptr<TTestStream>> Streams;
    std::vector<std::unique_ptr<std::vector<std::string>>> Hex;
    std::vector<std::vector<std::uint8_t>> Small;
    std::vector<std::unique_ptr<std::vector<std::string>>> SmallHex;
    std::size_t Carried = 0;
    for (std::size_t Round = 0; Round < Runs.size(); ++Round) {
        SCOPED_TRACE(Round);
        for (std::size_t I = 0; I < 3; ++I) {
            Small.push_back(Bytes(500 + 700 * I, static_cast<std::uint32_t>(Round * 10 + I)));
            SmallHex.push_back(std::make_unique<std::vector<std::string>>());
            const multifile::TLaneSlot Slot = Batch.Reserve();
            std::copy(Small.back().begin(), Small.back().end(), Slot.Space.begin());
            Batch.Keep(Slot, Small.back().size(), this->Classes(), *SmallHex.back());
        }
        for (const TStreamCase& Case : Runs[Round]) {
            auto S = std::make_unique<TTestStream>();
            S->Bytes = Bytes(Case.Length, static_cast<std::uint32_t>(300 + Streams.size()));
            S->Second = Bytes(Case.Length + 3, static_cast<std::uint32_t>(400 + Streams.size()));
            S->AgainAfter = Case.AgainAfter;
            S->FailAfter = Case.FailAfter;
            Hex.push_back(std::make_unique<std::vector<std::string>>());
            ASSERT_TRUE(Batch.ReserveStream(this->Classes(), 16));
            Batch.KeepStream(*S, this->Classes(), *Hex.back());
            Streams.push_back(std::move(S));
        }
        const bool Last = Round + 1 == Runs.size();
        Batch.Run(!Last);
        Carried = 0;
        for (std::size_t I = 0; I < Streams.size(); ++I) {
            if (Batch.Carried(*Streams[I])) {
                ++Carried;
                EXPECT_FALSE(Streams[I]->Over) << "stream " << I;
                continue;
            }
            EXPECT_EQ(*Hex[I], std::vector<std::string>{Streams[I]->template Expected<TypeParam>()}) << "stream " << I;
            EXPECT_FALSE(Streams[I]->ReadAfterOver) << "stream " << I;
        }
        for (std::size_t I = 0; I < Small.size(); ++I)
            EXPECT_EQ(*SmallHex[I], std::vector<std::string>{SingleStream<TypeParam>(Small[I])}) << "small file " << I;
        if (Last) {
            EXPECT_EQ(Carried, 0u);
        } else {
            EXPECT_GE(Carried, 1u) << "the longest stream, left alone at least";
        }
        EXPECT_EQ(Batch.Empty(), Last);
    }
}

// Streams go only where they can pay, one algorithm each, and the budget bounds them:
// taken by a reservation, given back by DropStream and by the batch's run.
TYPED_TEST(LaneBatchTest, StreamsAreReservedWithinTheBudget)
{
    constexpr std::size_t P = TestFixture::kPiece;
    const THashEngineClass* const Two[] = {this->Class, &ClassOf<THash_md5>()};
    multifile::TStreamBudget Budget(multifile::TStreamBudget::kBytes / 2);
    {
        multifile::TLaneBatch Batch(P, THexCase::Upper, &Budget, true);
        EXPECT_FALSE(Batch.ReserveStream(Two, 16)) << "two algorithms";
        ASSERT_TRUE(Batch.ReserveStream(this->Classes(), 16));
        EXPECT_THROW(Batch.ReserveStream(this->Classes(), 16), std::logic_error);
        Batch.DropStream();
        std::vector<TTestStream> Streams(3);
        std::vector<std::vector<std::string>> Hex(3);
        for (std::size_t I = 0; I < 2; ++I) {
            Streams[I].Bytes = Bytes(2 * P, static_cast<std::uint32_t>(I));
            ASSERT_TRUE(Batch.ReserveStream(this->Classes(), 16)) << I;
            Batch.KeepStream(Streams[I], this->Classes(), Hex[I]);
        }
        EXPECT_FALSE(Batch.ReserveStream(this->Classes(), 16)) << "the budget holds two";
        EXPECT_THROW(Batch.KeepStream(Streams[2], this->Classes(), Hex[2]), std::logic_error);
        multifile::TLaneBatch Other(P, THexCase::Upper, &Budget, true);
        EXPECT_FALSE(Other.ReserveStream(this->Classes(), 16)) << "one budget for the whole run";
        Batch.Run();
        EXPECT_EQ(Hex[1], std::vector<std::string>{SingleStream<TypeParam>(Streams[1].Bytes)});
        ASSERT_TRUE(Other.ReserveStream(this->Classes(), 16)) << "given back by the run";
        Other.DropStream();
        for (std::size_t I = 0; I < 2; ++I) {
            ASSERT_TRUE(Batch.ReserveStream(this->Classes(), 16));
            Batch.KeepStream(Streams[I], this->Classes(), Hex[I]);
        }
    }
    multifile::TLaneBatch After(P, THexCase::Upper, &Budget, true);
    EXPECT_TRUE(After.ReserveStream(this->Classes(), 16)) << "given back by a batch that never ran";
    After.DropStream();

    // Without EveryLane: only where long messages outrun the engine from this many lanes.
    multifile::TLaneBatch Chosen(P, THexCase::Upper, &Budget);
    const bool Portable =
        LanePathFor<typename TypeParam::TFramingTraits>().Blocks == PortableLanePath<typename TypeParam::TFramingTraits>().Blocks;
    if (Portable) {
        EXPECT_FALSE(Chosen.ReserveStream(this->Classes(), 16)) << "the portable lanes gain nothing";
    }
    EXPECT_FALSE(Chosen.ReserveStream(this->Classes(), 1)) << "a lane alone";
    multifile::TLaneBatch NoBudget(P, THexCase::Upper, nullptr, true);
    EXPECT_FALSE(NoBudget.ReserveStream(this->Classes(), 16));
}

} // namespace
} // namespace orvanta
