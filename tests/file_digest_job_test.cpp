// The file digest job on real files and on streams that fail part-way.

#include "EngineTestSupport.h"
#include "TempDir.h"

#include "app/FileDigestJob.h"
#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Digests temporary files and made-up streams, then checks the text, the status and the engines
// left behind. A row index ties the tests together: it selects the same algorithm in kRows and in
// AlgorithmChoices, and Row and RunJob turn it into the arguments of ComputeFileDigestText.
// DigestStream is called directly where a stream has to fail part-way. The TFileDigestsJob tests
// construct a job, call Run and then read its status, reason and digests.
const TAlgorithmChoice& Row(int Index)
{
    const TAlgorithmChoice* Choice = AlgorithmChoiceAt(Index);
    if (Choice == nullptr)
        throw std::logic_error("no such row");
    return *Choice;
}

// The digest length comes from the same row as the engine class, so the two cannot disagree in a
// test.
TFileDigestResult RunJob(int RowIndex, const std::string& FileName, TComponent* Owner = nullptr)
{
    const TAlgorithmChoice& C = Row(RowIndex);
    return ComputeFileDigestText(*C.EngineClass, C.DigestBytes, FileName, Owner);
}

// Every row of the list, in list order, with its engine and the digests of two messages
// the algorithms' publications give.
struct TRowCase {
    // The list's wording, which can differ from the engine's own name: "SHA-2 (256)" here against
    // "SHA256" in Algorithm.
    const char* ItemText;
    const char* Algorithm;
    std::size_t DigestBytes;
    // Upper-case hex, two digits a byte, so 16 digest bytes make 32 characters. The tests compare
    // it as exact text, case included.
    const char* OfEmpty;
    const char* OfAbc;
};
// Order matters: tests use a position here as the row index, and several pass a literal 0 for MD4
// or 1 for MD5. A row inserted before those shifts them.
const TRowCase kRows[] = {
    {"MD4", "MD4", 16, "31D6CFE0D16AE931B73C59D7E0C089C0", "A448017AAF21D8525FC10AE87AA6729D"},
    {"MD5", "MD5", 16, "D41D8CD98F00B204E9800998ECF8427E", "900150983CD24FB0D6963F7D28E17F72"},
    {"SHA-1", "SHA1", 20, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"SHA-2 (256)", "SHA256", 32, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"SHA-2 (384)", "SHA384", 48,
        "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B",
        "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
    {"SHA-2 (512)", "SHA512", 64,
        "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
        "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E",
        "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
        "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
    {"RIPEMD-128", "RipeMD-128", 16, "CDF26213A150DC3ECB610F18F6B38B46", "C14A12199C66E4BA84636B0F69144C77"},
    {"RIPEMD-160", "RipeMD-160", 20, "9C1185A5C5E9FC54612808977EE8F548B2258D31",
        "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
    {"TIGER", "Tiger", 24, "3293AC630C13F0245F92BBB1766E16167A4E58492DDE73F3",
        "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"},
};

TEST(AlgorithmChoices, RowsMatchTheirEngines)
{
    const auto Rows = AlgorithmChoices();
    // Has to stop the test on a mismatch, because the loop indexes kRows by the size of Rows.
    ASSERT_EQ(Rows.size(), std::size(kRows));
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        SCOPED_TRACE(kRows[I].ItemText);
        EXPECT_EQ(Rows[I].ItemText, kRows[I].ItemText);
        EXPECT_EQ(Rows[I].EngineClass->ClassAlgorithm(), kRows[I].Algorithm);
        EXPECT_EQ(Rows[I].DigestBytes, kRows[I].DigestBytes);
        // ClassHashSize counts bits and DigestBytes counts bytes: SHA-1 has 20 * 8 = 160.
        EXPECT_EQ(static_cast<int>(Rows[I].DigestBytes) * 8, Rows[I].EngineClass->ClassHashSize());
        // Compares addresses, so the lookup must return the list's own element and not a copy with
        // equal contents.
        EXPECT_EQ(AlgorithmChoiceAt(static_cast<int>(I)), &Rows[I]);
    }
    // The two nearest indexes outside the list, one below the first row and one past the last,
    // must give null instead of an out-of-range element.
    EXPECT_EQ(AlgorithmChoiceAt(-1), nullptr);
    EXPECT_EQ(AlgorithmChoiceAt(static_cast<int>(Rows.size())), nullptr);
}

// The rows as seen while static objects are still being built.
const std::vector<TAlgorithmChoice> kRowsDuringStartUp(AlgorithmChoices().begin(), AlgorithmChoices().end());

TEST(AlgorithmChoices, UsableDuringStaticInitialisation)
{
    // Compares the list as it is now with the copy taken during start-up. Had the table been
    // filled by a later static initialiser, that copy would be short or hold unset fields.
    const auto Rows = AlgorithmChoices();
    ASSERT_EQ(kRowsDuringStartUp.size(), Rows.size());
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        EXPECT_EQ(kRowsDuringStartUp[I].ItemText, Rows[I].ItemText);
        EXPECT_EQ(kRowsDuringStartUp[I].EngineClass, Rows[I].EngineClass);
        // Equality alone would also hold if both pointers were null.
        EXPECT_NE(kRowsDuringStartUp[I].EngineClass, nullptr);
        EXPECT_EQ(kRowsDuringStartUp[I].DigestBytes, Rows[I].DigestBytes);
    }
}

TEST(FileDigestJob, EveryRowDigestsWholeFiles)
{
    TTempDir Dir;
    const std::string Empty = Dir.Write("empty", "");
    const std::string Abc = Dir.Write("abc", "abc");
    // Around the job's 8192-byte reads: one whole read, one byte more, several and a rest.
    const std::vector<std::string> Contents{PatternBytes(8192), PatternBytes(8193), PatternBytes(3 * 8192 + 5)};
    // File names are built from the content sizes, 8192, 8193 and 24581. Another pattern of an
    // equal size would overwrite an earlier file.
    std::vector<std::string> Files;
    for (const std::string& Content : Contents)
        Files.push_back(Dir.Write("pattern" + std::to_string(Content.size()), Content));

    for (std::size_t I = 0; I < std::size(kRows); ++I) {
        SCOPED_TRACE(kRows[I].ItemText);
        // A new owner for each row, so the engine count below starts from zero and covers this
        // row's runs alone.
        TComponent Owner;
        const auto Run = [&](const std::string& Name) {
            const TFileDigestResult R = RunJob(static_cast<int>(I), Name, &Owner);
            EXPECT_EQ(R.Status, TFileDigestStatus::Ok);
            return R.DigestText;
        };
        EXPECT_EQ(Run(Empty), kRows[I].OfEmpty);
        EXPECT_EQ(Run(Abc), kRows[I].OfAbc);
        EXPECT_EQ(Run(Abc), kRows[I].OfAbc) << "twice, same text";
        // The expected value comes from one update with the whole message in memory, so a byte
        // lost or repeated between the job's reads shows up as a difference.
        for (std::size_t K = 0; K < Files.size(); ++K)
            EXPECT_EQ(Run(Files[K]), DigestHex(*Row(static_cast<int>(I)).EngineClass, Contents[K]));

        // A fresh engine of the row's class for every run, left with the owner, wiped.
        ASSERT_EQ(Owner.ComponentCount(), static_cast<int>(3 + Files.size()));
        // Six engines for a row: one from the empty file, two from "abc" and three from the
        // patterns.
        for (int K = 0; K < Owner.ComponentCount(); ++K) {
            const auto* Made = dynamic_cast<const THashEngine*>(Owner.Components(K));
            ASSERT_NE(Made, nullptr);
            EXPECT_EQ(&Made->ClassType(), Row(static_cast<int>(I)).EngineClass);
            // A finished engine must be back in its uninitialised state, although its owner still
            // keeps it alive.
            EXPECT_FALSE(Made->IsInitialized());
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
    // Index 1 is the engine of the second run. The cast gives null if the job made an engine of
    // another class.
    auto* E = dynamic_cast<THash_md5*>(Owner.Components(1));
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(TEngineProbe::AllZero(*E));

    // The count staying at 2 shows that the file is opened before an engine is created.
    EXPECT_EQ(RunJob(1, Dir.Path("missing"), &Owner).Status, TFileDigestStatus::OpenFailed);
    EXPECT_EQ(Owner.ComponentCount(), 2) << "no engine for a file that did not open";
}

TEST(FileDigestJob, FilesThatCannotBeOpened)
{
    TTempDir Dir;
    const std::string Fifo = Dir.Path("pipe");
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so a
    // job that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Locked = Dir.Write("locked", "abc");
    // Must live until the loop ends, or the locked file would become readable.
    TLockHolder Holder(Locked);
    // Dir.Path("") names the directory itself, while the last entry is a name with no characters
    // at all.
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
    // Mode 0 takes read permission from the owner too, so the open fails for the very user who
    // wrote the file.
    ASSERT_EQ(::chmod(Name.c_str(), 0), 0);
    EXPECT_EQ(RunJob(1, Name).Status, TFileDigestStatus::OpenFailed);
}

// Announces Size bytes but delivers only the first Delivered of them, as a file that
// shrinks or fails while it is read does.
class TShortStream : public TStream {
public:
    // The two numbers are independent: Size is just what the stream claims, and Delivered limits
    // what Read hands out.
    TShortStream(std::int64_t Size, std::uint64_t Delivered) : FSize(Size), FLeft(Delivered) {}
    std::uint32_t Read(void* Buffer, std::uint32_t Count) override
    {
        // The minimum is taken in 64 bits and cannot exceed Count, so narrowing it loses nothing.
        // Once FLeft is 0, every further call returns 0, as at the end of a file.
        const auto Got = static_cast<std::uint32_t>(std::min<std::uint64_t>(Count, FLeft));
        std::memset(Buffer, 'z', Got);
        FLeft -= Got;
        return Got;
    }
    // Keeps reporting the announced size however little has been delivered, which is what lets the
    // job notice the shortfall.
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
    // The shortfalls differ in place: inside the first read, exactly after one whole 8192-byte
    // read, before any byte, and one byte before the end. With 20000 announced, the third read
    // gets 3615 bytes of the 3616 still due.
    for (const Case C : {Case{100, 50}, Case{8192 * 3, 8192}, Case{1, 0}, Case{20000, 19999}}) {
        SCOPED_TRACE(C.Size);
        TShortStream S(C.Size, C.Delivered);
        const TFileDigestResult R = DigestStream(ClassOf<THash_md5>(), 16, S, nullptr);
        EXPECT_EQ(R.Status, TFileDigestStatus::ReadFailed);
        EXPECT_EQ(R.DigestText, "");
    }
    // The control case: the same stream delivering all it announced does give a digest, so the
    // failures above come from the missing bytes.
    TShortStream Whole(100, 100);
    EXPECT_EQ(DigestStream(ClassOf<THash_md5>(), 16, Whole, nullptr).DigestText,
        DigestHex(ClassOf<THash_md5>(), std::string(100, 'z')));
}

TEST(FileDigestJob, FileOf4GiBAndMoreIsDigestedOverEveryByte)
{
#if !ORVANTA_BIG_FILE_TESTS
    // The skip returns from the test, so the code below is still compiled but does not run.
    GTEST_SKIP() << "reads 4 GiB; run in the optimised build only";
#endif
    TTempDir Dir;
    // The size is 4294967299 bytes; a length cut to 32 bits would be 3. The 64-bit operand is
    // needed because shifting a 32-bit int by 32 is undefined.
    const std::string Name = Dir.Sparse("big", (std::int64_t{1} << 32) + 3);
    EXPECT_EQ(RunJob(0, Name).DigestText, "E21AA64F0C27A93F665BAD7F1237FA75");
    EXPECT_EQ(RunJob(1, Name).DigestText, "4CA27E0AA2E7592739CA3DE160D1C3A6");
}

} // namespace
} // namespace orvanta

namespace orvanta {
namespace {

// Why a file could not be digested, as the window's error boxes say it below their text.
TEST(FileDigestsJob, SaysWhyAFileCannotBeRead)
{
    TTempDir Dir;
    const std::string Fifo = Dir.Path("pipe");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Written = Dir.Write("written", "abc");
    // Writer and Holder both have to outlive the loop, since each keeps its file in the state that
    // its case expects.
    const TFileHolder Writer(Written, TFileHolder::THold::OpenForWriting);
    const std::string Locked = Dir.Write("locked", "abc");
    const TLockHolder Holder(Locked);
    struct TCase {
        std::string Name;
        std::string Reason;
    };
    const TCase Cases[] = {
        {Dir.Path("missing"), "It was not found."},
        {Dir.Path(""), "It is a folder."},
        {Fifo, "It is not a regular file."},
        {Written, "It is open for writing in another process."},
        {Locked, "Another process holds a lock on it."},
    };
    // The job takes a list of classes, so a single algorithm is passed as an array of one.
    const THashEngineClass* Md5[] = {Row(1).EngineClass};
    for (const TCase& C : Cases) {
        TComponent Owner;
        TFileDigestsJob Job(Md5, C.Name, &Owner);
        // Status, Reason and Error describe the outcome of Run, so they are read after it.
        Job.Run();
        EXPECT_EQ(Job.Status(), TFileDigestStatus::OpenFailed) << C.Name;
        EXPECT_EQ(DescribeFailure(Job.Reason(), Job.Error()), C.Reason) << C.Name;
        EXPECT_EQ(Owner.ComponentCount(), 0) << C.Name; // no engine for a file not opened
    }
    // No case above ends in these two reasons, so their wording is checked by calling
    // DescribeFailure directly.
    EXPECT_EQ(DescribeFailure(TSourceStatus::Changed, 0), "It changed while it was read.");
    // Here the second argument decides the text: the system's message for that errno value, closed
    // with a full stop.
    EXPECT_EQ(DescribeFailure(TSourceStatus::ReadFailed, EIO), "Input/output error.");
}

// Several algorithms in one read give what each gives alone; the version is the file's.
TEST(FileDigestsJob, OneReadThroughSeveralEngines)
{
    TTempDir Dir;
    const std::string File = Dir.Write("abc.txt", "abc");
    std::vector<const THashEngineClass*> Classes;
    for (const TAlgorithmChoice& C : AlgorithmChoices())
        Classes.push_back(C.EngineClass);
    TFileDigestsJob Job(Classes, File, nullptr);
    Job.Run();
    ASSERT_EQ(Job.Status(), TFileDigestStatus::Ok);
    // Guards the indexing below: a job that gave fewer digests would otherwise be read past its
    // end.
    ASSERT_EQ(Job.Digests().size(), std::size(kRows));
    for (std::size_t I = 0; I < std::size(kRows); ++I)
        EXPECT_EQ(Job.Digests()[I], kRows[I].OfAbc) << kRows[I].ItemText;
    // Bytes are counted once per file, not once per engine: nine engines over "abc" still make 3,
    // not 27.
    EXPECT_EQ(Job.BytesDone(), 3U);
    // CurrentVersion returns an optional, so the job's version is wrapped to match. An empty
    // result would compare unequal and fail here.
    EXPECT_EQ(CurrentVersion(File), std::optional(Job.Version()));

    // Rewritten in place, same size: another version.
    Dir.Write("abc.txt", "abd");
    EXPECT_NE(CurrentVersion(File), std::optional(Job.Version()));
}

TEST(FileDigestsJob, ACancelledJobGivesNoDigest)
{
    TTempDir Dir;
    const std::string File = Dir.Write("abc.txt", std::string(1 << 20, 'a'));
    const THashEngineClass* Md5[] = {Row(1).EngineClass};
    TFileDigestsJob Job(Md5, File, nullptr);
    // Cancelling before Run needs no second thread or timing, and requires that Run keeps an
    // earlier request instead of clearing it.
    Job.Cancel();
    Job.Run();
    EXPECT_TRUE(Job.Cancelled());
    // A cancelled job shares this status with a real read error, so a caller has to ask
    // Cancelled() to tell them apart.
    EXPECT_EQ(Job.Status(), TFileDigestStatus::ReadFailed);
    EXPECT_TRUE(Job.Digests().empty());
}

} // namespace
} // namespace orvanta
