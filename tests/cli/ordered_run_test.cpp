// The ordered run over real files, cancelled from another thread: it must end, and every
// file it finishes must have either its true digests or none and say it was cancelled. A
// cancel that cut a read short yet let a digest through shows as a wrong digest; a lost
// wake-up as a hang (the test's time limit); a race as a report under ThreadSanitizer.

#include "multifile/Workers.h"

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "tests/TempDir.h"
#include "tests/cli/Pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvanta::multifile {
namespace {

constexpr std::size_t kPiece = TFileReader::kDefaultPiece;

// Empty; one read; kept for a lane batch; a piece; several pieces.
constexpr std::size_t kSizes[] = {0, 700, 5000, 9000, 300000, 4 * kPiece + 77};

struct TFile {
    std::string Path;
    std::size_t Size = 0;
    std::vector<std::string> Hex; // the true digests, one per class read
};

// When the other thread cancels.
enum class TWhen {
    BeforeAnyItem,   // before the first item is added
    AfterFirstFile,  // once some file's reading is over
    InsideLargeRead, // while the caller's thread is between two pieces of a large file
};

struct TCancelCase {
    const char* Name;
    unsigned Jobs;
    TWhen When;
};

// The caller's thread's progress: files begun and cleared and, when armed, a stop in the
// middle of the first file that has pieces left, until the other thread has cancelled.
class TProgressProbe final : public TReadProgress {
public:
    explicit TProgressProbe(bool Armed) : FArmed(Armed) {}

    void Begin(const std::string& Name, std::int64_t Size) override
    {
        ++Begun;
        FName = Name;
        FSize = Size;
    }
    void Advance(std::uint64_t Done) override
    {
        if (!FArmed || FSize < 0 || Done >= static_cast<std::uint64_t>(FSize))
            return;
        FArmed = false;
        Inside = FName;
        InsideReached.release();
        CancelDone.acquire();
    }
    void Clear() override { ++Cleared; }

    // After the caller's thread has drained the run: lets the other thread go on if no
    // file ever stopped here.
    void Disarm()
    {
        if (std::exchange(FArmed, false))
            InsideReached.release();
    }

    int Begun = 0;
    int Cleared = 0;
    std::string Inside; // the file it stopped in
    std::binary_semaphore InsideReached{0};
    std::binary_semaphore CancelDone{0};

private:
    bool FArmed;
    std::string FName;
    std::int64_t FSize = -1;
};

class OrderedRunCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* Name : {"md5", "sha256"})
            FClasses.push_back(&EngineNamed(Name).Class());
        // Six of each size, then one of each for the items added after the cancel.
        for (std::size_t I = 0; I < 7 * std::size(kSizes); ++I) {
            TFile File;
            File.Size = kSizes[I % std::size(kSizes)];
            const std::string Data = Pattern(File.Size, static_cast<std::uint32_t>(I));
            File.Path = FDir.Write(std::to_string(I) + ".data", Data);
            for (const THashEngineClass* Class : FClasses) {
                std::unique_ptr<THashEngine> Engine(Class->Create(nullptr));
                Engine->Init();
                Engine->Update(Data.data(), static_cast<std::uint32_t>(Data.size()));
                File.Hex.push_back(FinishToHex(*Engine, THexCase::Lower));
            }
            FFiles.push_back(std::move(File));
        }
    }

    TTempDir FDir;
    std::vector<const THashEngineClass*> FClasses;
    std::vector<TFile> FFiles;
};

