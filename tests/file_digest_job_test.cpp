// The file digest job on real files and on streams that fail part-way.

#include "EngineTestSupport.h"
#include "TempDir.h"

#include "app/FileDigestJob.h"
#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

const TAlgorithmChoice& Row(int Index)
{
    const TAlgorithmChoice* Choice = AlgorithmChoiceAt(Index);
    if (Choice == nullptr)
        throw std::logic_error("no such row");
    return *Choice;
}

TFileDigestResult RunJob(int RowIndex, const std::string& FileName, TComponent* Owner = nullptr)
{
    const TAlgorithmChoice& C = Row(RowIndex);
    return ComputeFileDigestText(*C.EngineClass, C.DigestBytes, FileName, Owner);
}

TEST(AlgorithmChoices, RowsMatchTheirEngines)
{
    struct Expected {
        const char* ItemText;
        const char* Algorithm;
        std::size_t DigestBytes;
    };
    const Expected Table[] = {{"MD4", "MD4", 16}, {"MD5", "MD5", 16}, {"SHA-1", "SHA1", 20},
        {"SHA-2 (256)", "SHA256", 32}, {"SHA-2 (384)", "SHA384", 48}, {"SHA-2 (512)", "SHA512", 64},
        {"RIPEMD-128", "RipeMD-128", 16}, {"RIPEMD-160", "RipeMD-160", 20}, {"TIGER", "Tiger", 24}};
    const auto Rows = AlgorithmChoices();
    ASSERT_EQ(Rows.size(), std::size(Table));
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        SCOPED_TRACE(Table[I].ItemText);
        EXPECT_EQ(Rows[I].ItemText, Table[I].ItemText);
        EXPECT_EQ(Rows[I].EngineClass->ClassAlgorithm(), Table[I].Algorithm);
        EXPECT_EQ(Rows[I].DigestBytes, Table[I].DigestBytes);
        EXPECT_EQ(static_cast<int>(Rows[I].DigestBytes) * 8, Rows[I].EngineClass->ClassHashSize());
        EXPECT_EQ(AlgorithmChoiceAt(static_cast<int>(I)), &Rows[I]);
    }
    EXPECT_EQ(AlgorithmChoiceAt(-1), nullptr);
    EXPECT_EQ(AlgorithmChoiceAt(static_cast<int>(Rows.size())), nullptr);
}

TEST(FileDigestJob, DigestsWholeFiles)
{
    TTempDir Dir;
    struct Case {
        std::string Content;
        std::string Md4, Md5; // empty: compare with the engine fed in one call
    };
    const Case Cases[] = {
        {"", "31D6CFE0D16AE931B73C59D7E0C089C0", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "A448017AAF21D8525FC10AE87AA6729D", "900150983CD24FB0D6963F7D28E17F72"},
        {PatternBytes(8192), "", ""},
        {PatternBytes(8193), "", ""},
        {PatternBytes(3 * 8192), "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Content.size());
        const std::string Name = Dir.Write("f", C.Content);
        for (int RowIndex : {0, 1}) {
            const std::string& Known = RowIndex == 0 ? C.Md4 : C.Md5;
            const std::string Expected = Known.empty() ? DigestHex(*Row(RowIndex).EngineClass, C.Content) : Known;
            const TFileDigestResult R = RunJob(RowIndex, Name);
            EXPECT_EQ(R.Status, TFileDigestStatus::Ok);
            EXPECT_EQ(R.DigestText, Expected);
            EXPECT_EQ(RunJob(RowIndex, Name).DigestText, R.DigestText) << "twice, same text";
        }
    }
}

TEST(FileDigestJob, EngineStaysWithTheOwnerWiped)
{
    TTempDir Dir;
    const std::string Name = Dir.Write("abc", "abc");
    TComponent Owner;
    EXPECT_EQ(RunJob(1, Name, &Owner).Status, TFileDigestStatus::Ok);
    EXPECT_EQ(RunJob(1, Name, &Owner).Status, TFileDigestStatus::Ok);
    ASSERT_EQ(Owner.ComponentCount(), 2) << "a fresh engine every run";
    auto* E = dynamic_cast<THash_md5*>(Owner.Components(1));
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(TEngineProbe::AllZero(*E));

    EXPECT_EQ(RunJob(1, Dir.Path("missing"), &Owner).Status, TFileDigestStatus::OpenFailed);
    EXPECT_EQ(Owner.ComponentCount(), 2) << "no engine for a file that did not open";
}

TEST(FileDigestJob, FilesThatCannotBeOpened)
{
    TTempDir Dir;
    const std::string Fifo = Dir.Path("pipe");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Locked = Dir.Write("locked", "abc");
    TLockHolder Holder(Locked);
    for (const std::string& Name : {Dir.Path("missing"), Dir.Path(""), Fifo, Locked, std::string()}) {
        SCOPED_TRACE(Name);
        const TFileDigestResult R = RunJob(1, Name);
        EXPECT_EQ(R.Status, TFileDigestStatus::OpenFailed);
        EXPECT_EQ(R.DigestText, "");
    }
}

TEST(FileDigestJob, FileWithoutReadPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permission bits";
    TTempDir Dir;
    const std::string Name = Dir.Write("secret", "abc");
    ASSERT_EQ(::chmod(Name.c_str(), 0), 0);
    EXPECT_EQ(RunJob(1, Name).Status, TFileDigestStatus::OpenFailed);
}

// Announces Size bytes but delivers only the first Delivered of them, as a file that
// shrinks or fails while it is read does.
class TShortStream : public TStream {
public:
    TShortStream(std::int64_t Size, std::uint64_t Delivered) : FSize(Size), FLeft(Delivered) {}
    std::uint32_t Read(void* Buffer, std::uint32_t Count) override
    {
        const auto Got = static_cast<std::uint32_t>(std::min<std::uint64_t>(Count, FLeft));
        std::memset(Buffer, 'z', Got);
        FLeft -= Got;
        return Got;
    }
    std::int64_t Size() override { return FSize; }

private:
    std::int64_t FSize;
    std::uint64_t FLeft;
};

TEST(FileDigestJob, ShortReadGivesNoDigest)
{
    struct Case {
        std::int64_t Size;
        std::uint64_t Delivered;
    };
    for (const Case C : {Case{100, 50}, Case{8192 * 3, 8192}, Case{1, 0}, Case{20000, 19999}}) {
        SCOPED_TRACE(C.Size);
        TShortStream S(C.Size, C.Delivered);
        const TFileDigestResult R = DigestStream(ClassOf<THash_md5>(), 16, S, nullptr);
        EXPECT_EQ(R.Status, TFileDigestStatus::ReadFailed);
        EXPECT_EQ(R.DigestText, "");
    }
    TShortStream Whole(100, 100);
    EXPECT_EQ(DigestStream(ClassOf<THash_md5>(), 16, Whole, nullptr).DigestText,
        DigestHex(ClassOf<THash_md5>(), std::string(100, 'z')));
}

TEST(FileDigestJob, FileOf4GiBAndMoreIsDigestedOverEveryByte)
{
#if !ORVANTA_BIG_FILE_TESTS
    GTEST_SKIP() << "reads 4 GiB; run in the optimised build only";
#endif
    TTempDir Dir;
    const std::string Name = Dir.Sparse("big", (std::int64_t{1} << 32) + 3);
    EXPECT_EQ(RunJob(0, Name).DigestText, "E21AA64F0C27A93F665BAD7F1237FA75");
    EXPECT_EQ(RunJob(1, Name).DigestText, "4CA27E0AA2E7592739CA3DE160D1C3A6");
}

} // namespace
} // namespace orvanta
