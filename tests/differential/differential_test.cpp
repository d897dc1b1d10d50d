// Our engines against other libraries on thousands of random messages fed in random
// splits. CTest runs this once as the machine chooses each engine's code path and once
// with ORVANTA_CPU=portable, so every path is compared.

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "peers/Peers.h"

#include <gtest/gtest.h>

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
    ASSERT_FALSE(Peers.empty()) << "no other library implements " << Name;

    std::mt19937_64 Random(0x0DDC0FFEEULL + GetParam());
    std::vector<std::size_t> Lengths;
    for (std::size_t Edge : {64u, 128u})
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

INSTANTIATE_TEST_SUITE_P(AllEngines, Differential, ::testing::Range<std::size_t>(0, Engines().size()),
    [](const ::testing::TestParamInfo<std::size_t>& Info) { return std::string(Engines()[Info.param].Name); });

} // namespace
} // namespace orvanta
