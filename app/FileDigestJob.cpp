#include "FileDigestJob.h"

#include "../engine/DigestText.h"
#include "../engine/Registry.h"
#include "../platform/SecureZero.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace orvanta {

namespace {

// The list's item texts are the window's own; each names the engine it runs by the
// registry's short name, in the list's order.
constexpr struct {
    std::string_view ItemText;
    std::string_view Engine;
} kItems[] = {
    {"MD4", "md4"},
    {"MD5", "md5"},
    {"SHA-1", "sha1"},
    {"SHA-2 (256)", "sha256"},
    {"SHA-2 (384)", "sha384"},
    {"SHA-2 (512)", "sha512"},
    {"RIPEMD-128", "ripemd128"},
    {"RIPEMD-160", "ripemd160"},
    {"TIGER", "tiger"},
};

// The list is exactly the registry's entries marked for the window: each item names a
// marked engine, and there are as many items as marked entries.
constexpr bool EveryItemNamesAWindowEngine()
{
    for (const auto& Item : kItems) {
        bool Marked = false;
        for (const TEngineEntry& Entry : kEngines)
            Marked = Marked || (Entry.Name == Item.Engine && Entry.InWindowList);
        if (!Marked)
            return false;
    }
    return true;
}
constexpr std::size_t WindowEngineCount()
{
    std::size_t Count = 0;
    for (const TEngineEntry& Entry : kEngines)
        Count += Entry.InWindowList ? 1 : 0;
    return Count;
}
static_assert(EveryItemNamesAWindowEngine() && std::size(kItems) == WindowEngineCount(),
    "the algorithm list offers exactly the registry's engines marked for the window, each by its short name");

// Built on first use, not as a namespace-scope object: the class references are made at
// run time, and callers in other files may ask for the rows while static objects are
// still being constructed.
const auto& Choices()
{
    static const auto kChoices = [] {
        std::array<TAlgorithmChoice, std::size(kItems)> Rows{};
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            const TEngineEntry& Entry = EngineNamed(kItems[I].Engine);
            Rows[I] = {kItems[I].ItemText, &Entry.Class(), Entry.DigestBytes};
        }
        return Rows;
    }();
    return kChoices;
}

} // namespace

std::span<const TAlgorithmChoice> AlgorithmChoices()
{
    return Choices();
}

const TAlgorithmChoice* AlgorithmChoiceAt(int ItemIndex)
{
    const auto& Rows = Choices();
    if (ItemIndex < 0 || static_cast<std::size_t>(ItemIndex) >= Rows.size())
        return nullptr;
    return &Rows[static_cast<std::size_t>(ItemIndex)];
}

TFileDigestResult DigestStream(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, TStream& Stream, TComponent* Owner)
{
    // A row whose length disagrees with its engine is a fault of the table, not of the file.
    if (EngineClass.ClassHashSize() != static_cast<std::int32_t>(8 * DigestBytes))
        throw std::logic_error("digest length does not match the engine class");
    // Owned by Owner when there is one (it stays, wiped, until the owner goes);
    // otherwise ours to free.
    THashEngine* Engine = EngineClass.Create(Owner);
    std::unique_ptr<THashEngine> Unowned(Owner == nullptr ? Engine : nullptr);

    // To the end, wherever it is: the size the stream announces is no measure of a
    // pseudo-file, nor of a file that changes while it is read.
    Engine->Init();
    const std::uint64_t Fed = Engine->UpdateFromStreamToEnd(Stream);
    std::string Text = FinishToHex(*Engine);
    if (!Stream.IsComplete(Fed))
        return {TFileDigestStatus::ReadFailed, {}};
    return {TFileDigestStatus::Ok, std::move(Text)};
}

TFileDigestsJob::TFileDigestsJob(
    std::span<const THashEngineClass* const> Classes, std::string FileName, TComponent* Owner)
    : FClasses(Classes.begin(), Classes.end())
    , FFileName(std::move(FileName))
    , FOwner(Owner)
{
}

TFileDigestsJob::~TFileDigestsJob() = default;

bool TFileDigestsJob::Open()
{
    FOpened = true;
    const TSourceStatus Opened = FSource.Open(FFileName, {.RegularOnly = true, .Exclusive = true});
    if (Opened == TSourceStatus::Ok)
        return true;
    FStatus = TFileDigestStatus::OpenFailed;
    FReason = Opened;
    FError = FSource.Error();
    return false;
}

void TFileDigestsJob::MakeEngines()
{
    if (!FOpened || FStatus != TFileDigestStatus::Ok || FEnginesMade)
        throw std::logic_error("engines are made once, for a file that was opened");
    FEnginesMade = true;
    for (const THashEngineClass* Class : FClasses) {
        THashEngine* Engine = Class->Create(FOwner);
        if (FOwner == nullptr)
            FUnowned.emplace_back(Engine);
        Engine->Init();
        FEngines.push_back(Engine);
    }
}

void TFileDigestsJob::MakeEngines(std::span<const THashEngineClass* const> Classes)
{
    FClasses.assign(Classes.begin(), Classes.end());
    MakeEngines();
}

