// libFuzzer target: every engine against the other libraries on the fuzzer's bytes.
// The first two bytes choose where the message is cut into three Update calls; the
// rest is the message; BLAKE3, which no peer has, against a plain recursive tree on
// the portable compression. Then the lane sets: the two bytes seed the cutting of the
// message into several messages of random lengths, each fed in random pieces to a
// random free lane, and every lane's digest is checked against the other libraries.
// BLAKE2's and SHA-3's code paths are held against their portable ones besides.
// Run it with fuzz/run.sh.

#include "engine/DigestText.h"
#include "engine/Hashblake2.h"
#include "engine/Hashsha3.h"
#include "engine/Registry.h"
#include "engine/lanes/LaneHash.h"
#include "platform/HexText.h"
#include "peers/Peers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

void ExpectPeersAgree(const std::string& Name, const std::uint8_t* Message, std::size_t Length, const std::string& Ours,
    const char* How)
{
    for (const peers::TPeer& Peer : peers::PeersFor(Name)) {
        auto D = Peer.Make(Name);
        D->Update(Message, Length);
        const std::string Theirs = D->FinalHex();
        if (Ours != Theirs) {
            std::fprintf(stderr, "%s%s differs from %s on %zu bytes: %s vs %s\n", Name.c_str(), How,
                Peer.Library.c_str(), Length, Ours.c_str(), Theirs.c_str());
            std::abort();
        }
    }
}

// The message cut into messages of random lengths (an empty input gives one empty
// message), each fed in up to three pieces of random sizes, each started in a random
// free lane as soon as one is free.
template <class TEngine>
void FuzzLanes(const std::uint8_t* Message, std::size_t Length, std::uint32_t Seed)
{
    struct TJob {
        std::size_t Start = 0, End = 0, Fed = 0;
        int Pieces = 1;
    };
    std::minstd_rand Random(Seed + 1);
    TLaneHash<TEngine> Set;
    std::vector<TJob> Queue;
    for (std::size_t Taken = 0; Queue.empty() || Taken < Length;) {
        const std::size_t Size = std::min<std::size_t>(Length - Taken, Random() % (2 * Length / Set.Lanes() + 300));
        Queue.push_back({Taken, Taken + Size, Taken, 1 + static_cast<int>(Random() % 3)});
        Taken += Size;
    }
    const std::string Name(TEngine::kIdentity.Algorithm);
    std::vector<TJob> Lanes(Set.Lanes());
    std::size_t Next = 0;
    std::size_t Open = 0;
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (;;) {
        for (std::vector<std::size_t> Free; Next < Queue.size(); Free.clear()) {
            for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane)
                if (Set.Status(Lane) == TLaneStatus::Free)
                    Free.push_back(Lane);
            if (Free.empty())
                break;
            const std::size_t Lane = Free[Random() % Free.size()];
            Lanes[Lane] = Queue[Next++];
            Set.Start(Lane);
            ++Open;
        }
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            TJob& J = Lanes[Lane];
            if (Set.Status(Lane) == TLaneStatus::Hungry) {
                const std::size_t Left = J.End - J.Fed;
                const std::size_t Piece = --J.Pieces == 0 ? Left : Random() % (Left + 1);
                Set.Feed(Lane, Message + J.Fed, Piece, J.Pieces == 0);
                J.Fed += Piece;
            } else if (Set.Status(Lane) == TLaneStatus::Done) {
                Set.Final(Lane, Digest);
                --Open;
                ExpectPeersAgree(Name, Message + J.Start, J.End - J.Start, BytesToHex(Digest, sizeof Digest), " in a lane");
            }
        }
        if (Open == 0 && Next == Queue.size())
            return;
        Set.Run();
    }
}

