// BLAKE3: the standard test inputs (byte I is I % 251) at the lengths around chunk edges
// and up to a tree of 100 chunks, and every code path this processor runs (16, 8 or 4
// chunks side by side) held against the portable one, where the lanes, the subtrees
// and the parents meet the edges of chunks, of lane groups and of Update calls.

#include "EngineTestSupport.h"

#include "engine/CodePath.h"
#include "engine/CpuFeatures.h"
#include "engine/Hashblake3.h"
#include "engine/Registry.h"
#include "engine/UnknownAlgorithms.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <string>
#include <vector>

namespace orvanta {
namespace {

std::string TestInput(std::size_t Length)
{
    std::string Bytes(Length, '\0');
    for (std::size_t I = 0; I < Length; ++I)
        Bytes[I] = static_cast<char>(I % 251);
    return Bytes;
}

// Taken from b3sum 1.2.0 on these inputs (the official vector file's lengths).
struct TVector {
    std::size_t Length;
    const char* Digest;
};
constexpr TVector kVectors[] = {
    {0, "AF1349B9F5F9A1A6A0404DEA36DCC9499BCB25C9ADC112B7CC9A93CAE41F3262"},
    {1, "2D3ADEDFF11B61F14C886E35AFA036736DCD87A74D27B5C1510225D0F592E213"},
    {1023, "10108970EEDA3EB932BAAC1428C7A2163B0E924C9A9E25B35BBA72B28F70BD11"},
    {1024, "42214739F095A406F3FC83DEB889744AC00DF831C10DAA55189B5D121C855AF7"},
    {1025, "D00278AE47EB27B34FAECF67B4FE263F82D5412916C1FFD97C8CB7FB814B8444"},
    {2048, "E776B6028C7CD22A4D0BA182A8BF62205D2EF576467E838ED6F2529B85FBA24A"},
    {2049, "5F4D72F40D7A5F82B15CA2B2E44B1DE3C2EF86C426C95C1AF0B6879522563030"},
    {3072, "B98CB0FF3623BE03326B373DE6B9095218513E64F1EE2EDD2525C7AD1E5CFFD2"},
    {3073, "7124B49501012F81CC7F11CA069EC9226CECB8A2C850CFE644E327D22D3E1CD3"},
    {4096, "015094013F57A5277B59D8475C0501042C0B642E531B0A1C8F58D2163229E969"},
    {4097, "9B4052B38F1C5FC8B1F9FF7AC7B27CD242487B3D890D15C96A1C25B8AA0FB995"},
    {5120, "9CADC15FED8B5D854562B26A9536D9707CADEDA9B143978F319AB34230535833"},
    {5121, "628BD2CB2004694ADAAB7BBD778A25DF25C47B9D4155A55F8FBD79F2FE154CFF"},
    {6144, "3E2E5B74E048F3ADD6D21FAAB3F83AA44D3B2278AFB83B80B3C35164EBECA205"},
    {6145, "F1323A8631446CC50536A9F705EE5CB619424D46887F3C376C695B70E0F0507F"},
    {7168, "61DA957EC2499A95D6B8023E2B0E604EC7F6B50E80A9678B89D2628E99ADA77A"},
    {7169, "A003FC7A51754A9B3C7FAE0367AB3D782DCCF28855A03D435F8CFE74605E7817"},
    {8192, "AAE792484C8EFE4F19E2CA7D371D8C467FFB10748D8A5A1AE579948F718A2A63"},
    {8193, "BAB6C09CB8CE8CF459261398D2E7AEF35700BF488116CEB94A36D0F5F1B7BC3B"},
    {16384, "F875D6646DE28985646F34EE13BE9A576FD515F76B5B0A26BB324735041DDDE4"},
    {31744, "62B6960E1A44BCC1EB1A611A8D6235B6B4B78F32E7ABC4FB4C6CDCCE94895C47"},
    {102400, "BC3E3D41A1146B069ABFFAD3C0D44860CF664390AFCE4D9661F7902E7943E085"},
};

std::vector<TDigestCase> Cases()
{
    std::vector<TDigestCase> Result;
    for (const TVector& V : kVectors)
        Result.push_back({std::to_string(V.Length) + " bytes of i % 251", TestInput(V.Length), V.Digest});
    Result.push_back({"abc", "abc", "6437B3AC38465133FFB63B75273A8DB548C558465D79DB03FD359C6CD5BD9D85"});
    return Result;
}

const bool kBlake3 = RegisterEngineFacts({&ClassOf<THash_blake3>(), 39, "BLAKE3", 256, Cases()});

constexpr std::size_t kChunk = blake3::kChunkSize;

// Message through a fresh engine on Path, in pieces of the given sizes, cycled; an empty
// list of pieces is one call.
std::string Digest(const blake3::TPath& Path, const std::string& Message, const std::vector<std::size_t>& Pieces = {})
{
    THash_blake3 E;
    E.Init();
    TEngineProbe::SetBlake3Path(E, Path);
    std::size_t At = 0;
    for (std::size_t I = 0; At < Message.size() && !Pieces.empty(); ++I) {
        const std::size_t Piece = std::min(Pieces[I % Pieces.size()], Message.size() - At);
        E.Update(Message.data() + At, static_cast<std::uint32_t>(Piece));
        At += Piece;
    }
    E.Update(Message.data() + At, static_cast<std::uint32_t>(Message.size() - At));
    std::uint8_t Out[32];
    E.Final(Out);
    return BytesToHex(Out, sizeof Out);
}

const blake3::TPath& Portable()
{
    return TBlake3Traits::Paths().back();
}

// Lengths at every chunk edge up to past two full AVX-512 groups, and around the
// subtree sizes that split a run into lane groups and parents: -1, 0 and +1 byte of
// each, and a byte before and after the last block of the last chunk.
std::vector<std::size_t> EdgeLengths()
{
    std::vector<std::size_t> Lengths = {0, 1, 63, 64, 65};
    for (std::size_t Chunks : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 63, 64, 65, 127, 128, 129, 200})
        for (std::size_t Length : {Chunks * kChunk - 65, Chunks * kChunk - 64, Chunks * kChunk - 1, Chunks * kChunk,
                 Chunks * kChunk + 1})
            Lengths.push_back(Length);
    return Lengths;
}

TEST(Blake3Paths, EndWithThePortableOneAndTheEngineRunsTheFirst)
{
    const auto Paths = TBlake3Traits::Paths();
    ASSERT_FALSE(Paths.empty());
    EXPECT_EQ(Paths.back().Many, &blake3::PortableMany);
    EXPECT_STREQ(Paths.back().Name, "portable");
    EXPECT_EQ(&TBlake3Traits::Path(), &TBlake3Traits::Path());
    EXPECT_EQ(TBlake3Traits::Path().Many, Paths.front().Many);
    EXPECT_EQ(CodePathOf(ClassOf<THash_blake3>()), Paths.front().Name);
    // ORVANTA_CPU reaches each path: portable leaves only the portable one, avx2 no
    // AVX-512, and the processor's best comes first otherwise.
    const TCpuChoice Choice = CpuChoice().value_or(TCpuChoice::Native);
    if (Choice == TCpuChoice::Portable) {
        EXPECT_EQ(Paths.size(), 1u);
    }
    if (Choice == TCpuChoice::Avx2) {
        for (const blake3::TPath& Path : Paths) {
            EXPECT_EQ(std::string(Path.Name).find("AVX-512"), std::string::npos) << Path.Name;
        }
    }
#if defined(ORVANTA_ENGINE_X86)
    if (Choice == TCpuChoice::Native && CpuFeatures().Avx512Vl) {
        EXPECT_STREQ(Paths.front().Name, "AVX-512, 32 chunks");
    } else if (Choice != TCpuChoice::Portable && CpuFeatures().Avx2) {
        EXPECT_STREQ(Paths.front().Name, "AVX2, 8 chunks");
    }
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
    if (Choice != TCpuChoice::Portable) {
        EXPECT_STREQ(Paths.front().Name, "NEON, 4 chunks");
    }
#endif
}

// The Many functions alone, from random keys over random inputs: every count of inputs
// up to past two groups of the widest lanes, whole chunks and single parent blocks, a
// counter about to carry into its high word, and the flags of the first and last block.
TEST(Blake3Paths, ManyMatchesThePortableOneOnEveryCount)
{
    std::mt19937_64 Random(0xB1A4E3);
    constexpr std::size_t kMaxCount = 40;
    std::vector<std::uint8_t> Input(kMaxCount * kChunk + 7);
    for (auto& B : Input)
        B = static_cast<std::uint8_t>(Random());
    for (const blake3::TPath& Path : TBlake3Traits::Paths()) {
        SCOPED_TRACE(Path.Name);
        for (std::size_t Count = 1; Count <= kMaxCount; ++Count) {
            for (const std::size_t Blocks : {std::size_t{1}, std::size_t{3}, blake3::kBlocksPerChunk}) {
                std::array<std::uint32_t, 8> Key;
                for (auto& W : Key)
                    W = static_cast<std::uint32_t>(Random());
                // Inputs not word aligned, and not in order.
                std::vector<const std::uint8_t*> Inputs(Count);
                for (std::size_t I = 0; I < Count; ++I)
                    Inputs[I] = Input.data() + 3 + ((I * 7) % kMaxCount) * kChunk;
                const std::uint64_t Counter = Count % 2 == 0 ? 0xFFFFFFFFu - Count / 2 : Random();
                const bool Increment = Count % 3 != 0;
                std::vector<std::uint8_t> Theirs(Count * 32 + 1, 0xEE), Ours(Count * 32 + 1, 0xEE);
                blake3::PortableMany(Inputs.data(), Count, Blocks, Key.data(), Counter, Increment, blake3::kParent,
                    blake3::kChunkStart, blake3::kChunkEnd | blake3::kRoot, Theirs.data());
                Path.Many(Inputs.data(), Count, Blocks, Key.data(), Counter, Increment, blake3::kParent,
                    blake3::kChunkStart, blake3::kChunkEnd | blake3::kRoot, Ours.data());
                ASSERT_EQ(Ours, Theirs) << Count << " inputs of " << Blocks << " blocks";
            }
        }
    }
}

// The engine on each path, one call and in odd pieces that leave each call's last chunk
// at another place, so runs start at chunk counts that no large subtree divides.
TEST(Blake3Paths, EngineMatchesThePortableOneAtEveryEdgeAndSplit)
{
    const std::string Message = PatternBytes(200 * kChunk + 1, 5);
    const std::vector<std::vector<std::size_t>> Feedings = {
        {}, {1}, {63, 1025}, {kChunk}, {kChunk + 1}, {3 * kChunk - 1}, {8 * kChunk}, {17 * kChunk + 5}, {65536}};
    for (const std::size_t Length : EdgeLengths()) {
        const std::string M = Message.substr(0, Length);
        const std::string Expected = Digest(Portable(), M);
        for (const blake3::TPath& Path : TBlake3Traits::Paths()) {
            for (const auto& Pieces : Feedings) {
                if (Pieces == std::vector<std::size_t>{1} && Length > 20 * kChunk)
                    continue; // byte by byte is the chunk state alone: the short lengths show it
                ASSERT_EQ(Digest(Path, M, Pieces), Expected)
                    << Path.Name << ", " << Length << " bytes in pieces of " << (Pieces.empty() ? 0 : Pieces[0]);
            }
        }
    }
}

TEST(Blake3Paths, EveryPathGivesTheReferenceDigests)
{
    for (const blake3::TPath& Path : TBlake3Traits::Paths())
        for (const TVector& V : kVectors)
            for (const std::vector<std::size_t>& Pieces : {std::vector<std::size_t>{}, {1000, 2049}})
                EXPECT_EQ(Digest(Path, TestInput(V.Length), Pieces), V.Digest) << Path.Name << ", " << V.Length;
}

// Random lengths up to 300 chunks, random pieces: the tree's shape at counts the edge
// lengths do not reach.
TEST(Blake3Paths, EngineMatchesThePortableOneOnRandomMessages)
{
    std::mt19937_64 Random(0x3B1A4E);
    for (int Round = 0; Round < 60; ++Round) {
        const std::size_t Length = Random() % (300 * kChunk);
        const std::string M = PatternBytes(Length, static_cast<std::uint32_t>(Round));
        std::vector<std::size_t> Pieces;
        for (std::size_t N = Random() % 4; N > 0; --N)
            Pieces.push_back(1 + Random() % (40 * kChunk));
        const std::string Expected = Digest(Portable(), M, Pieces);
        for (const blake3::TPath& Path : TBlake3Traits::Paths())
            ASSERT_EQ(Digest(Path, M, Pieces), Expected) << Path.Name << ", " << Length << " bytes";
    }
}

// Subtrees hashed apart and merged, as the piece job of orvanta-sum does with a large
// file's pieces: a message cut into a lead fed as bytes, then subtrees of one size, then
// a tail fed as bytes, on every path, must give the digest of the bytes fed whole. Sizes
// within one side-by-side run and past it (the merge of 256-chunk runs), a lead that
// leaves a whole chunk held back, and a tail of one byte or of a whole subtree's length.
TEST(Blake3Subtrees, MergedSubtreesGiveTheWholeMessagesDigest)
{
    struct TCase {
        std::size_t Chunks;  // per subtree
        std::size_t Lead;    // subtrees' worth of bytes fed as bytes first
        std::size_t Count;   // subtrees pushed
        std::size_t Tail;    // bytes fed after them (at least one: more is known to follow)
    };
    const TCase Cases[] = {
        {1, 0, 5, 1}, {1, 3, 4, kChunk}, {2, 1, 3, 17}, {4, 0, 7, 4 * kChunk}, {16, 2, 3, 1},
        {64, 1, 2, kChunk + 1}, {256, 0, 3, 1}, {256, 1, 2, 256 * kChunk}, {256, 3, 1, 100},
        {512, 1, 2, 5}, {1024, 0, 1, kChunk}, {2048, 1, 1, 1},
    };
    for (const TCase& C : Cases) {
        const std::size_t Size = C.Chunks * kChunk;
        const std::string M = PatternBytes((C.Lead + C.Count) * Size + C.Tail, static_cast<std::uint32_t>(C.Chunks));
        const std::string Expected = Digest(Portable(), M);
        for (const blake3::TPath& Path : TBlake3Traits::Paths()) {
            SCOPED_TRACE(std::string(Path.Name) + ", subtrees of " + std::to_string(C.Chunks) + " chunks after "
                + std::to_string(C.Lead));
            THash_blake3 E;
            E.Init();
            TEngineProbe::SetBlake3Path(E, Path);
            const auto* Bytes = reinterpret_cast<const std::uint8_t*>(M.data());
            E.Update(Bytes, static_cast<std::uint32_t>(C.Lead * Size));
            for (std::size_t I = C.Lead; I < C.Lead + C.Count; ++I) {
                std::uint8_t Cv[32];
                E.SubtreeCv(Bytes + I * Size, I * C.Chunks, C.Chunks, Cv);
                ASSERT_TRUE(E.PushSubtree(Cv, C.Chunks)) << "subtree " << I;
            }
            E.Update(Bytes + (C.Lead + C.Count) * Size, static_cast<std::uint32_t>(C.Tail));
            std::uint8_t Out[32];
            E.Final(Out);
            EXPECT_EQ(BytesToHex(Out, sizeof Out), Expected);
        }
    }
}

// A subtree is taken only where one starts: after a part of a chunk, after chunks that
// are not a whole number of such subtrees, or of a size that is no power of two, the
// engine refuses it and is left as it was, so the bytes fed instead still give the
// message's digest. An engine not started refuses too.
TEST(Blake3Subtrees, RefusedWhereNoSubtreeStartsAndNothingChanges)
{
    struct TCase {
        std::size_t Fed;    // bytes fed before
        std::size_t Chunks; // the subtree offered
    };
    const TCase Cases[] = {{1, 1}, {kChunk - 1, 1}, {kChunk + 1, 1}, {kChunk, 2}, {3 * kChunk, 2},
        {4 * kChunk, 8}, {6 * kChunk, 4}, {0, 3}, {3 * kChunk, 3}, {2 * kChunk + 64, 2}};
    THash_blake3 Idle;
    const std::uint8_t Zero[32] = {};
    EXPECT_FALSE(Idle.PushSubtree(Zero, 1));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Fed) + " bytes, then " + std::to_string(C.Chunks) + " chunks");
        const std::string M = PatternBytes(C.Fed + C.Chunks * kChunk + 9, 3);
        const auto* Bytes = reinterpret_cast<const std::uint8_t*>(M.data());
        THash_blake3 E;
        E.Init();
        E.Update(Bytes, static_cast<std::uint32_t>(C.Fed));
        std::uint8_t Cv[32];
        E.SubtreeCv(Bytes + C.Fed, C.Fed / kChunk, C.Chunks, Cv);
        EXPECT_FALSE(E.PushSubtree(Cv, C.Chunks));
        E.Update(Bytes + C.Fed, static_cast<std::uint32_t>(M.size() - C.Fed));
        std::uint8_t Out[32];
        E.Final(Out);
        EXPECT_EQ(BytesToHex(Out, sizeof Out), Digest(Portable(), M));
    }
}

