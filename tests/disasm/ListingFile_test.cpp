// The listing file: the walk over code memory with its start points, the record layout, reading it
// back, and the file itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <system_error>

#include "app/disasm/DasmFile.h"
#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

namespace fs = std::filesystem;

class ListingFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
    ScopedWorkFolder folder_;
};

// Returns the half-open run from `from` up to `to` minus one, so Range(0, 3) gives {0, 1, 2}. The
// size is the unsigned `to - from`, so `from` must not exceed `to`.
std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v(to - from);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Takes `a` by value, so the caller's vector is untouched; the result is `a` followed by `b`.
std::vector<uint32_t> Concat(std::vector<uint32_t> a, const std::vector<uint32_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds `size` zero bytes, which the walk cases treat as one-byte NOPs, with 0x02 (the three-byte
// LJMP on the 8051) at `at`. Its two operand bytes stay zero. `at` must be below `size`.
std::vector<uint8_t> NopsWithLjmpAt(size_t size, size_t at) {
    std::vector<uint8_t> code(size, 0x00);
    code[at] = 0x02;
    return code;
}

struct WalkCase {
    const char *What;
    bool Ds390;
    std::vector<uint8_t> Code;
    // Kept in descending order, the same order SortDasmStartPoints produces, so the walk can take
    // the lowest point from the back.
    std::vector<uint32_t> StartPoints; // descending
    std::vector<uint32_t> Records;     // addresses of the records, in file order
    // The walk consumes each point it reaches within code memory; only points it never reaches
    // remain here.
    std::vector<uint32_t> Left;        // start points not used
};

// Worked case "start point inside a long jump": the LJMP at 0 is three bytes long, so the walk
// would next go to 3. Start point 1 lies below that, so the walk restarts at 1: NOP at 1, a
// two-byte instruction at 2, then 4 and 5. For 0x300 bytes with points {0x200, 0x101}, 0x101
// restarts inside the LJMP at 0x100. 0x200 falls on an instruction boundary and is consumed
// without a repeat.
const WalkCase kWalkCases[] = {
    {"four NOPs, 8051", false, {0, 0, 0, 0}, {}, {0, 1, 2, 3}, {}},
    {"four NOPs, 80390 skips the last byte", true, {0, 0, 0, 0}, {}, {0, 1, 2}, {}},
    {"start point inside a long jump", false, {0x02, 0x00, 0x05, 0x00, 0x00, 0x00}, {1}, {0, 1, 2, 4, 5}, {}},
    {"start points above and inside",
     false,
     NopsWithLjmpAt(0x300, 0x100),
     {0x200, 0x101},
     Concat(Range(0, 0x101), Range(0x101, 0x300)),
     {}},
    {"start point 0 lists the first record twice", false, {0, 0}, {0}, {0, 0, 1}, {}},
    {"start point beyond the end stays", false, {0, 0, 0, 0}, {0x10}, {0, 1, 2, 3}, {0x10}},
    {"equal start points list an instruction twice", false, {0, 0, 0}, {1, 1}, {0, 1, 1, 2}, {}},
    {"several start points inside one instruction, ascending",
     false,
     {0x02, 0, 0, 0},
     {2, 1},
     {0, 1, 2, 3},
     {}},
    {"last instruction cut by the end of code memory", false, {0x00, 0x02}, {}, {0, 1}, {}},
    {"80390 instruction at the last byte is not listed", true, {0x00, 0x00, 0x74}, {}, {0, 1}, {}},
    {"empty code memory lists nothing", false, {}, {5}, {}, {5}},
    {"80390, one byte of code", true, {0x00}, {}, {0}, {}},
};

// Each case checks four things: the returned name equals the one passed in, the record addresses
// in file order, the start points left unused, and a file size of exactly one kDasmRecordSize per
// record, so the file has no header or trailer.
TEST_F(ListingFileTest, WalkWithStartPoints) {
    for (const WalkCase &c : kWalkCases) {
        SCOPED_TRACE(c.What);
        LoadCode(c.Code);
        DasmStartPoints = c.StartPoints;
        std::string name = c.Ds390 ? Dasm390File("dasm.tmp") : Dasm51File("dasm.tmp");
        EXPECT_EQ(name, "dasm.tmp");
        std::vector<uint32_t> addresses;
        for (const DasmLineType &line : ReadDasmFile(name))
            addresses.push_back(line.Address);
        EXPECT_EQ(addresses, c.Records);
        EXPECT_EQ(DasmStartPoints, c.Left);
        EXPECT_EQ(fs::file_size(name), c.Records.size() * kDasmRecordSize);
    }
}

// The layout is a 4-byte little-endian address, then each text field as a length byte plus a
// zero-padded area. The areas hold 8 characters for AddrText, 8 for BytesText, 5 for Mnemonic and
// 15 for Operands, so the length bytes sit at offsets 4, 13, 22 and 28. That makes 44 bytes in
// all.
TEST_F(ListingFileTest, RecordLayoutByteByByte) {
    DasmLineType line;
    line.Address = 0x00000100;
    line.AddrText = "0x0100";
    line.BytesText = "021234";
    line.Mnemonic = "LJMP";
    line.Operands = "0x1234";
    const DasmRecordBytes expected = {0x00, 0x01, 0x00, 0x00,                      // Address
                                      6,    '0',  'x',  '0',  '1', '0', '0', 0, 0, // AddrText
                                      6,    '0',  '2',  '1',  '2', '3', '4', 0, 0, // BytesText
                                      4,    'L',  'J',  'M',  'P', 0,              // Mnemonic
                                      6,    '0',  'x',  '1',  '2', '3', '4', 0, 0,
                                      0,    0,    0,    0,    0,   0,   0}; // Operands
    EXPECT_EQ(EncodeDasmRecord(line), expected);

    DasmLineType back = DecodeDasmRecord(expected);
    EXPECT_EQ(back.Address, line.Address);
    EXPECT_EQ(back.AddrText, line.AddrText);
    EXPECT_EQ(back.BytesText, line.BytesText);
    EXPECT_EQ(back.Mnemonic, line.Mnemonic);
    EXPECT_EQ(back.Operands, line.Operands);
}

// 0xA1B2C3D4 is stored low byte first, so byte 0 is 0xD4 and byte 3 is 0xA1. The 16-character
// operand text is cut to the 15-byte area, so its length byte (offset 28) is 15 and the trailing
// "E" is lost.
TEST_F(ListingFileTest, RecordKeepsOnlyWhatItsFieldsHold) {
    DasmLineType line;
    line.Address = 0xA1B2C3D4;
    line.Operands = "@R0, #0x12, 0xFE";
    DasmRecordBytes bytes = EncodeDasmRecord(line);
    EXPECT_EQ(bytes[0], 0xD4);
    EXPECT_EQ(bytes[3], 0xA1);
    EXPECT_EQ(bytes[28], 15);
    EXPECT_EQ(DecodeDasmRecord(bytes).Operands, "@R0, #0x12, 0xF");

    // A length byte beyond the field's capacity never reads into the next field.
    bytes[22] = 200;
    // Offset 22 is the Mnemonic length byte; the decoder clamps it to the field's 5 characters.
    EXPECT_EQ(DecodeDasmRecord(bytes).Mnemonic.size(), 5u);
}

TEST_F(ListingFileTest, FileHoldsTheDecodedRecords) {
    // On the 8051 these 8 bytes form four records. On the 80390 they form two, and the last byte
    // is dropped. NameSfr makes an operand that refers to 0xE0 show the name in both the file path
    // and the direct decode.
    LoadCode({0xB6, 0x12, 0xFE, 0x90, 0x12, 0x34, 0x56, 0xA5});
    NameSfr(0xE0, "ACC");
    for (bool ds390 : {false, true}) {
        SCOPED_TRACE(ds390);
        std::vector<DasmLineType> lines =
            ReadDasmFile(ds390 ? Dasm390File("dasm.tmp") : Dasm51File("dasm.tmp"));
        uint32_t addr = 0;
        for (const DasmLineType &line : lines) {
            DasmLineType direct;
            if (ds390)
                Dasm390Instruction(addr, direct);
            else
                Dasm51Instruction(addr, direct);
            EXPECT_EQ(line.Address, direct.Address);
            EXPECT_EQ(line.AddrText, direct.AddrText);
            EXPECT_EQ(line.BytesText, direct.BytesText);
            EXPECT_EQ(line.Mnemonic, direct.Mnemonic);
            EXPECT_EQ(line.Operands, direct.Operands);
        }
        EXPECT_EQ(lines.size(), ds390 ? 2u : 4u); // 80390: the 0xA5 at the last byte is not listed
    }
}

// A 1000-byte leftover file ends up exactly two records long, so writing truncates the file rather
// than overwriting it in place.
TEST_F(ListingFileTest, LeftoverFileIsReplaced) {
    {
        std::ofstream old("dasm.tmp", std::ios::binary);
        old << std::string(1000, 'x');
    }
    LoadCode({0, 0});
    Dasm51File("dasm.tmp");
    EXPECT_EQ(fs::file_size("dasm.tmp"), 2 * kDasmRecordSize);
}

// With no argument, each call creates its own file in the system temp directory. Three NOPs give 3
// records on the 8051 and 2 on the 80390, where the last byte is skipped. The test removes both
// files itself.
TEST_F(ListingFileTest, DefaultFileIsANewFileOfItsOwn) {
    LoadCode({0, 0, 0});
    std::string first = Dasm51File();
    std::string second = Dasm390File();
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), fs::temp_directory_path());
    EXPECT_EQ(ReadDasmFile(first).size(), 3u);
    EXPECT_EQ(ReadDasmFile(second).size(), 2u);
    EXPECT_FALSE(fs::exists("dasm.tmp")); // nothing lands in the current (project) folder
    fs::remove(first);
    fs::remove(second);
}

