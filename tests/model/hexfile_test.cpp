// Reading program images: Intel HEX records, their errors, and binary images.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/vars.h"

namespace {

namespace fs = std::filesystem;

class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        dir_ = fs::temp_directory_path() /
               ("vexo_hexfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ResetGlobalState();
    }
    std::string Write(const std::string &name, const std::string &content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    fs::path dir_;
};

constexpr const char *kEnd = ":00000001FF\n";

TEST_F(ImageFiles, ExtendedAddressRecordPlacesDataAbove64K) {
    const std::string path = Write("a.hex", std::string(":020000040001F9\n:02200000123498\n") + kEnd);
    const platform::ReadReport result = ReadHexImage(path, CodeMemory);
    ASSERT_TRUE(result.Ok) << result.Text;
    EXPECT_EQ(CodeMemory.size(), 0x012100u);
    EXPECT_EQ(CodeMemory[0x012000], 0x12);
    EXPECT_EQ(CodeMemory[0x012001], 0x34);
}

TEST_F(ImageFiles, CodeMemoryGrowsTo256ByteBoundaries) {
    const std::string path =
        Write("b.hex", std::string(":1000F800000102030405060708090A0B0C0D0E0F80\r\n") + ":00000001FF\r\n");
    ASSERT_TRUE(ReadHexImage(path, CodeMemory).Ok);
    EXPECT_EQ(CodeMemory.size(), 0x200u);
    EXPECT_EQ(CodeMemory[0x107], 0x0F);
}

struct BadHexCase {
    const char *what;
    std::string content;
    std::string text;
};

// A bad line stops the reading with the message; what was read before it stays.
TEST_F(ImageFiles, CorruptFilesReportAndKeepWhatWasRead) {
    const std::string good = ":0100000055AA\n";
    const std::string corrupt = "Selected project source file is corrupted or it is not Intel HEX.";
    const BadHexCase cases[] = {
        {"empty line before the end", good + "\n" + kEnd, corrupt},
        {"line without a colon", good + "0100000055AA\n" + kEnd, corrupt},
        {"wrong checksum", good + ":0100010055AB\n" + kEnd, corrupt},
        {"record cut short", good + ":10000100000102\n" + kEnd, corrupt},
        {"no end record", good, corrupt},
        {"field that is not hex", good + ":01000100G1AA\n" + kEnd, "'G1' is not a valid integer value"},
        // A NUL or control byte would cut the message short: it is shown escaped.
        {"NUL byte in a field",
         good +
             std::string(":01000100\0"
                         "5A9\n",
                         14) +
             kEnd,
         "'\\x005' is not a valid integer value"},
        {"control byte in a field",
         good +
             ":01000100\x1b"
             "5A9\n" +
             kEnd,
         "'\\x1B5' is not a valid integer value"},
        {"extended address past 16 MB", good + ":020000040100F9\n:0100010055A9\n" + kEnd, corrupt},
        {"line of 1 MB whose record fails its checksum",
         good + ":FF" + std::string(1 << 20, '0') + "\n" + kEnd, corrupt},
    };
    for (const BadHexCase &c : cases) {
        SCOPED_TRACE(c.what);
        CodeMemory.clear();
        const platform::ReadReport result = ReadHexImage(Write("bad.hex", c.content), CodeMemory);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Caption, "HEX file error");
        EXPECT_EQ(result.Text, c.text);
        ASSERT_EQ(CodeMemory.size(), 0x100u);
        EXPECT_EQ(CodeMemory[0], 0x55);
    }
    CodeMemory.clear();
    EXPECT_FALSE(ReadHexImage(Write("empty.hex", ""), CodeMemory).Ok);
    EXPECT_FALSE(ReadHexImage((dir_ / "missing.hex").string(), CodeMemory).Ok);
    EXPECT_TRUE(CodeMemory.empty());
}