// The tree's bookkeeping: one waiting subtree per set bit of the chunks done, and the
// last chunk of every call held back, even a whole one, until more arrives or Final.
TEST(Blake3Framing, HoldsTheLastChunkBackAndOneSubtreePerBitOfTheCount)
{
    const std::string M = PatternBytes(100 * kChunk);
    for (const std::size_t Length : {kChunk, 2 * kChunk, 37 * kChunk, 37 * kChunk + 1, 100 * kChunk}) {
        SCOPED_TRACE(Length);
        THash_blake3 E;
        E.Init();
        E.Update(M.data(), static_cast<std::uint32_t>(Length));
        const std::uint64_t Done = (Length - 1) / kChunk;
        EXPECT_EQ(TEngineProbe::Blake3Chunks(E), Done);
        EXPECT_EQ(TEngineProbe::Blake3StackSize(E), static_cast<std::uint32_t>(std::popcount(Done)));
        EXPECT_EQ(TEngineProbe::BufferIndex(E), (Length - 1) % blake3::kBlockSize + 1);
    }
}

TEST(Blake3Registry, NamesAndTagAreTheEnginesNow)
{
    const TEngineEntry* Entry = EngineCalled("b3");
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->Name, "blake3");
    EXPECT_EQ(Entry->Tag, "BLAKE3");
    EXPECT_EQ(Entry->Id, 39);
    EXPECT_FALSE(Entry->InWindowList);
    EXPECT_EQ(EngineCalled("BLAKE3"), Entry);
    for (const std::string_view Name : {"BLAKE3", "blake3", "b3", "b3sums", "b3sum"})
        EXPECT_EQ(UnknownAlgorithmCalled(Name), nullptr) << Name;
    EXPECT_EQ(AlgorithmCalled("Blake3").Engine, Entry);
}

} // namespace
} // namespace orvanta
