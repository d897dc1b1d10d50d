// The SHA lane kernels called directly, where the processor has them: from random
// chaining values and random blocks, every lane must end where the single-stream engine's
// block function ends on that lane's state and blocks, for runs of no block, one, two,
// three and many, each lane reading its own message from an address of its own alignment.

// The kernels exist only in x86-64 builds; elsewhere there is nothing to test.
#if defined(ORVANTA_ENGINE_SHANI)

#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "engine/lanes/LaneKernel.h"
#include "engine/x86/lanes/ShaLanes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orvanta {
namespace {

template <class TWord>
struct TKernelCase {
    const char* Name;
    TLaneBlocks<TWord> Kernel;
    std::size_t Lanes;
    bool (*Available)();
    // The single-stream block function of the same algorithm, as the engine chose it.
    const TBlockPath<TWord>& (*Path)();
    std::size_t StateWords;
    std::size_t BlockSize;
};

// Named in test listings by its name alone: the default would print the pointers, which
// change from run to run.
template <class TWord>
void PrintTo(const TKernelCase<TWord>& C, std::ostream* Out)
{
    *Out << C.Name;
}

// What the processor offers, whatever ORVANTA_CPU says: the engines obey it, so under
// ORVANTA_CPU=portable every kernel is compared with the portable block functions.
bool HasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

template <class Framing>
const TBlockPath<typename Framing::TWord>& PathOf()
{
    return Framing::Path();
}

template <class Framing>
TKernelCase<typename Framing::TWord> Case(const char* Name, TLaneBlocks<typename Framing::TWord> Kernel,
    std::size_t Lanes, bool (*Available)())
{
    return {Name, Kernel, Lanes, Available, &PathOf<Framing>, Framing::kStateWords, Framing::kBlockSize};
}

// Runs Kernel over Count blocks of random messages from random chaining values and
// returns, lane by lane, where it and the single-stream block function differ. Lane L's
// message starts 1 + 7L bytes into its own buffer, so no two lanes share an alignment
// and none is aligned to its vector width.
template <class TWord>
std::string Mismatches(const TKernelCase<TWord>& C, std::size_t Count, std::mt19937_64& Random)
{
    const std::size_t Lanes = C.Lanes;
    const std::size_t Bytes = Count * C.BlockSize;
    std::vector<std::vector<std::uint8_t>> Buffers(Lanes);
    std::vector<const std::uint8_t*> Input(Lanes);
    for (std::size_t L = 0; L < Lanes; ++L) {
        const std::size_t Skew = 1 + 7 * L;
        Buffers[L].resize(Skew + Bytes);
        for (std::size_t I = Skew; I < Buffers[L].size(); ++I)
            Buffers[L][I] = static_cast<std::uint8_t>(Random());
        Input[L] = Buffers[L].data() + Skew;
    }
    std::vector<TWord> State(C.StateWords * Lanes);
    for (TWord& Word : State)
        Word = static_cast<TWord>(Random());
    const std::vector<TWord> Initial = State;

    C.Kernel(State.data(), Input.data(), Count);

    std::string Report;
    for (std::size_t L = 0; L < Lanes; ++L) {
        std::vector<TWord> Expected(C.StateWords);
        for (std::size_t W = 0; W < C.StateWords; ++W)
            Expected[W] = Initial[W * Lanes + L];
        for (std::size_t B = 0; B < Count; ++B)
            C.Path().Block(Expected.data(), Input[L] + B * C.BlockSize);
        for (std::size_t W = 0; W < C.StateWords; ++W)
            if (State[W * Lanes + L] != Expected[W])
                Report += " lane " + std::to_string(L) + " word " + std::to_string(W) + ";";
    }
    return Report;
}

template <class TWord>
void CheckKernel(const TKernelCase<TWord>& C)
{
    if (!C.Available())
        GTEST_SKIP() << C.Name << ": this processor lacks the instructions";
    std::mt19937_64 Random(0x5EED0000u + C.Lanes);
    // No block at all (the state stays), one block, the edge of a two-block run, an odd
    // run, and a run long enough that every lane's state travels through many blocks.
    for (const std::size_t Count : {0u, 1u, 2u, 3u, 37u}) {
        SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Count) + " blocks");
        EXPECT_EQ(Mismatches(C, Count, Random), "");
    }
}

class Sha32LaneKernels : public ::testing::TestWithParam<TKernelCase<std::uint32_t>> {};
class Sha64LaneKernels : public ::testing::TestWithParam<TKernelCase<std::uint64_t>> {};

TEST_P(Sha32LaneKernels, EveryLaneMatchesTheSingleStreamBlockFunction)
{
    CheckKernel(GetParam());
}

TEST_P(Sha64LaneKernels, EveryLaneMatchesTheSingleStreamBlockFunction)
{
    CheckKernel(GetParam());
}

std::string NameOf(const auto& Info)
{
    std::string Name = Info.param.Name;
    std::erase_if(Name, [](char Ch) { return !std::isalnum(static_cast<unsigned char>(Ch)); });
    return Name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, Sha32LaneKernels,
    ::testing::Values(
        Case<TSha1Framing>("SHA-1 AVX-512", x86::Sha1LanesAvx512, x86::kSha32LanesAvx512, HasAvx512),
        Case<TSha1Framing>("SHA-1 AVX2", x86::Sha1LanesAvx2, x86::kSha32LanesAvx2, HasAvx2),
        Case<TSha256Framing>("SHA-256 AVX-512", x86::Sha256LanesAvx512, x86::kSha32LanesAvx512, HasAvx512),
        Case<TSha256Framing>("SHA-256 AVX2", x86::Sha256LanesAvx2, x86::kSha32LanesAvx2, HasAvx2)),
    [](const auto& Info) { return NameOf(Info); });

INSTANTIATE_TEST_SUITE_P(Kernels, Sha64LaneKernels,
    ::testing::Values(
        Case<TSha512Framing>("SHA-512 AVX-512", x86::Sha512LanesAvx512, x86::kSha64LanesAvx512, HasAvx512),
        Case<TSha512Framing>("SHA-512 AVX2", x86::Sha512LanesAvx2, x86::kSha64LanesAvx2, HasAvx2)),
    [](const auto& Info) { return NameOf(Info); });

} // namespace
} // namespace orvanta

#endif