// An end record is passed over like the other records without code: files joined into one (a boot
// loader and its application) load whole. Empty lines after the last record are no damage; other text
// after an end record, or a last part cut short of its end record, is.
TEST_F(ImageFiles, RecordsAfterAnEndRecordAreRead) {
    const std::string boot = std::string(":0100000055AA\n") + kEnd;
    const std::string app = std::string(":010010006689\n") + kEnd;
    for (const std::string &tail : {std::string(), std::string("\n"), std::string("\r\n \n\t\n")}) {
        CodeMemory.clear();
        const platform::ReadReport joined = ReadHexImage(Write("joined.hex", boot + app + tail), CodeMemory);
        ASSERT_TRUE(joined.Ok) << joined.Text;
        ASSERT_EQ(CodeMemory.size(), 0x100u);
        EXPECT_EQ(CodeMemory[0x00], 0x55);
        EXPECT_EQ(CodeMemory[0x10], 0x66);
    }
    const std::string corrupt = "Selected project source file is corrupted or it is not Intel HEX.";
    const BadHexCase cases[] = {
        {"empty line between the parts", boot + "\n" + app, corrupt},
        {"text after the end record", boot + "signed\n", corrupt},
        {"last part without its end record", boot + ":010010006689\n", corrupt},
    };
    for (const BadHexCase &c : cases) {
        SCOPED_TRACE(c.what);
        CodeMemory.clear();
        const platform::ReadReport result = ReadHexImage(Write("bad.hex", c.content), CodeMemory);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Text, c.text);
        EXPECT_EQ(CodeMemory[0], 0x55) << "what was read before stays";
    }
}

// Windows' "copy a+b" joins files and ends them with an end-of-file mark (0x1A); when the first part
// lacks its last line end, the second part's first record follows an end record on its line. Both load
// whole. A mark with more than blank lines after it, and NUL bytes, get the HEX message, never a crash.
TEST_F(ImageFiles, JoinedFilesWithTheirEndOfFileMarkLoadWhole) {
    const std::string boot = std::string(":0100000055AA\n") + kEnd;
    const std::string app = std::string(":010010006689\n") + kEnd;
    const std::string appCrLf = ":010010006689\r\n:00000001FF\r\n";
    const struct {
        const char *what;
        std::string content;
    } good[] = {
        {"mark at the end", boot + app + "\x1A"},
        {"mark and blank lines", boot + appCrLf + "\x1A\r\n\r\n \t\n"},
        {"mark right after the end record", boot + ":010010006689\n:00000001FF\x1A"},
        {"second part on the first part's last line", ":0100000055AA\n:00000001FF" + app},
        {"the same with CR LF and a mark", ":0100000055AA\r\n:00000001FF" + appCrLf + "\x1A"},
        {"three records on one line", ":0100000055AA:00000001FF:010010006689:00000001FF\n"},
        {"text between a checksum and the joined record", ":0100000055AA\n:00000001FF signed " + app},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.what);
        CodeMemory.clear();
        const platform::ReadReport result = ReadHexImage(Write("joined.hex", c.content), CodeMemory);
        ASSERT_TRUE(result.Ok) << result.Text;
        ASSERT_EQ(CodeMemory.size(), 0x100u);
        EXPECT_EQ(CodeMemory[0x00], 0x55);
        EXPECT_EQ(CodeMemory[0x10], 0x66);
    }

    const std::string corrupt = "Selected project source file is corrupted or it is not Intel HEX.";
    const BadHexCase bad[] = {
        {"mark between the parts (joined as binary)", boot + "\x1A" + app, corrupt},
        {"mark then text", boot + "\x1A\nsigned\n", corrupt},
        {"two marks", boot + "\x1A\x1A", corrupt},
        {"mark before the end record", ":0100000055AA\n\x1A", corrupt},
        {"mark and NUL bytes", boot + std::string("\x1A\0\0", 3), corrupt},
        {"NUL bytes after the end record", boot + std::string(64, '\0'), corrupt},
        {"NUL line between records", ":0100000055AA\n" + std::string(3, '\0') + "\n" + kEnd, corrupt},
        {"joined record with a wrong checksum", ":0100000055AA:010010006688\n" + std::string(kEnd), corrupt},
        {"a colon in text after a checksum starts a record", boot + ":00000001FF note: x\n", corrupt},
        {"joined record cut short", ":0100000055AA\n:00000001FF:0100100066\n", corrupt},
        {"joined record with a NUL", ":0100000055AA:01001000" + std::string(1, '\0') + "689\n" + kEnd,
         "'\\x006' is not a valid integer value"},
    };
    for (const BadHexCase &c : bad) {
        SCOPED_TRACE(c.what);
        CodeMemory.clear();
        const platform::ReadReport result = ReadHexImage(Write("bad.hex", c.content), CodeMemory);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Caption, "HEX file error");
        EXPECT_EQ(result.Text, c.text);
        ASSERT_EQ(CodeMemory.size(), 0x100u);
        EXPECT_EQ(CodeMemory[0], 0x55) << "what was read before stays";
    }
}

