// Whole-file reads with a bound: each kind of file that cannot be read gets its own status, and no
// read waits on a FIFO or takes more memory than the bound.
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/platform/temp_folder.h"

namespace {

using platform::ReadStatus;

// Fixture with a temporary folder; Write puts a file with the given bytes into it and returns its
// path.
class BoundedReadTest : public ::testing::Test {
  protected:
    std::string Write(const std::string &name, const std::string &content) {
        const std::string path = (folder / name).string();
        // Binary mode keeps bytes such as NUL as they are. The temporary stream is flushed and
        // closed at the end of this statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    testing_support::TempFolder folder;
};

TEST_F(BoundedReadTest, ReadsFilesUpToTheBound) {
    // The explicit length of 4 keeps the NUL; a plain literal would stop at "ab".
    const std::string path = Write("four.bin", std::string("ab\0d", 4));
    const platform::FileBytes file = platform::ReadWholeFile(path, 4);
    EXPECT_EQ(file.Status, ReadStatus::Ok);
    EXPECT_EQ(file.Bytes, (std::vector<std::uint8_t>{'a', 'b', 0, 'd'}));
    // The bound is inclusive, as the 4-byte file with bound 4 shows, so a bound of 0 still accepts
    // an empty file.
    EXPECT_EQ(platform::ReadWholeFile(Write("empty.bin", ""), 0).Status, ReadStatus::Ok);

    // One byte over the bound gives TooBig and hands back no partial bytes.
    const platform::FileBytes over = platform::ReadWholeFile(path, 3);
    EXPECT_EQ(over.Status, ReadStatus::TooBig);
    EXPECT_TRUE(over.Bytes.empty());
}

TEST_F(BoundedReadTest, HeadReadsTheLeadingBytesOfAnyLength) {
    const std::string path = Write("long.bin", "0123456789");
    EXPECT_EQ(platform::ReadFileHead(path, 4).Bytes, (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
    // A head longer than the file gives all 10 bytes instead of failing.
    EXPECT_EQ(platform::ReadFileHead(path, 100).Bytes.size(), 10u);
}

TEST_F(BoundedReadTest, FilesThatCannotBeReadGetTheirOwnStatus) {
    const std::string fifo = (folder / "pipe").string();
    // Nothing opens the FIFO's write end, so a reader that opened it and waited for data would
    // block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char *what;
        std::string path;
        ReadStatus status;
        const char *text;
    };
    const Case cases[] = {
        {"missing", (folder / "none.bin").string(), ReadStatus::Missing, "No such file or directory"},
        {"missing folder", (folder / "none" / "x.bin").string(), ReadStatus::Missing,
         "No such file or directory"},
        {"directory", folder.path().string(), ReadStatus::NotRegularFile, "Is a directory"},
        {"FIFO without a writer", fifo, ReadStatus::NotRegularFile, "Not a regular file"},
    };
    // Both readers are run on each path and must agree on status and message; SCOPED_TRACE names
    // the case in any failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const platform::FileBytes &file :
             {platform::ReadWholeFile(c.path, 1024), platform::ReadFileHead(c.path, 16)}) {
            EXPECT_EQ(file.Status, c.status);
            EXPECT_EQ(platform::ReadErrorText(file, c.path),
                      "Cannot open file \"" + c.path + "\". " + c.text);
        }
    }
}

TEST_F(BoundedReadTest, FileWithoutReadPermissionIsUnreadable) {
    // Root can read files whatever their mode bits, so the case cannot be staged.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const std::string path = Write("locked.bin", "data");
    // 0200 leaves only write permission for the owner.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    const platform::FileBytes file = platform::ReadWholeFile(path, 1024);
    EXPECT_EQ(file.Status, ReadStatus::Unreadable);
    EXPECT_EQ(platform::ReadErrorText(file, path), "Cannot open file \"" + path + "\". Permission denied");
}

TEST_F(BoundedReadTest, HugeSparseFileIsRefusedWithoutReadingIt) {
    const std::string path = Write("huge.bin", "");
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // 2 << 30 bytes (2 GiB) of holes, far above the 1 MiB bound below; ftruncate writes no data,
    // so the test uses little disk.
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);
    EXPECT_EQ(platform::ReadWholeFile(path, 1 << 20).Status, ReadStatus::TooBig);
    const platform::FileBytes head = platform::ReadFileHead(path, 8);
    // A head read succeeds on a file too big for a whole read, and the holes read back as zero
    // bytes.
    EXPECT_EQ(head.Status, ReadStatus::Ok);
    EXPECT_EQ(head.Bytes, std::vector<std::uint8_t>(8, 0));
}

} // namespace
