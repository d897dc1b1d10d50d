// The hand-written SHA-512 run routine called directly, where the processor has it: the
// digests it gives from whole blocks padded here, one at a time or in runs of any length,
// and that it writes the caller's Block and nothing beside it. Assembly is not seen by
// the sanitizers, so the guard bytes stand in for them.

// The routine exists only in x86-64 Linux builds; elsewhere there is nothing to test.
#if defined(ORVANTA_ENGINE_ASM)

#include "engine/CpuFeatures.h"
#include "engine/x86/Sha512Avx512.h"
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {
namespace {

constexpr std::uint64_t kInitialState[8] = {0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B,
    0xA54FF53A5F1D36F1, 0x510E527FADE682D1, 0x9B05688C2B3E6C1F, 0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179};

bool PathAvailable()
{
    return CpuFeatures().Bmi2 && CpuFeatures().Avx512Vl;
}

// Message, 0x80, zeros, and the bit length as a 128-bit big-endian number.
std::vector<std::uint8_t> PaddedBlocks(const std::string& Message)
{
    std::vector<std::uint8_t> Bytes(Message.begin(), Message.end());
    Bytes.push_back(0x80);
    while (Bytes.size() % 128 != 112)
        Bytes.push_back(0);
    const std::uint64_t Bits = static_cast<std::uint64_t>(Message.size()) * 8;
    Bytes.insert(Bytes.end(), 8, 0);
    for (int Shift = 56; Shift >= 0; Shift -= 8)
        Bytes.push_back(static_cast<std::uint8_t>(Bits >> Shift));
    return Bytes;
}

std::string StateHex(const std::uint64_t* State)
{
    std::uint8_t Bytes[64];
    for (int I = 0; I < 64; ++I)
        Bytes[I] = static_cast<std::uint8_t>(State[I / 8] >> (56 - 8 * (I % 8)));
    return BytesToHex(Bytes, sizeof Bytes);
}

// A Block with 64 marked bytes on each side.
struct TGuardedBlock {
    static constexpr std::uint8_t kMark = 0xA5;
    alignas(64) std::array<std::uint8_t, 64 + 128 + 64> Bytes;
    TGuardedBlock() { Bytes.fill(kMark); }
    std::uint8_t* Block() { return Bytes.data() + 64; }
    bool GuardsIntact() const
    {
        return std::all_of(Bytes.begin(), Bytes.begin() + 64, [](std::uint8_t B) { return B == kMark; })
            && std::all_of(Bytes.end() - 64, Bytes.end(), [](std::uint8_t B) { return B == kMark; });
    }
    bool BlockZero() const
    {
        return std::all_of(Bytes.begin() + 64, Bytes.end() - 64, [](std::uint8_t B) { return B == 0; });
    }
};

struct TCase {
    const char* Name;
    std::string Message;
    const char* Digest;
};

const std::vector<TCase>& Cases()
{
    static const std::vector<TCase> kCases = {
        {"abc (one block)", "abc",
            "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
            "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
        {"112 characters (two blocks)",
            "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
            "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
            "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
            "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},
        {"a million a (7813 blocks)", std::string(1000000, 'a'),
            "E718483D0CE769644E2E42C7BC15B4638E1F98B13B2044285632A803AFA973EB"
            "DE0FF244877EA60A4CB0432CE577C31BEB009C5C2C49AA2E4EADB217AD8CC09B"},
    };
    return kCases;
}

TEST(Sha512VectorPath, RunsOfBlocksGiveThePublishedDigestsAndTouchOnlyBlock)
{
    if (!PathAvailable())
        GTEST_SKIP() << "this processor has no BMI2 and AVX-512VL";
    for (const TCase& Case : Cases()) {
        SCOPED_TRACE(Case.Name);
        const std::vector<std::uint8_t> Blocks = PaddedBlocks(Case.Message);
        std::uint64_t State[8];
        std::copy(std::begin(kInitialState), std::end(kInitialState), State);
        TGuardedBlock Guarded;
        x86::Sha512BlocksAvx512(State, Guarded.Block(), Blocks.data(), Blocks.size() / 128);
        EXPECT_EQ(StateHex(State), Case.Digest);
        EXPECT_TRUE(Guarded.BlockZero());
        EXPECT_TRUE(Guarded.GuardsIntact());
    }
}

TEST(Sha512VectorPath, RunsSplitAnywhereAndSingleBlocksAgree)
{
    if (!PathAvailable())
        GTEST_SKIP() << "this processor has no BMI2 and AVX-512VL";
    const TCase& Case = Cases()[2];
    const std::vector<std::uint8_t> Blocks = PaddedBlocks(Case.Message);
    const std::size_t Count = Blocks.size() / 128;

    // Runs of 1, 2, 3, ... blocks, then the rest.
    std::uint64_t State[8];
    std::copy(std::begin(kInitialState), std::end(kInitialState), State);
    TGuardedBlock Guarded;
    std::size_t Done = 0;
    for (std::size_t Run = 1; Done < Count; ++Run) {
        const std::size_t N = std::min(Run, Count - Done);
        x86::Sha512BlocksAvx512(State, Guarded.Block(), Blocks.data() + 128 * Done, N);
        Done += N;
    }
    EXPECT_EQ(StateHex(State), Case.Digest);
    EXPECT_TRUE(Guarded.GuardsIntact());

    // The single-block entry leaves its input as it found it.
    std::copy(std::begin(kInitialState), std::end(kInitialState), State);
    for (std::size_t I = 0; I < Count; ++I)
        x86::Sha512BlockAvx512(State, Blocks.data() + 128 * I);
    EXPECT_EQ(StateHex(State), Case.Digest);
    EXPECT_EQ(Blocks, PaddedBlocks(Case.Message));
}

TEST(Sha512VectorPath, NoBlocksChangeNothing)
{
    if (!PathAvailable())
        GTEST_SKIP() << "this processor has no BMI2 and AVX-512VL";
    std::uint64_t State[8];
    std::copy(std::begin(kInitialState), std::end(kInitialState), State);
    TGuardedBlock Guarded;
    const std::uint8_t Input[128] = {1};
    x86::Sha512BlocksAvx512(State, Guarded.Block(), Input, 0);
    EXPECT_TRUE(std::equal(std::begin(State), std::end(State), std::begin(kInitialState)));
    EXPECT_TRUE(std::all_of(Guarded.Bytes.begin(), Guarded.Bytes.end(),
        [](std::uint8_t B) { return B == TGuardedBlock::kMark; }));
}

} // namespace
} // namespace orvanta

#endif