// BLAKE3, which no peer library has: the engine on the path it chose here (32, 8 or 4
// chunks side by side), fed in the fuzzer's three pieces and by subtrees merged, against
// the tree written the plain recursive way on the portable compression: a chunk is its
// blocks in a chain, a larger span the parent of its largest power-of-two left part and
// the rest.
void Blake3Node(const std::uint8_t* Message, std::size_t Length, std::uint64_t FirstChunk, bool Root,
    std::uint32_t* Out)
{
    using namespace blake3;
    if (Length <= kChunkSize) {
        std::uint32_t State[16];
        std::copy(kIv.begin(), kIv.end(), State);
        const std::size_t Blocks = Length == 0 ? 1 : (Length + kBlockSize - 1) / kBlockSize;
        for (std::size_t B = 0; B < Blocks; ++B) {
            std::uint8_t Block[kBlockSize] = {};
            const std::size_t Bytes = std::min(kBlockSize, Length - B * kBlockSize);
            std::copy(Message + B * kBlockSize, Message + B * kBlockSize + Bytes, Block);
            std::uint8_t Flags = (B == 0 ? kChunkStart : 0) | (B + 1 == Blocks ? kChunkEnd : 0);
            if (Root && B + 1 == Blocks)
                Flags |= kRoot;
            Compress(State, Block, static_cast<std::uint32_t>(Bytes), FirstChunk, Flags, State);
        }
        std::copy(State, State + 8, Out);
        return;
    }
    std::size_t Left = kChunkSize;
    while (2 * Left < Length)
        Left *= 2;
    std::uint32_t Children[16];
    Blake3Node(Message, Left, FirstChunk, false, Children);
    Blake3Node(Message + Left, Length - Left, FirstChunk + Left / kChunkSize, false, Children + 8);
    std::uint8_t Block[kBlockSize];
    for (int W = 0; W < 16; ++W)
        for (int Byte = 0; Byte < 4; ++Byte)
            Block[4 * W + Byte] = static_cast<std::uint8_t>(Children[W] >> (8 * Byte));
    std::uint32_t State[16];
    Compress(kIv.data(), Block, kBlockSize, 0, Root ? kParent | kRoot : kParent, State);
    std::copy(State, State + 8, Out);
}

// The message as orvanta-sum's piece job feeds a large file: a lead of Lead subtrees
// as bytes, then subtrees of Chunks chunks hashed apart and merged while more follows,
// the rest as bytes.
std::string Blake3BySubtrees(const std::uint8_t* Message, std::size_t Length, std::size_t Chunks, std::size_t Lead)
{
    THash_blake3 E;
    E.Init();
    const std::size_t Size = Chunks * blake3::kChunkSize;
    std::size_t At = std::min(Lead * Size, Length);
    E.Update(Message, static_cast<std::uint32_t>(At));
    for (; At + Size < Length; At += Size) {
        std::uint8_t Cv[32];
        E.SubtreeCv(Message + At, At / blake3::kChunkSize, Chunks, Cv);
        if (!E.PushSubtree(Cv, Chunks)) {
            std::fprintf(stderr, "BLAKE3 refused a subtree of %zu chunks at %zu\n", Chunks, At);
            std::abort();
        }
    }
    E.Update(Message + At, static_cast<std::uint32_t>(Length - At));
    return FinishToHex(E);
}

void FuzzBlake3(const std::uint8_t* Message, std::size_t Length, const std::string& Ours, std::uint32_t Seed)
{
    std::uint32_t Words[8];
    Blake3Node(Message, Length, 0, true, Words);
    std::uint8_t Digest[32];
    for (int W = 0; W < 8; ++W)
        for (int Byte = 0; Byte < 4; ++Byte)
            Digest[4 * W + Byte] = static_cast<std::uint8_t>(Words[W] >> (8 * Byte));
    const std::string Theirs = BytesToHex(Digest, sizeof Digest);
    if (Ours != Theirs) {
        std::fprintf(stderr, "BLAKE3 on %s differs from the recursive tree on %zu bytes: %s vs %s\n",
            TBlake3Traits::Path().Name, Length, Ours.c_str(), Theirs.c_str());
        std::abort();
    }
    const std::size_t Chunks = std::size_t{1} << (Seed % 4);
    const std::string Merged = Blake3BySubtrees(Message, Length, Chunks, (Seed >> 2) % 3);
    if (Merged != Theirs) {
        std::fprintf(stderr, "BLAKE3 on %s by subtrees of %zu chunks differs from the recursive tree on %zu bytes\n",
            TBlake3Traits::Path().Name, Chunks, Length);
        std::abort();
    }
}

