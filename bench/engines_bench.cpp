// Throughput of every engine, fed 8192-byte updates the
// way the file digest job feeds them.

#include "engine/DigestText.h"
#include "engine/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

// Registers one benchmark per registry entry at run time, then lets the benchmark library select
// and time them. An iteration is one whole digest, from Init through FinishToHex, over a single
// small buffer filled before the timed loop, so the engine's setup and finishing count but
// creating it and making the data do not.
void BM_Engine(benchmark::State& St, const THashEngineClass* Class)
{
    constexpr std::size_t kChunk = 8192;
    constexpr std::size_t kChunksPerDigest = 1024; // 8 MiB per digest
    std::vector<std::uint8_t> Data(kChunk);
    for (std::size_t I = 0; I < Data.size(); ++I)
        Data[I] = static_cast<std::uint8_t>(I * 131 + 7);
    std::unique_ptr<THashEngine> Engine(Class->Create(nullptr));
    for (auto _ : St) {
        Engine->Init();
        for (std::size_t I = 0; I < kChunksPerDigest; ++I)
            Engine->Update(Data.data(), kChunk);
        benchmark::DoNotOptimize(FinishToHex(*Engine));
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * kChunk * kChunksPerDigest));
}

} // namespace

int main(int argc, char** argv)
{
    for (const TEngineEntry& Entry : Engines())
        benchmark::RegisterBenchmark(("Engine/" + std::string(Entry.EngineName)).c_str(), BM_Engine, &Entry.Class())
            ->Unit(benchmark::kMillisecond);
    // Initialize takes the flags it knows out of argv, so whatever remains is a mistyped option
    // and ends the run before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
