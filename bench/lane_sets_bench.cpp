// Aggregate throughput of the lane sets on 64 KiB messages, beside the single-stream
// engine on the same messages: each iteration digests one message per lane, fed whole
// from the caller's memory, through the scheduler (padding, refills and all). Run it
// under ORVANTA_CPU=avx2 and =portable for the narrower lane paths; the benchmark's
// label names the path measured. PartLanes/ALGORITHM/N runs only N lanes of the set, as
// a batch does once its short files are done and its long ones run on: the bytes of
// those N lanes against SingleStream say from how many lanes a long file is better off
// in the lanes (multifile/LaneBatch.cpp's Holds).

#include "engine/DigestText.h"
#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"
#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "engine/lanes/LaneHash.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

constexpr std::size_t kMessageBytes = 64 * 1024;

std::vector<std::uint8_t> Messages(std::size_t Count)
{
    std::vector<std::uint8_t> Data(Count * kMessageBytes);
    for (std::size_t I = 0; I < Data.size(); ++I)
        Data[I] = static_cast<std::uint8_t>(I * 131 + 7 + I / 4093);
    return Data;
}

template <class TEngine>
void BM_SingleStream(benchmark::State& St)
{
    const std::vector<std::uint8_t> Data = Messages(1);
    TEngine Engine;
    for (auto _ : St) {
        Engine.Init();
        Engine.Update(Data.data(), static_cast<std::uint32_t>(kMessageBytes));
        benchmark::DoNotOptimize(FinishToHex(Engine));
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * kMessageBytes));
    St.SetLabel(std::string(TEngine::TFramingTraits::Path().Name));
}

template <class TEngine>
void BM_Lanes(benchmark::State& St)
{
    TLaneHash<TEngine> Set;
    const std::vector<std::uint8_t> Data = Messages(Set.Lanes());
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (auto _ : St) {
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            Set.Start(Lane);
            Set.Feed(Lane, Data.data() + Lane * kMessageBytes, kMessageBytes, true);
        }
        for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
            while (Set.Status(Lane) != TLaneStatus::Done)
                Set.Run();
            Set.Final(Lane, Digest);
        }
        benchmark::DoNotOptimize(Digest);
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * Set.Lanes() * kMessageBytes));
    St.SetLabel(Set.Path().Name);
}

template <class TEngine>
void BM_PartLanes(benchmark::State& St)
{
    TLaneHash<TEngine> Set;
    const auto Busy = static_cast<std::size_t>(St.range(0));
    if (Busy > Set.Lanes()) {
        St.SkipWithError("more than the path's lanes");
        return;
    }
    const std::vector<std::uint8_t> Data = Messages(Busy);
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (auto _ : St) {
        for (std::size_t Lane = 0; Lane < Busy; ++Lane) {
            Set.Start(Lane);
            Set.Feed(Lane, Data.data() + Lane * kMessageBytes, kMessageBytes, true);
        }
        for (std::size_t Lane = 0; Lane < Busy; ++Lane) {
            while (Set.Status(Lane) != TLaneStatus::Done)
                Set.Run();
            Set.Final(Lane, Digest);
        }
        benchmark::DoNotOptimize(Digest);
    }
    St.SetBytesProcessed(static_cast<std::int64_t>(St.iterations() * Busy * kMessageBytes));
    St.SetLabel(Set.Path().Name);
}

#define ORVANTA_LANE_BENCH(Engine, Algorithm)                                                                      \
    BENCHMARK(BM_SingleStream<Engine>)->Name("SingleStream/" Algorithm)->Unit(benchmark::kMicrosecond);          \
    BENCHMARK(BM_Lanes<Engine>)->Name("Lanes/" Algorithm)->Unit(benchmark::kMicrosecond);                        \
    BENCHMARK(BM_PartLanes<Engine>)                                                                              \
        ->Name("PartLanes/" Algorithm)                                                                           \
        ->Unit(benchmark::kMicrosecond)                                                                          \
        ->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(7)->Arg(9)->Arg(16);

ORVANTA_LANE_BENCH(THash_md4, "md4")
ORVANTA_LANE_BENCH(THash_md5, "md5")
ORVANTA_LANE_BENCH(THash_sha1, "sha1")
ORVANTA_LANE_BENCH(THash_sha256, "sha256")
ORVANTA_LANE_BENCH(THash_sha512, "sha512")
ORVANTA_LANE_BENCH(THash_ripemd128, "ripemd128")
ORVANTA_LANE_BENCH(THash_ripemd160, "ripemd160")

} // namespace

BENCHMARK_MAIN();
