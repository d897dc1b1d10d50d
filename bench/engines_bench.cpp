// Throughput of every engine of the window's algorithm list, fed 8192-byte updates the
// way the file digest job feeds them.

#include "app/FileDigestJob.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

void BM_Engine(benchmark::State& St, const THashEngineClass* Class)
{
    constexpr std::size_t kChunk = 8192;
    constexpr std::size_t kChunksPerDigest = 1024; // 8 MiB per digest
    std::vector<std::uint8_t> Data(kChunk);
    for (std::size_t I = 0; I < Data.size(); ++I)
        Data[I] = static_cast<std::uint8_t>(I * 131 + 7);
    std::unique_ptr<THashEngine> Engine(Class->Create(nullptr));
    std::vector<std::uint8_t> Digest(static_cast<std::size_t>(Class->ClassHashSize() / 8));
    for (auto _ : St) {
        Engine->Init();
        for (std::size_t I = 0; I < kChunksPerDigest; ++I)
            Engine->Update(Data.data(), kChunk);
        Engine->Final(Digest.data());
        benchmark::DoNotOptimize(Digest.data());
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * kChunk * kChunksPerDigest));
}

} // namespace

// Registered from main, not from a static initialiser: the choice table lives in
// another translation unit and may not be built yet while static objects are.
int main(int argc, char** argv)
{
    for (const TAlgorithmChoice& Choice : AlgorithmChoices())
        benchmark::RegisterBenchmark(("Engine/" + std::string(Choice.ItemText)).c_str(), BM_Engine, Choice.EngineClass)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