// A file that cannot be created throws std::system_error before the walk consumes anything, so the
// start point 7 is still there afterwards.
TEST_F(ListingFileTest, FileThatCannotBeCreatedIsAnError) {
    LoadCode({0, 0});
    DasmStartPoints = {7};
    EXPECT_THROW(Dasm51File("no-such-folder/dasm.tmp"), std::system_error);
    EXPECT_EQ(DasmStartPoints, std::vector<uint32_t>{7});
    EXPECT_THROW(ReadDasmFile("no-such-folder/dasm.tmp"), std::system_error);
}

// Three appended bytes are less than one record and are ignored by ReadDasmFile.
TEST_F(ListingFileTest, PartialRecordAtTheEndIsNotARecord) {
    LoadCode({0, 0});
    Dasm51File("dasm.tmp");
    std::ofstream("dasm.tmp", std::ios::binary | std::ios::app) << "abc";
    EXPECT_EQ(ReadDasmFile("dasm.tmp").size(), 2u);
}

struct SortCase {
    std::vector<uint32_t> Before;
    std::vector<uint32_t> After;
};

// The sort is descending, keeps duplicates and covers the full 32-bit range.
TEST_F(ListingFileTest, SortStartPointsDescending) {
    const SortCase cases[] = {
        {{5, 9, 7, 9}, {9, 9, 7, 5}},
        {{3}, {3}},
        {{}, {}},
        {{0x10000, 0xFFFFFFFF, 0}, {0xFFFFFFFF, 0x10000, 0}},
    };
    for (const SortCase &c : cases) {
        DasmStartPoints = c.Before;
        SortDasmStartPoints();
        EXPECT_EQ(DasmStartPoints, c.After);
    }
}

} // namespace
