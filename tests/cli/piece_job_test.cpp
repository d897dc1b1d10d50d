// The piece job of orvanta-sum under load: tiny pieces, every engine at once, many
// threads that join, leave and join again; and BLAKE3, whose pieces threads hash out of
// order, from files and from a pipe whose short reads put pieces off their alignment.
// A lost wake-up hangs it (the test's time limit catches that); a race gives a wrong
// digest, or a report under ThreadSanitizer.

#include "multifile/Pieces.h"

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "platform/FileSource.h"
#include "tests/cli/Pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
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

// Helpers that join Job, leave now and then in the middle of the file (with or without a
// role given back after progress) and come back, as a pool's helpers do when other work
// turns up; in the end they leave for good, so that the owner, working it to its end, is
// left alone and must not be left asleep.
void WorkWithHelpers(TPieceJob& Job, int Helpers, int Seed)
{
    std::vector<std::thread> Threads;
    for (int I = 0; I < Helpers; ++I) {
        Threads.emplace_back([&Job, Seed = Seed * 100 + I] {
            std::minstd_rand Random(static_cast<std::minstd_rand::result_type>(Seed + 1));
            for (auto Visits = Random() % 40; Visits > 0 && !Job.Finished(); --Visits) {
                Job.Participate(nullptr, [&] { return Random() % 16 == 0; });
                if (Random() % 4 == 0)
                    std::this_thread::yield();
            }
        });
    }
    Job.Participate(nullptr);
    for (std::thread& Thread : Threads)
        Thread.join();
}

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

        WorkWithHelpers(Job, kHelpers, Round);
        ASSERT_EQ(Job.Error(), 0);
        EXPECT_EQ(Job.Bytes(), FData.size());
        EXPECT_EQ(Source.Finish(), TSourceStatus::Ok);
        for (std::size_t I = 0; I < Made.size(); ++I)
            EXPECT_EQ(FinishToHex(*Made[I]), Want[I]) << Made[I]->Algorithm();
    }
}

std::unique_ptr<THashEngine> Make(std::string_view Name)
{
    for (const TEngineEntry& Entry : kEngines) {
        if (Entry.Name == Name)
            return std::unique_ptr<THashEngine>(Entry.Class().Create(nullptr));
    }
    return nullptr;
}

// Pieces of 4 and 8 chunks in rings of 8 and of 2 (a piece can be claimed only while
// the next is out), files a piece short, whole and over, one engine or two of BLAKE3
// (each with its own claims) or BLAKE3 beside a slower one that holds the ring back.
// Where the pieces lie in the file is what makes them subtrees, not their number: a
// first read of nothing puts every whole piece one place off its number, one of half a
// piece puts them all off their subtrees' edges, and from a pipe written in odd sizes
// pieces start at any offset. Every digest must be the one of the bytes fed whole.
TEST(PieceJobTree, SubtreesHashedOutOfOrderGiveTheDigestOfTheBytes)
{
    struct TCase {
        std::size_t Piece;
        std::size_t Buffers;
        std::size_t Size;
        std::vector<std::string_view> Engines;
        bool Pipe;
        std::size_t First = SIZE_MAX; // the first read's size (SIZE_MAX: a piece)
    };
    const std::vector<TCase> Cases = {
        {4096, 8, 4097, {"blake3"}, false},
        {4096, 8, 2 * 4096, {"blake3"}, false},
        {4096, 8, 300 * 4096 - 1, {"blake3"}, false},
        {4096, 8, 300 * 4096, {"blake3", "blake3"}, false},
        {4096, 2, 300 * 4096 + 1, {"blake3"}, false},
        {4096, 8, 300 * 4096, {"blake3"}, false, 0},
        {4096, 4, 300 * 4096 + 1, {"blake3"}, false, 0},
        {8192, 8, 150 * 8192, {"blake3"}, false, 4096},
        {8192, 3, 150 * 8192 + 5, {"blake3", "sha512"}, false},
        {4096, 8, 300 * 4096 + 77, {"blake3"}, true},
        {8192, 4, 200 * 8192, {"md5", "blake3"}, true},
    };
    constexpr int kRounds = 6;
    for (std::size_t K = 0; K < Cases.size(); ++K) {
        const TCase& C = Cases[K];
        SCOPED_TRACE("case " + std::to_string(K));
        const std::string Data = Pattern(C.Size, static_cast<std::uint32_t>(K));
        std::vector<std::string> Want;
        for (const std::string_view Name : C.Engines) {
            std::unique_ptr<THashEngine> Engine = Make(Name);
            ASSERT_TRUE(Engine) << Name;
            Engine->Init();
            Engine->Update(Data.data(), static_cast<std::uint32_t>(Data.size()));
            Want.push_back(FinishToHex(*Engine));
        }
        const std::string Name = (std::filesystem::temp_directory_path()
            / ("orvanta-piece-tree-" + std::to_string(::getpid()))).string();
        std::ofstream(Name, std::ios::binary) << Data;
        for (int Round = 0; Round < kRounds; ++Round) {
            SCOPED_TRACE(Round);
            std::vector<std::unique_ptr<THashEngine>> Made;
            std::vector<THashEngine*> Raw;
            for (const std::string_view Engine : C.Engines) {
                Made.push_back(Make(Engine));
                Made.back()->Init();
                Raw.push_back(Made.back().get());
            }
            TPieceBuffers Buffers(C.Piece, C.Buffers);
            TFileSource Source;
            std::thread Writer;
            if (C.Pipe) {
                int Ends[2];
                ASSERT_EQ(::pipe(Ends), 0);
                ASSERT_EQ(Source.Adopt(Ends[0]), TSourceStatus::Ok);
                Writer = std::thread([&Data, Fd = Ends[1], Seed = Round] {
                    std::minstd_rand Random(static_cast<std::minstd_rand::result_type>(Seed + 7));
                    const std::size_t Sizes[] = {1, 1000, 4095, 4096, 8192, 12288, 3};
                    for (std::size_t At = 0; At < Data.size();) {
                        const std::size_t Take = std::min(Sizes[Random() % 7], Data.size() - At);
                        const ssize_t Put = ::write(Fd, Data.data() + At, Take);
                        if (Put <= 0)
                            break;
                        At += static_cast<std::size_t>(Put);
                    }
                    ::close(Fd);
                });
            } else {
                ASSERT_EQ(Source.Open(Name), TSourceStatus::Ok);
            }
            const std::size_t Ask = std::min(C.First, Buffers.PieceSize());
            const std::size_t First = C.Pipe
                ? static_cast<std::size_t>(std::max<ssize_t>(Source.Read(Buffers.Fill(0), Ask), 0))
                : Source.ReadFull(Buffers.Fill(0), Ask);
            TPieceJob Job(Buffers, Source, Raw, First);
            EXPECT_GT(Job.Roles(), C.Engines.size() + 1) << "BLAKE3's pieces are claimed beside its role";
            WorkWithHelpers(Job, 15, Round + static_cast<int>(K) * 10);
            if (Writer.joinable())
                Writer.join();
            ASSERT_EQ(Job.Error(), 0);
            EXPECT_EQ(Job.Bytes(), Data.size());
            for (std::size_t I = 0; I < Made.size(); ++I)
                EXPECT_EQ(FinishToHex(*Made[I]), Want[I]) << C.Engines[I];
        }
        std::filesystem::remove(Name);
    }
}

} // namespace
} // namespace orvanta::multifile