// BLAKE2's and SHA-3's paths against their portable ones on the message itself: the
// whole blocks as one run from a counter the first two bytes move near a carry, the last
// flagged final; the message absorbed a rate of 136 bytes at a time into the lanes.
template <class Traits>
void FuzzBlake2Paths(const std::uint8_t* Message, std::size_t Length, std::uint32_t Seed)
{
    using TWord = typename Traits::TWord;
    const auto Paths = Traits::Paths();
    const std::size_t Count = Length / Traits::kBlockSize;
    for (std::size_t Index = 0; Index + 1 < Paths.size(); ++Index) {
        std::array<TWord, 8> State = Traits::kIv, Expected = Traits::kIv;
        std::array<TWord, 2> Counter{static_cast<TWord>(TWord{0} - Seed), Seed % 2 == 0 ? TWord{0} : ~TWord{0}};
        std::array<TWord, 2> ExpectedCounter = Counter;
        Paths[Index].Blocks(State.data(), Counter.data(), Message, Count, Traits::kBlockSize, Seed % 3 != 0);
        Paths.back().Blocks(Expected.data(), ExpectedCounter.data(), Message, Count, Traits::kBlockSize, Seed % 3 != 0);
        if (State != Expected || Counter != ExpectedCounter) {
            std::fprintf(stderr, "BLAKE2 path %s differs from the portable one on %zu blocks\n", Paths[Index].Name,
                Count);
            std::abort();
        }
    }
}

void FuzzKeccakPaths(const std::uint8_t* Message, std::size_t Length)
{
    const auto Paths = TKeccakPaths::Paths();
    const std::size_t Count = Length / 136;
    for (std::size_t Index = 0; Index + 1 < Paths.size(); ++Index) {
        std::array<std::uint64_t, 25> Lanes{}, Expected{};
        Paths[Index].Absorb(Lanes, Message, Count, 17);
        Paths.back().Absorb(Expected, Message, Count, 17);
        if (Lanes != Expected) {
            std::fprintf(stderr, "SHA-3 path %s differs from the portable one on %zu blocks\n", Paths[Index].Name,
                Count);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2)
        return 0;
    const std::size_t Length = Size - 2;
    const std::uint8_t* Message = Data + 2;
    const std::size_t Cut1 = Length == 0 ? 0 : (Data[0] * 257u) % (Length + 1);
    const std::size_t Cut2 = Cut1 + (Length - Cut1 == 0 ? 0 : (Data[1] * 263u) % (Length - Cut1 + 1));

    for (const TEngineEntry& Entry : Engines()) {
        const std::string Name(Entry.EngineName);
        std::unique_ptr<THashEngine> E(Entry.Class().Create(nullptr));
        E->Init();
        E->Update(Message, static_cast<std::uint32_t>(Cut1));
        E->Update(Message + Cut1, static_cast<std::uint32_t>(Cut2 - Cut1));
        E->Update(Message + Cut2, static_cast<std::uint32_t>(Length - Cut2));
        const std::string Ours = FinishToHex(*E);
        ExpectPeersAgree(Name, Message, Length, Ours, "");
        if (&Entry.Class() == &ClassOf<THash_blake3>())
            FuzzBlake3(Message, Length, Ours, Data[0] * 256u + Data[1]);
    }
    const std::uint32_t Seed = Data[0] * 256u + Data[1];
    FuzzBlake2Paths<TBlake2bTraits>(Message, Length, Seed);
    FuzzBlake2Paths<TBlake2sTraits>(Message, Length, Seed);
    FuzzKeccakPaths(Message, Length);
    FuzzLanes<THash_md4>(Message, Length, Seed);
    FuzzLanes<THash_md5>(Message, Length, Seed);
    FuzzLanes<THash_sha1>(Message, Length, Seed);
    FuzzLanes<THash_sha256>(Message, Length, Seed);
    FuzzLanes<THash_sha384>(Message, Length, Seed);
    FuzzLanes<THash_sha512>(Message, Length, Seed);
    FuzzLanes<THash_ripemd128>(Message, Length, Seed);
    FuzzLanes<THash_ripemd160>(Message, Length, Seed);
    return 0;
}