// A file over the reader's limit gets the HEX message with a line saying why, before a byte is read.
TEST_F(ImageFiles, AFileOverTheLimitSaysSo) {
    const std::string path = Write("huge.hex", std::string(":0100000055AA\n") + kEnd);
    fs::resize_file(path, MaxHexFileSize + 1);
    CodeMemory.vec().assign(4, 0x11);
    const platform::ReadReport result = ReadHexImage(path, CodeMemory);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Caption, "HEX file error");
    EXPECT_EQ(result.Text, "Selected project source file is corrupted or it is not Intel HEX.\n"
                           "The file is larger than 64 MB, the most this reader takes.");
    EXPECT_EQ(CodeMemory.vec(), std::vector<uint8_t>(4, 0x11)) << "what was loaded stays";
    fs::resize_file(path, MaxHexFileSize);
    CodeMemory.clear();
    const platform::ReadReport atLimit = ReadHexImage(path, CodeMemory);
    EXPECT_EQ(atLimit.Text, "Selected project source file is corrupted or it is not Intel HEX.")
        << "at the limit the file is read: its NUL bytes after the end record are no record";
    EXPECT_EQ(CodeMemory[0], 0x55);
}

// Start-address records (02, 03, 05) carry no code; an end record may carry a byte.
TEST_F(ImageFiles, RecordsWithoutCodeArePassedOver) {
    const std::string path = Write("a.hex", ":0100010055A9\n:020000021000EC\n:0400000300000100F8\n"
                                            ":0400000500000100F6\n:0100000100FE\n");
    const platform::ReadReport result = ReadHexImage(path, CodeMemory);
    ASSERT_TRUE(result.Ok) << result.Text;
    EXPECT_EQ(CodeMemory.size(), 0x100u);
    EXPECT_EQ(CodeMemory[1], 0x55);
}

// A record ends at its checksum: what follows it on the line is passed over, also a second record or
// the rest of a very long line, and record types above 05 carry no code.
TEST_F(ImageFiles, TextAfterTheChecksumAndUnknownRecordTypesArePassedOver) {
    const std::string path =
        Write("a.hex", ":0100010055A9ZZ\n:0100020066970100030077\n:00000006FA\n:0300000700AABB91\n"
                       ":0000008080\n:00FFFFFF03 trailing words\n:0100040011EA\n:" +
                           std::string(1 << 20, '0') + "\n" + kEnd);
    const platform::ReadReport result = ReadHexImage(path, CodeMemory);
    ASSERT_TRUE(result.Ok) << result.Text;
    ASSERT_EQ(CodeMemory.size(), 0x100u);
    EXPECT_EQ(CodeMemory[1], 0x55);
    EXPECT_EQ(CodeMemory[2], 0x66);
    EXPECT_EQ(CodeMemory[3], 0x00); // the second record on a line is text after the first one's checksum
    EXPECT_EQ(CodeMemory[4], 0x11); // the reading went on past types 06, 07, 80 and FF
    // An undefined type with a wrong checksum is still a damaged record.
    CodeMemory.clear();
    EXPECT_FALSE(ReadHexImage(Write("b.hex", std::string(":00000006FB\n") + kEnd), CodeMemory).Ok);
}

// Data at the last address of the code space is read; one byte beyond it is refused.
TEST_F(ImageFiles, CodeSpaceBoundsTheImage) {
    const std::string last = Write("last.hex", std::string(":01FFFF00778A\n") + kEnd);
    ASSERT_TRUE(ReadHexImage(last, CodeMemory, 0x10000).Ok);
    EXPECT_EQ(CodeMemory.size(), 0x10000u);
    EXPECT_EQ(CodeMemory[0xFFFF], 0x77);

    CodeMemory.clear();
    const std::string beyond =
        Write("beyond.hex", std::string(":010000006699\n:020000040001F9\n:010000006699\n") + kEnd);
    const platform::ReadReport result = ReadHexImage(beyond, CodeMemory, 0x10000);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Caption, "HEX file error");
    ASSERT_EQ(CodeMemory.size(), 0x100u);
    EXPECT_EQ(CodeMemory[0], 0x66);
    EXPECT_TRUE(ReadHexImage(beyond, CodeMemory).Ok);
    EXPECT_EQ(CodeMemory.size(), 0x10100u);
}

