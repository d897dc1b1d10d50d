#include "FileDigestJob.h"

#include "../engine/Hashmd4.h"
#include "../engine/Hashmd5.h"
#include "../engine/Hashripemd128.h"
#include "../engine/Hashripemd160.h"
#include "../engine/Hashsha1.h"
#include "../engine/Hashsha256.h"
#include "../engine/Hashsha512.h"
#include "../engine/Hashtiger.h"
#include "../platform/HexText.h"
#include "../platform/SecureZero.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

namespace {

// Built on first use, not as a namespace-scope object: the class references are made at
// run time, and callers in other files (the benchmark's registration) ask for the rows
// while static objects are still being constructed.
const auto& Choices()
{
    static const std::array kChoices{
        TAlgorithmChoice{"MD4", &ClassOf<THash_md4>(), 16},
        TAlgorithmChoice{"MD5", &ClassOf<THash_md5>(), 16},
        TAlgorithmChoice{"SHA-1", &ClassOf<THash_sha1>(), 20},
        TAlgorithmChoice{"SHA-2 (256)", &ClassOf<THash_sha256>(), 32},
        TAlgorithmChoice{"SHA-2 (384)", &ClassOf<THash_sha384>(), 48},
        TAlgorithmChoice{"SHA-2 (512)", &ClassOf<THash_sha512>(), 64},
        TAlgorithmChoice{"RIPEMD-128", &ClassOf<THash_ripemd128>(), 16},
        TAlgorithmChoice{"RIPEMD-160", &ClassOf<THash_ripemd160>(), 20},
        TAlgorithmChoice{"TIGER", &ClassOf<THash_tiger>(), 24},
    };
    return kChoices;
}

// Counts what the file really delivered, so a short read cannot pass for the whole file.
class TCountingStream final : public TStream {
public:
    explicit TCountingStream(TStream& Inner) : FInner(Inner) {}

    std::uint32_t Read(void* Buffer, std::uint32_t Count) override
    {
        const std::uint32_t Got = FInner.Read(Buffer, Count);
        FDelivered += Got;
        return Got;
    }
    std::int64_t Size() override { return FInner.Size(); }
    std::uint64_t Delivered() const { return FDelivered; }

private:
    TStream& FInner;
    std::uint64_t FDelivered = 0;
};

// The feeder takes a 32-bit count; bigger files go in pieces that are a whole number of
// its 8192-byte reads, so every byte is read exactly once and in order.
constexpr std::uint64_t kMaxPiece = std::uint64_t{1} << 31;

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
    TCountingStream Counted(Stream);
    const std::int64_t Announced = Counted.Size();
    const std::uint64_t Size = Announced > 0 ? static_cast<std::uint64_t>(Announced) : 0;

    // Owned by Owner when there is one (it stays, wiped, until the owner goes);
    // otherwise ours to free.
    THashEngine* Engine = EngineClass.Create(Owner);
    std::unique_ptr<THashEngine> Unowned(Owner == nullptr ? Engine : nullptr);

    Engine->Init();
    for (std::uint64_t Left = Size; Left > 0;) {
        const auto Piece = static_cast<std::uint32_t>(std::min(Left, kMaxPiece));
        Engine->UpdateFromStream(Counted, Piece);
        Left -= Piece;
    }
    std::vector<std::uint8_t> Digest(DigestBytes);
    Engine->Final(Digest.data());

    TFileDigestResult Result;
    if (Counted.Delivered() != Size) {
        Result.Status = TFileDigestStatus::ReadFailed;
    } else {
        Result.DigestText = BytesToHex(Digest.data(), Digest.size());
    }
    SecureZero(Digest.data(), Digest.size());
    return Result;
}

TFileDigestResult ComputeFileDigestText(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, const std::string& FileName, TComponent* Owner)
{
    std::optional<TFileStream> Stream;
    try {
        Stream.emplace(FileName);
    } catch (const Exception&) {
        // Why it failed is the platform's text; the user is told only that it did.
        return {TFileDigestStatus::OpenFailed, {}};
    }
    return DigestStream(EngineClass, DigestBytes, *Stream, Owner);
}

} // namespace orvanta