void TFileDigestsJob::KeepEngines()
{
    if (FOwner == nullptr)
        return;
    for (THashEngine* Engine : FEngines) {
        FOwner->RemoveComponent(Engine);
        FUnowned.emplace_back(Engine);
    }
    FOwner = nullptr;
}

void TFileDigestsJob::Run()
{
    if (!FOpened && !Open())
        return;
    if (FStatus != TFileDigestStatus::Ok)
        return;
    if (!FEnginesMade)
        MakeEngines();
    if (FEngines.empty()) {
        // Nothing to compute: what was asked is known of this version already. The file
        // closes with the job.
        return;
    }
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    const std::unique_ptr<unsigned char[]> Buffer(new unsigned char[kPiece]);
    // The file's bytes do not outlive the job, however it ends.
    struct TWipe {
        unsigned char* Data;
        ~TWipe() { SecureZero(Data, kPiece); }
    } Wipe{Buffer.get()};
    // To the end, wherever it is: the size the file announces is no measure of a
    // pseudo-file, nor of a file that changes while it is read.
    for (;;) {
        if (FCancel.load(std::memory_order_relaxed)) {
            // The engines hold what was read so far and stay with the window.
            for (THashEngine* Engine : FEngines)
                Engine->Wipe();
            FSource.Finish();
            FStatus = TFileDigestStatus::ReadFailed;
            FCancelled = true;
            return;
        }
        const std::size_t Got = FSource.ReadFull(Buffer.get(), kPiece);
        for (THashEngine* Engine : FEngines)
            Engine->Update(Buffer.get(), static_cast<std::uint32_t>(Got));
        // This thread is the only writer, so a load and a store add without a race.
        FDone.store(FDone.load(std::memory_order_relaxed) + Got, std::memory_order_relaxed);
        if (Got < kPiece) {
            for (THashEngine* Engine : FEngines)
                FDigests.push_back(FinishToHex(*Engine));
            TSourceStatus Finished = FSource.Finish();
            if (Finished == TSourceStatus::Stopped) {
                // The process was stopped meanwhile and gave its read lease back: the
                // same open file is read again from its start.
                FDigests.clear();
                Finished = FSource.Restart();
                if (Finished == TSourceStatus::Ok) {
                    for (THashEngine* Engine : FEngines)
                        Engine->Init();
                    FDone.store(0, std::memory_order_relaxed);
                    continue;
                }
            }
            if (Finished != TSourceStatus::Ok) {
                FStatus = TFileDigestStatus::ReadFailed;
                FReason = Finished;
                FError = FSource.Error();
                FDigests.clear();
            }
            return;
        }
    }
}

std::string DescribeFailure(TSourceStatus Reason, int Error)
{
    switch (Reason) {
    case TSourceStatus::Ok: return {};
    case TSourceStatus::NotRegular: return "It is not a regular file.";
    case TSourceStatus::Locked: return "Another process holds a lock on it.";
    case TSourceStatus::OpenForWriting: return "It is open for writing in another process.";
    case TSourceStatus::Changed: return "It changed while it was read.";
    // The window excludes no file; should it ever, the reason is the same to the user.
    case TSourceStatus::Excluded: return "It is the file being written.";
    case TSourceStatus::Stopped: return "It was being read when the program was stopped.";
    case TSourceStatus::OpenFailed:
    case TSourceStatus::ReadFailed: break;
    }
    switch (Error) {
    case ENOENT: return "It was not found.";
    case EISDIR: return "It is a folder.";
    case EACCES:
    case EPERM: return "Permission denied.";
    // A lease another process holds for writing, as a file server takes one, refuses a
    // reader that will not wait ("Resource temporarily unavailable" to the system).
    case EAGAIN: return "It is open for writing in another process.";
    default: break;
    }
    std::string Text = std::strerror(Error);
    return Text + ".";
}

TReadableCheck CheckReadable(const std::string& FileName)
{
    TFileSource Source;
    const TSourceStatus Status = Source.Open(FileName, {.RegularOnly = true});
    return {Status, Source.Error(), Source.Version()};
}

std::optional<TFileVersion> CurrentVersion(const std::string& FileName)
{
    const TReadableCheck Check = CheckReadable(FileName);
    if (Check.Status != TSourceStatus::Ok)
        return std::nullopt;
    return Check.Version;
}

TFileDigestResult ComputeFileDigestText(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, const std::string& FileName, TComponent* Owner)
{
    if (EngineClass.ClassHashSize() != static_cast<std::int32_t>(8 * DigestBytes))
        throw std::logic_error("digest length does not match the engine class");
    const THashEngineClass* Classes[] = {&EngineClass};
    TFileDigestsJob Job(Classes, FileName, Owner);
    Job.Run();
    if (Job.Status() != TFileDigestStatus::Ok)
        return {Job.Status(), {}};
    return {TFileDigestStatus::Ok, Job.Digests().front()};
}

} // namespace orvanta
