// The plain platform pieces: hex text, the file source under both readers and the
// share-denying file stream.

#include "TempDir.h"

#include "platform/FileSource.h"
#include "platform/HexText.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

TEST(HexText, TwoUpperCaseDigitsPerByteInOrder)
{
    // 0x00 and 0x0F show that a leading zero digit is kept, and 0xA0 that the high half of a byte
    // comes first: swapped halves would give 0A.
    const std::uint8_t Bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x9C};
    EXPECT_EQ(BytesToHex(Bytes, sizeof Bytes), "000FA0FF9C");
    EXPECT_EQ(BytesToHex(Bytes, 0), "");
}

TEST(FileSource, HoldsAReadLeaseWhileReadingAndGivesItBackAtOnce)
{
    TTempDir Dir;
    const std::string Name = Dir.Write("leased", "abcdef");
    // Whether a lease can be had depends on the file system and on who owns the file, so a refusal
    // skips the test and does not fail it.
    if (!ReadLeaseGranted(Name))
        GTEST_SKIP() << "no read lease here";
    const auto OpenForWriting = [&] {
        // Without O_NONBLOCK an open that meets a lease waits for it to be released; with it the
        // call fails at once with EWOULDBLOCK. errno is copied before close can overwrite it.
        const int Fd = ::open(Name.c_str(), O_WRONLY | O_NONBLOCK);
        const int Error = errno;
        if (Fd >= 0)
            ::close(Fd);
        return Fd >= 0 ? 0 : Error;
    };
    char Buffer[8];

    TFileSource Quiet;
    ASSERT_EQ(Quiet.Open(Name), TSourceStatus::Ok);
    // The buffer has room for 8 bytes and the file holds 6, so this call runs into the end of the
    // file. Quiet stays in scope past the writer's open below.
    EXPECT_EQ(Quiet.ReadFull(Buffer, sizeof Buffer), 6u);
    EXPECT_EQ(Quiet.Finish(), TSourceStatus::Ok);
    EXPECT_EQ(OpenForWriting(), 0) << "the lease ends with the read, not with the source";

    TFileSource Source;
    ASSERT_EQ(Source.Open(Name), TSourceStatus::Ok);
    // Stopping after 3 of the 6 bytes keeps the source in mid-read, so the lease is still out when
    // the writer comes.
    EXPECT_EQ(Source.Read(Buffer, 3), 3);
    // A writer's open breaks the lease: refused while it is held, the kernel signals us,
    // the handler gives it back, and the writer's next try goes through at once.
    EXPECT_EQ(OpenForWriting(), EWOULDBLOCK) << "a lease is held while reading";
    EXPECT_EQ(OpenForWriting(), 0) << "the broken lease was given back";
    EXPECT_EQ(Source.ReadFull(Buffer, sizeof Buffer), 3u);
    // The writer changed no byte; its successful open alone is enough for this result.
    EXPECT_EQ(Source.Finish(), TSourceStatus::Changed) << "a writer opened it while we read";
}

TEST(FileStream, ReadsAnExistingFileAndReportsItsSize)
{
    TTempDir Dir;
    const std::string Name = Dir.Write("data.bin", "hello, stream");
    TFileStream S(Name);
    EXPECT_EQ(S.Size(), 13);
    char Buf[32] = {};
    EXPECT_EQ(S.Read(Buf, 5), 5u);
    EXPECT_EQ(std::string(Buf, 5), "hello");
    EXPECT_EQ(S.Read(Buf, 32), 8u) << "short at the end";
    EXPECT_EQ(S.Read(Buf, 32), 0u) << "0 at the end";
}

TEST(FileStream, SizeOfAFileBeyond4GiB)
{
    TTempDir Dir;
    // A size cut to 32 bits would come out as 3.
    const std::string Name = Dir.Sparse("big.bin", (std::int64_t{1} << 32) + 3);
    TFileStream S(Name);
    EXPECT_EQ(S.Size(), (std::int64_t{1} << 32) + 3);
}

TEST(FileStream, RefusesWhatItCannotOpenWithoutBlocking)
{
    TTempDir Dir;
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test.
    const std::string Fifo = Dir.Path("pipe");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Cases[] = {Dir.Path("missing"), Dir.Path(""), Fifo, "/dev/null", ""};
    for (const std::string& Name : Cases) {
        SCOPED_TRACE(Name);
        EXPECT_THROW(TFileStream{Name}, EFOpenError);
    }
}

TEST(FileStream, DeniesSharingBothWays)
{
    TTempDir Dir;
    const std::string Name = Dir.Write("locked.txt", "abc");
    {
        TFileStream Ours(Name);
        // A flock lock belongs to the open file description, so a second open in the same process
        // conflicts just as another process would; a duplicated descriptor would not.
        const int Other = ::open(Name.c_str(), O_RDONLY);
        ASSERT_GE(Other, 0);
        EXPECT_NE(::flock(Other, LOCK_EX | LOCK_NB), 0) << "others cannot lock while we hold it";
        ::close(Other);
    }
    {
        TLockHolder Holder(Name); // another process holds a lock
        EXPECT_THROW(TFileStream{Name}, EFOpenError);
    }
    EXPECT_NO_THROW(TFileStream{Name}) << "free again once the holder is gone";
}

TEST(FileStream, NoReadPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permission bits";
    TTempDir Dir;
    const std::string Name = Dir.Write("secret", "x");
    ASSERT_EQ(::chmod(Name.c_str(), 0), 0);
    EXPECT_THROW(TFileStream{Name}, EFOpenError);
}

} // namespace
} // namespace orvanta