// Record by record: each data record once, in file order, with its full address (a record running on
// past a 64 KB boundary stays one record); a bad line ends the reading after the records before it.
TEST_F(ImageFiles, RecordsComeInFileOrderWithTheirFullAddress) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    const HexRecordSink collect = [&records](uint32_t address, const uint8_t *data, std::size_t count) {
        records.push_back({address, std::vector<uint8_t>(data, data + count)});
    };
    const std::string body = ":02200000123498\n:020000040001F9\n:02FFFF00ABCD88\n";
    const std::string path = Write("r.hex", body + ":020000021000EC\n:01000000778\n" + kEnd);
    EXPECT_FALSE(ReadHexRecords(path, collect).Ok);
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> expected = {{0x2000, {0x12, 0x34}},
                                                                             {0x1FFFF, {0xAB, 0xCD}}};
    EXPECT_EQ(records, expected);

    records.clear();
    const std::string good = Write("g.hex", body + kEnd);
    ASSERT_TRUE(ReadHexRecords(good, collect).Ok);
    EXPECT_EQ(records, expected);
}

TEST_F(ImageFiles, ReadsAnSdccImage) {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    const fs::path image = fs::path(source ? source : ".") / "tests/fixtures/sdcc/arith.ihx";
    if (!fs::exists(image)) GTEST_SKIP() << image << " is not in this tree";
    const platform::ReadReport result = ReadHexImage(image.string(), CodeMemory);
    ASSERT_TRUE(result.Ok) << result.Text;
    EXPECT_EQ(CodeMemory[0], 0x02); // the reset vector's LJMP
    EXPECT_EQ(CodeMemory.size() % 0x100, 0u);
}

TEST_F(ImageFiles, BinaryImagesRoundUpTo1024Bytes) {
    ASSERT_TRUE(ReadBinImage(Write("a.bin", std::string(1025, '\x11')), CodeMemory).Ok);
    EXPECT_EQ(CodeMemory.size(), 2048u);
    EXPECT_EQ(CodeMemory[1024], 0x11);
    EXPECT_EQ(CodeMemory[1025], 0x00);

    ASSERT_TRUE(ReadBinImage(Write("empty.bin", ""), CodeMemory).Ok);
    EXPECT_TRUE(CodeMemory.empty());

    CodeMemory.resize(4);
    const platform::ReadReport missing = ReadBinImage((dir_ / "missing.bin").string(), CodeMemory);
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Caption, "Program source file Error");
    EXPECT_EQ(CodeMemory.size(), 4u);
}

// Damaged images (bytes changed, lines cut) end in a result, never in a read out of bounds; the
// image never grows beyond the 24-bit code space.
TEST_F(ImageFiles, SurvivesDamagedFiles) {
    const std::string good = ":020000040001F9\n:10FFF800000102030405060708090A0B0C0D0E0F81\n"
                             ":0300000002001EDD\n:00000001FF\n";
    const char alphabet[] = ":0123456789ABCDEFG\n\r ";
    ASSERT_TRUE(ReadHexImage(Write("good.hex", good), CodeMemory).Ok);
    EXPECT_EQ(CodeMemory[0x20007], 0x0F);
    uint32_t seed = 12345;
    const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 200; ++round) {
        std::string damaged = good;
        for (int changes = 1 + next() % 4; changes > 0; --changes)
            damaged[next() % damaged.size()] = alphabet[next() % (sizeof alphabet - 1)];
        damaged.resize(next() % (damaged.size() + 1));
        CodeMemory.clear();
        ReadHexImage(Write("damaged.hex", damaged), CodeMemory);
        EXPECT_LE(CodeMemory.size(), MaxCodeImageSize);
    }
}

} // namespace
