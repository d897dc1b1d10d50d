// The piece job of orvanta-sum under load: tiny pieces, every engine at once, many
// threads that join, leave and join again. A lost wake-up hangs it (the test's time
// limit catches that); a race gives a wrong digest, or a report under ThreadSanitizer.

#include "multifile/Pieces.h"

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "platform/FileSource.h"
#include "tests/cli/Pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::multifile {
namespace {

class PieceJobStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        FName = (std::filesystem::temp_directory_path() / ("orvanta-piece-job-" + std::to_string(::getpid()))).string();
        std::ofstream(FName, std::ios::binary) << FData;
    }
    void TearDown() override { std::filesystem::remove(FName); }

    // Every engine, repeated up to the job's limit, so roles outnumber threads and
    // slow engines lag fast ones by the whole ring.
    static std::vector<std::unique_ptr<THashEngine>> Engines()
    {
        std::vector<std::unique_ptr<THashEngine>> Made;
        while (Made.size() < TPieceJob::kMaxEngines) {
            for (const TEngineEntry& Entry : kEngines) {
                if (Made.size() < TPieceJob::kMaxEngines)
                    Made.emplace_back(Entry.Class().Create(nullptr));
            }
        }
        return Made;
    }

    const std::string FData = Pattern((std::size_t{1} << 20) + 12345);
    std::string FName;
};

TEST_F(PieceJobStress, ManyThreadsJoiningAndLeavingGiveEveryDigest)
{
    std::vector<std::unique_ptr<THashEngine>> Expected = Engines();
    std::vector<std::string> Want;
    for (auto& Engine : Expected) {
        Engine->Init();
        Engine->Update(FData.data(), static_cast<std::uint32_t>(FData.size()));
        Want.push_back(FinishToHex(*Engine));
    }

    constexpr int kRounds = 12;
    constexpr int kHelpers = 15;
    for (int Round = 0; Round < kRounds; ++Round) {
        SCOPED_TRACE(Round);
        std::vector<std::unique_ptr<THashEngine>> Made = Engines();
        std::vector<THashEngine*> Raw;
        for (auto& Engine : Made) {
            Engine->Init();
            Raw.push_back(Engine.get());
        }
        // One page per piece and a ring of three: the reader and the engines meet at
        // the ring's ends all the time.
        TPieceBuffers Buffers(4096, 3);
        TFileSource Source;
        ASSERT_EQ(Source.Open(FName), TSourceStatus::Ok);
        const std::size_t First = Source.ReadFull(Buffers.Fill(0), Buffers.PieceSize());
        TPieceJob Job(Buffers, Source, Raw, First);

        std::vector<std::thread> Helpers;
        for (int I = 0; I < kHelpers; ++I) {
            Helpers.emplace_back([&Job, Seed = Round * 100 + I] {
                // Leaves now and then in the middle of the file, with or without a role
                // given back after progress, and comes back, as a pool's helper does
                // when other work turns up; in the end leaves for good, so that the owner
                // is left alone, and must not be left asleep.
                std::minstd_rand Random(static_cast<std::minstd_rand::result_type>(Seed + 1));
                for (auto Visits = Random() % 40; Visits > 0 && !Job.Finished(); --Visits) {
                    Job.Participate(nullptr, [&] { return Random() % 16 == 0; });
                    if (Random() % 4 == 0)
                        std::this_thread::yield();
                }
            });
        }
        Job.Participate(nullptr);
        for (std::thread& Helper : Helpers)
            Helper.join();
        ASSERT_EQ(Job.Error(), 0);
        EXPECT_EQ(Job.Bytes(), FData.size());
        EXPECT_EQ(Source.Finish(), TSourceStatus::Ok);
        for (std::size_t I = 0; I < Made.size(); ++I)
            EXPECT_EQ(FinishToHex(*Made[I]), Want[I]) << Made[I]->Algorithm();
    }
}

} // namespace
} // namespace orvanta::multifile