TEST_F(OrderedRunCancel, EveryFileEndsWithItsTrueDigestsOrCancelled)
{
    constexpr TCancelCase kCases[] = {
        {"before any item, one thread", 1, TWhen::BeforeAnyItem},
        {"before any item, every processor", 0, TWhen::BeforeAnyItem},
        {"after a file, one thread", 1, TWhen::AfterFirstFile},
        {"after a file, every processor", 0, TWhen::AfterFirstFile},
        {"inside a large read, one thread", 1, TWhen::InsideLargeRead},
        {"inside a large read, every processor", 0, TWhen::InsideLargeRead},
    };
    const std::size_t Later = FFiles.size() - std::size(kSizes); // added after the cancel
    for (const TCancelCase& Case : kCases) {
        SCOPED_TRACE(Case.Name);
        TProgressProbe Probe(Case.When == TWhen::InsideLargeRead);
        TOrderedRun Run(Case.Jobs, Probe);
        std::vector<TOutcome> Outcomes(FFiles.size());
        std::vector<std::size_t> Order;
        const auto Add = [&](std::size_t I) {
            Run.Add(FFiles[I].Path, FClasses, [&Outcomes, &Order, I](const TOutcome& Outcome) {
                Outcomes[I] = Outcome;
                Order.push_back(I);
            });
        };

        std::atomic<bool> FirstBatchOver{false};
        std::thread Canceller([&] {
            if (Case.When == TWhen::AfterFirstFile) {
                while (Run.FilesFinished() == 0 && !FirstBatchOver.load())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            } else if (Case.When == TWhen::InsideLargeRead) {
                Probe.InsideReached.acquire();
            }
            Run.Cancel();
            Probe.CancelDone.release();
        });
        if (Case.When == TWhen::BeforeAnyItem)
            Canceller.join();
        for (std::size_t I = 0; I < Later; ++I)
            Add(I);
        Run.Drain();
        FirstBatchOver.store(true);
        Probe.Disarm();
        if (Canceller.joinable())
            Canceller.join();
        for (std::size_t I = Later; I < FFiles.size(); ++I)
            Add(I);
        Run.Drain();

        ASSERT_EQ(Order.size(), FFiles.size());
        std::uint64_t DigestedBytes = 0;
        std::size_t Digested = 0;
        for (std::size_t I = 0; I < FFiles.size(); ++I) {
            SCOPED_TRACE(FFiles[I].Path);
            EXPECT_EQ(Order[I], I); // finished in the order added
            const TReadResult& Read = Outcomes[I].Read;
            if (Read.Status == TSourceStatus::Ok) {
                EXPECT_EQ(Outcomes[I].Hex, FFiles[I].Hex);
                DigestedBytes += FFiles[I].Size;
                ++Digested;
                continue;
            }
            EXPECT_TRUE(Read.Cancelled()) << Read.Reason();
            EXPECT_EQ(Read.Reason(), "cancelled");
            EXPECT_TRUE(Outcomes[I].Hex.empty());
            EXPECT_LE(Read.Bytes, FFiles[I].Size);
            if (I >= Later) {
                EXPECT_EQ(Read.Bytes, 0u); // added after the cancel: never opened
            }
        }
        EXPECT_EQ(Digested + std::count_if(Outcomes.begin(), Outcomes.end(),
                                 [](const TOutcome& Outcome) { return Outcome.Read.Cancelled(); }),
            FFiles.size());
        EXPECT_LT(Digested, FFiles.size()); // the later items at least
        EXPECT_TRUE(Run.Cancelled());
        EXPECT_EQ(Run.FilesFinished(), FFiles.size());
        EXPECT_GE(Run.BytesRead(), DigestedBytes);
        // A progress begun is cleared, whether the file ended whole or cancelled.
        EXPECT_EQ(Probe.Begun, Probe.Cleared);

        if (Case.When == TWhen::BeforeAnyItem) {
            EXPECT_EQ(Digested, 0u);
            EXPECT_EQ(Run.BytesRead(), 0u);
            EXPECT_EQ(Probe.Begun, 0); // no file opened
        }
        if (Case.When == TWhen::AfterFirstFile) {
            EXPECT_GE(Digested, 1u);
        }
        if (Case.When == TWhen::InsideLargeRead && Case.Jobs == 1) {
            // On one thread the items run one after the other as they are added: those
            // before the file it stopped in are whole, that one stops at its next piece,
            // and none after it is opened.
            std::size_t Stopped = FFiles.size();
            for (std::size_t I = 0; I < FFiles.size(); ++I)
                if (FFiles[I].Path == Probe.Inside)
                    Stopped = I;
            ASSERT_LT(Stopped, Later);
            for (std::size_t I = 0; I < Stopped; ++I)
                EXPECT_EQ(Outcomes[I].Read.Status, TSourceStatus::Ok) << FFiles[I].Path;
            EXPECT_TRUE(Outcomes[Stopped].Read.Cancelled());
            EXPECT_GT(Outcomes[Stopped].Read.Bytes, 0u);
            EXPECT_LT(Outcomes[Stopped].Read.Bytes, FFiles[Stopped].Size);
            for (std::size_t I = Stopped + 1; I < FFiles.size(); ++I) {
                EXPECT_TRUE(Outcomes[I].Read.Cancelled()) << FFiles[I].Path;
                EXPECT_EQ(Outcomes[I].Read.Bytes, 0u) << FFiles[I].Path;
            }
        }
    }
}

