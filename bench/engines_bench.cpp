// Throughput of every engine, fed 8192-byte updates the
// way the file digest job feeds them; and BLAKE3 as orvanta-sum feeds it a large file,
// 256 KiB pieces through Update or as subtrees, the kernel speed beside b3sum's.

#include "engine/DigestText.h"
#include "engine/Hashblake3.h"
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

// 64 MiB in 256 KiB pieces, the reader's: Subtree hashes each piece but the last on its
// own and merges it, as the piece job does; else each goes through Update.
void BM_Blake3Pieces(benchmark::State& St, bool Subtree)
{
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    constexpr std::size_t kPieces = 256;
    constexpr std::size_t kChunks = kPiece / blake3::kChunkSize;
    std::vector<std::uint8_t> Data(kPiece * 8);
    for (std::size_t I = 0; I < Data.size(); ++I)
        Data[I] = static_cast<std::uint8_t>(I * 131 + 7);
    THash_blake3 Engine;
    for (auto _ : St) {
        Engine.Init();
        for (std::size_t P = 0; P < kPieces; ++P) {
            const std::uint8_t* Piece = Data.data() + (P % 8) * kPiece;
            std::uint8_t Cv[32];
            if (Subtree && P + 1 < kPieces) {
                Engine.SubtreeCv(Piece, P * kChunks, kChunks, Cv);
                if (!Engine.PushSubtree(Cv, kChunks))
                    St.SkipWithError("PushSubtree refused an aligned piece");
            } else {
                Engine.Update(Piece, kPiece);
            }
        }
        benchmark::DoNotOptimize(FinishToHex(Engine));
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * kPiece * kPieces));
}

} // namespace

int main(int argc, char** argv)
{
    for (const TEngineEntry& Entry : Engines())
        benchmark::RegisterBenchmark(("Engine/" + std::string(Entry.EngineName)).c_str(), BM_Engine, &Entry.Class())
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Blake3/256KiBPieces/Update", BM_Blake3Pieces, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Blake3/256KiBPieces/Subtree", BM_Blake3Pieces, true)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
