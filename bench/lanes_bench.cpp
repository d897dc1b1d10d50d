// Throughput of the lane kernels: every lane digesting a 64 KiB message, the bytes of
// all lanes counted together, beside the single-stream engine of the same algorithm
// digesting the same messages one after another.

#include "engine/CpuFeatures.h"
#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "engine/lanes/LaneKernel.h"

#if defined(ORVANTA_ENGINE_SHANI)
#include "engine/x86/lanes/ShaLanes.h"
#endif

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orvanta;

constexpr std::size_t kMessageBytes = 64 * 1024;
// Lane buffers one page apart would fall into the same cache sets; a cache line more
// between them keeps the lanes' reads apart.
constexpr std::size_t kLaneStride = kMessageBytes + 4096 + 64;

// The lanes' messages in one buffer, lane L at L * kLaneStride.
struct TMessages {
    std::vector<std::uint8_t> Bytes;
    std::vector<const std::uint8_t*> Lanes;

    explicit TMessages(std::size_t LaneCount) : Bytes(LaneCount * kLaneStride), Lanes(LaneCount)
    {
        for (std::size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = static_cast<std::uint8_t>(I * 131 + 7);
        for (std::size_t L = 0; L < LaneCount; ++L)
            Lanes[L] = Bytes.data() + L * kLaneStride;
    }
};

// Bytes of all lanes per second, in binary units, and in decimal ones ("B/s", where
// 3.8G/s is 3,800 MB/s), the units of the speed figures this project compares.
void CountBytes(benchmark::State& St, std::size_t Lanes)
{
    const double Bytes = static_cast<double>(Lanes * kMessageBytes);
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * Lanes * kMessageBytes));
    St.counters["B/s"] = benchmark::Counter(Bytes, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::OneK::kIs1000);
}

template <class TWord>
void BM_Lanes(benchmark::State& St, TLaneBlocks<TWord> Kernel, std::size_t Lanes, std::size_t StateWords,
    std::size_t BlockSize, bool Available)
{
    if (!Available) {
        St.SkipWithError("this processor lacks the instructions");
        return;
    }
    const TMessages Messages(Lanes);
    std::vector<TWord> State(StateWords * Lanes);
    for (auto _ : St) {
        Kernel(State.data(), Messages.Lanes.data(), kMessageBytes / BlockSize);
        benchmark::DoNotOptimize(State.data());
        benchmark::ClobberMemory();
    }
    CountBytes(St, Lanes);
}

// The same messages, one after another, through the engine the registry names, from
// Init to the digest.
void BM_Engine(benchmark::State& St, const THashEngineClass* Class, std::size_t Lanes)
{
    const TMessages Messages(Lanes);
    std::unique_ptr<THashEngine> Engine(Class->Create(nullptr));
    for (auto _ : St) {
        for (const std::uint8_t* Message : Messages.Lanes) {
            Engine->Init();
            Engine->Update(Message, kMessageBytes);
            benchmark::DoNotOptimize(FinishToHex(*Engine));
        }
    }
    CountBytes(St, Lanes);
}

const THashEngineClass* EngineNamed(std::string_view Name)
{
    for (const TEngineEntry& Entry : Engines())
        if (Entry.Name == Name)
            return &Entry.Class();
    return nullptr;
}

template <class TWord>
void Register(const std::string& Name, TLaneBlocks<TWord> Kernel, std::size_t Lanes, std::size_t StateWords,
    std::size_t BlockSize, bool Available)
{
    benchmark::RegisterBenchmark(Name.c_str(), BM_Lanes<TWord>, Kernel, Lanes, StateWords, BlockSize, Available)
        ->Unit(benchmark::kMicrosecond);
}

void RegisterEngine(std::string_view Name, std::size_t Lanes)
{
    const std::string Label = "Engine/" + std::string(Name) + "/" + std::to_string(Lanes) + "x64KiB";
    benchmark::RegisterBenchmark(Label.c_str(), BM_Engine, EngineNamed(Name), Lanes)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
#if defined(ORVANTA_ENGINE_SHANI)
    const bool Avx512 = CpuFeatures().Avx512Bw;
    const bool Avx2 = CpuFeatures().Avx2;
    Register<std::uint32_t>("Lanes/sha1/AVX-512/16x64KiB", x86::Sha1LanesAvx512, x86::kSha32LanesAvx512, 5, 64, Avx512);
    Register<std::uint32_t>("Lanes/sha1/AVX2/8x64KiB", x86::Sha1LanesAvx2, x86::kSha32LanesAvx2, 5, 64, Avx2);
    RegisterEngine("sha1", x86::kSha32LanesAvx512);
    Register<std::uint32_t>("Lanes/sha256/AVX-512/16x64KiB", x86::Sha256LanesAvx512, x86::kSha32LanesAvx512, 8, 64, Avx512);
    Register<std::uint32_t>("Lanes/sha256/AVX2/8x64KiB", x86::Sha256LanesAvx2, x86::kSha32LanesAvx2, 8, 64, Avx2);
    RegisterEngine("sha256", x86::kSha32LanesAvx512);
    Register<std::uint64_t>("Lanes/sha512/AVX-512/8x64KiB", x86::Sha512LanesAvx512, x86::kSha64LanesAvx512, 8, 128, Avx512);
    Register<std::uint64_t>("Lanes/sha512/AVX2/4x64KiB", x86::Sha512LanesAvx2, x86::kSha64LanesAvx2, 8, 128, Avx2);
    RegisterEngine("sha512", x86::kSha64LanesAvx512);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