// Files longer than a piece with one lane algorithm, many at once: read by lanes as
// streams where the lanes hold (always at one thread), some carried from run to run,
// while another thread cancels once about half the bytes are read. Each file ends with
// its true digest or cancelled with none, and none after the cancel is opened.
TEST(OrderedRunStreams, CancelledMidwayEachFileWholeOrCancelled)
{
    TTempDir Dir;
    const THashEngineClass* const Class = &EngineNamed("md5").Class();
    struct TLong {
        std::string Path;
        std::size_t Size;
        std::string Hex;
    };
    std::vector<TLong> Files;
    std::uint64_t Total = 0;
    for (std::size_t I = 0; I < 48; ++I) {
        const std::size_t Size = I % 3 == 0 ? 6000 + 97 * I : (1 + I % 7) * kPiece + 61 * I;
        const std::string Data = Pattern(Size, static_cast<std::uint32_t>(I));
        std::unique_ptr<THashEngine> Engine(Class->Create(nullptr));
        Engine->Init();
        Engine->Update(Data.data(), static_cast<std::uint32_t>(Data.size()));
        Files.push_back({Dir.Write("long" + std::to_string(I), Data), Size, FinishToHex(*Engine, THexCase::Lower)});
        Total += Size;
    }
    for (const unsigned Jobs : {1u, 0u}) {
        for (const bool Cancel : {false, true}) {
            SCOPED_TRACE(std::string(Cancel ? "cancelled" : "whole") + ", jobs " + std::to_string(Jobs));
            TProgressProbe Progress(false);
            TOrderedRun Run(Jobs, Progress);
            std::vector<TOutcome> Outcomes(Files.size());
            std::atomic<bool> Over{false};
            std::thread Canceller([&] {
                while (Cancel && !Over.load() && Run.BytesRead() < Total / 2)
                    std::this_thread::yield();
                if (Cancel)
                    Run.Cancel();
            });
            for (std::size_t I = 0; I < Files.size(); ++I)
                Run.Add(Files[I].Path, {Class}, [&Outcomes, I](const TOutcome& Outcome) { Outcomes[I] = Outcome; });
            Run.Drain();
            Over.store(true);
            Canceller.join();
            std::size_t Whole = 0;
            for (std::size_t I = 0; I < Files.size(); ++I) {
                SCOPED_TRACE(Files[I].Path);
                const TReadResult& Read = Outcomes[I].Read;
                if (Read.Status == TSourceStatus::Ok) {
                    EXPECT_EQ(Outcomes[I].Hex, std::vector<std::string>{Files[I].Hex});
                    EXPECT_EQ(Read.Bytes, Files[I].Size);
                    ++Whole;
                    continue;
                }
                EXPECT_TRUE(Cancel);
                EXPECT_EQ(Read.Reason(), "cancelled");
                EXPECT_TRUE(Outcomes[I].Hex.empty());
                EXPECT_LE(Read.Bytes, Files[I].Size);
            }
            EXPECT_EQ(Run.FilesFinished(), Files.size());
            if (!Cancel) {
                EXPECT_EQ(Whole, Files.size());
            }
        }
    }
}

} // namespace
} // namespace orvanta::multifile
