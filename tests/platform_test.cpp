// The plain platform pieces: hex text and the share-denying file stream.

#include "TempDir.h"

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
    const std::uint8_t Bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x9C};
    EXPECT_EQ(BytesToHex(Bytes, sizeof Bytes), "000FA0FF9C");
    EXPECT_EQ(BytesToHex(Bytes, 0), "");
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
    const std::string Name = Dir.Sparse("big.bin", (std::int64_t{1} << 32) + 3);
    TFileStream S(Name);
    EXPECT_EQ(S.Size(), (std::int64_t{1} << 32) + 3);
}

TEST(FileStream, RefusesWhatItCannotOpenWithoutBlocking)
{
    TTempDir Dir;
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
