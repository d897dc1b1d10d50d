// Our engines against other libraries on thousands of random messages fed in random
// splits. CTest runs this once as the machine chooses each engine's code path and once
// with ORVANTA_CPU=portable, so every path is compared.

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "peers/Peers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvanta {
namespace {

std::string OursHex(const THashEngineClass& Class, const std::vector<std::uint8_t>& Message,
    const std::vector<std::size_t>& Splits)
{
    std::unique_ptr<THashEngine> E(Class.Create(nullptr));
    E->Init();
    std::size_t At = 0;
    for (std::size_t Cut : Splits) {
        E->Update(Message.data() + At, static_cast<std::uint32_t>(Cut - At));
        At = Cut;
    }
    E->Update(Message.data() + At, static_cast<std::uint32_t>(Message.size() - At));
    return FinishToHex(*E);
}

class Differential : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Differential, MatchesEveryPeerOnRandomMessagesAndSplits)
{
    const TEngineEntry& Entry = Engines()[GetParam()];
    const std::string Name(Entry.EngineName);
    const auto Peers = peers::PeersFor(Name);
    if (Peers.empty() && Entry.Name == "blake3")
        GTEST_SKIP() << "no library here has BLAKE3: Blake3AgainstB3sum compares it with b3sum";
    ASSERT_FALSE(Peers.empty()) << "no other library implements " << Name;

    std::mt19937_64 Random(0x0DDC0FFEEULL + GetParam());
    std::vector<std::size_t> Lengths;
    // The block edges of the 64- and 128-byte framings and BLAKE2, and the SHA-3 rates.
    for (std::size_t Edge : {64u, 128u, 72u, 104u, 136u, 144u})
        for (std::size_t K = 1; K <= 3; ++K)
            for (std::size_t D = 0; D <= 2 * 17; ++D)
                if (K * Edge + D >= 17)
                    Lengths.push_back(K * Edge + D - 17); // every length near each block edge
    for (int I = 0; I < 2000; ++I)
        Lengths.push_back(static_cast<std::size_t>(Random() % 4097));

    for (std::size_t Length : Lengths) {
        std::vector<std::uint8_t> Message(Length);
        for (auto& B : Message)
            B = static_cast<std::uint8_t>(Random());
        std::vector<std::size_t> Splits;
        if (Length > 0)
            for (std::size_t N = Random() % 6; N > 0; --N)
                Splits.push_back(static_cast<std::size_t>(Random() % (Length + 1)));
        std::sort(Splits.begin(), Splits.end());

        const std::string Ours = OursHex(Entry.Class(), Message, Splits);
        for (const peers::TPeer& Peer : Peers) {
            auto D = Peer.Make(Name);
            D->Update(Message.data(), Message.size());
            ASSERT_EQ(Ours, D->FinalHex()) << Name << " vs " << Peer.Library << ", length " << Length;
        }
    }
}

// Past 4 GiB, fed in pieces as a file is: BLAKE2s counts bytes in 32-bit words, so its
// count carries into the high word there, the one carry of the new engines that a real
// message reaches. 2^32 + 1000 zero bytes, from a mapping that costs no memory until
// read.
TEST(DifferentialBeyond4GiB, Blake2sCountCarriesAsItsPeersDo)
{
    constexpr std::size_t kMapped = std::size_t{1} << 28;
    void* Pages = ::mmap(nullptr, kMapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Pages, MAP_FAILED);
    const auto* Zeros = static_cast<const std::uint8_t*>(Pages);
    constexpr std::uint64_t kTotal = (std::uint64_t{1} << 32) + 1000;
    const TEngineEntry& Entry = EngineNamed("blake2s256");
    const std::string Algorithm(Entry.EngineName);
    std::unique_ptr<THashEngine> E(Entry.Class().Create(nullptr));
    E->Init();
    auto Peer = peers::PeersFor(Algorithm).at(0).Make(Algorithm);
    for (std::uint64_t Done = 0; Done < kTotal;) {
        const std::size_t Piece = static_cast<std::size_t>(std::min<std::uint64_t>(kMapped, kTotal - Done));
        E->Update(Zeros, static_cast<std::uint32_t>(Piece));
        Peer->Update(Zeros, Piece);
        Done += Piece;
    }
    ::munmap(Pages, kMapped);
    EXPECT_EQ(FinishToHex(*E), Peer->FinalHex());
}

// A long stream, as a file is read: 24 MiB fed to us and to each peer in pieces of
// random sizes (a byte to 1 MiB, cut differently for each), so every path runs long runs
// of blocks from buffers of every alignment, with carries of the counters' low bytes.
TEST(DifferentialLongStream, Blake2AndSha3MatchTheirPeersInRandomPieces)
{
    constexpr std::size_t kTotal = std::size_t{24} << 20;
    std::mt19937_64 Random(0x1076'57EA'11ULL);
    std::vector<std::uint8_t> Stream(kTotal);
    for (std::size_t I = 0; I < kTotal; I += 8) {
        const std::uint64_t Word = Random();
        std::memcpy(Stream.data() + I, &Word, 8);
    }
    const auto Pieces = [&Random](std::size_t Total) {
        std::vector<std::size_t> Sizes;
        for (std::size_t Done = 0; Done < Total;) {
            const std::size_t Size = std::min<std::size_t>(Total - Done, 1 + Random() % (std::size_t{1} << 20));
            Sizes.push_back(Size);
            Done += Size;
        }
        return Sizes;
    };
    for (const char* Name : {"blake2b", "blake2b256", "blake2b384", "blake2s256", "sha3-224", "sha3-256", "sha3-384",
             "sha3-512"}) {
        const TEngineEntry& Entry = EngineNamed(Name);
        const std::string Algorithm(Entry.EngineName);
        std::unique_ptr<THashEngine> E(Entry.Class().Create(nullptr));
        E->Init();
        std::size_t At = 0;
        for (std::size_t Size : Pieces(kTotal)) {
            E->Update(Stream.data() + At, static_cast<std::uint32_t>(Size));
            At += Size;
        }
        const std::string Ours = FinishToHex(*E);
        const auto Peers = peers::PeersFor(Algorithm);
        ASSERT_FALSE(Peers.empty()) << Name;
        for (const peers::TPeer& Peer : Peers) {
            auto D = Peer.Make(Algorithm);
            At = 0;
            for (std::size_t Size : Pieces(kTotal)) {
                D->Update(Stream.data() + At, Size);
                At += Size;
            }
            EXPECT_EQ(Ours, D->FinalHex()) << Name << " vs " << Peer.Library;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEngines, Differential, ::testing::Range<std::size_t>(0, Engines().size()),
    [](const ::testing::TestParamInfo<std::size_t>& Info) {
        // Test names take letters, digits and '_' only: "sha3-256" becomes "sha3_256".
        std::string Name(Engines()[Info.param].Name);
        std::replace(Name.begin(), Name.end(), '-', '_');
        return Name;
    });

} // namespace
} // namespace orvanta
