// How watches reach memory: effective addresses, byte order, bits, pointer targets, the texts of the
// Address and Memory columns, and the target reads planned before values are read.
#include <cstring>

#include "app/debuginfo/WatchMemory.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

// Fixture that gives each test a zeroed external image of 0x10000 bytes and a 0x100-byte code
// image, and a helper that writes one internal RAM cell; the two tests that check lengthening
// shrink the external image again themselves.
class WatchMemoryTest : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        XdataMemory.Data.assign(0x10000, 0);
        CodeMemory.resize(0x100);
    }
    static void Iram(std::uint8_t a, std::uint8_t v) { CpuState.Iram[a].Value = v; }
};

TEST_F(WatchMemoryTest, ByteOrderFollowsTheFileType) {
    XdataMemory.Data[0x100] = 0x12;
    XdataMemory.Data[0x101] = 0x34;
    XdataMemory.Data[0x102] = 0x56;
    XdataMemory.Data[0x103] = 0x78;
    ProjectSettings.FileType = FT_OMF;
    EXPECT_EQ(ReadSymbolWord(0x100, MS_XDATA), 0x1234);
    EXPECT_EQ(ReadSymbol24(0x100, MS_XDATA), 0x123456u);
    EXPECT_EQ(ReadSymbolLong(0x100, MS_XDATA), 0x12345678u);
    // OMF reads big-endian, so bytes 12 34 give 0x1234; CDB reads the same bytes little-endian,
    // giving 0x3412 and 0x78563412.
    ProjectSettings.FileType = FT_CDB;
    EXPECT_EQ(ReadSymbolWord(0x100, MS_XDATA), 0x3412);
    EXPECT_EQ(ReadSymbolLong(0x100, MS_XDATA), 0x78563412u);
}

TEST_F(WatchMemoryTest, EffectiveAddressesBySpace) {
    SfrAt(SfrAddrP2).Value = 0x12;
    ReentrantStackInfo.IbpAddress = 0x0D;
    ReentrantStackInfo.PbpAddress = 0x0E;
    ReentrantStackInfo.XbpAddress = 0x10;
    Iram(0x0D, 0xF0);
    Iram(0x0E, 0xFE);
    Iram(0x10, 0x23);
    Iram(0x11, 0x40);
    ProjectSettings.FileType = FT_OMF;
    // Worked cases: 0x130 in DATA keeps the low byte 0x30; PDATA 0x345 keeps 0x45 under page
    // P2=0x12, giving 0x1245; IDATA_STACK 0x20 plus frame pointer 0xF0 is 0x110, kept as 0x10;
    // PDATA_STACK 0x03 plus 0xFE is 0x101, kept as 0x01 in page 0x12; the XDATA frame pointer
    // reads 0x23,0x40 as 0x2340, plus 5 is 0x2345.
    struct Case {
        std::uint32_t address;
        std::uint8_t space;
        WatchMemory memory;
        std::uint32_t effective;
    } cases[] = {
        {0x1234, MS_CODE, WatchMemory::Code, 0x1234},
        {0xFF123456, MS_XDATA, WatchMemory::External, 0x123456},
        {0x130, MS_DATA, WatchMemory::InternalRam, 0x30},
        {0x90, MS_DATA, WatchMemory::Sfr, 0x90},
        {0x90, MS_IDATA, WatchMemory::InternalRam, 0x90},
        {0x345, MS_PDATA, WatchMemory::External, 0x1245},
        {0x20, MS_IDATA_STACK, WatchMemory::InternalRam, 0x10},       // wraps in internal RAM
        {0x03, MS_PDATA_STACK, WatchMemory::External, 0x1201},        // wraps in its page
        {0xFFFFFFFE, MS_IDATA_STACK, WatchMemory::InternalRam, 0xEE}, // a negative offset
        {0x0005, MS_XDATA_STACK, WatchMemory::External, 0x2345},      // big-endian frame pointer
        {0x07, MS_BIT, WatchMemory::None, 0},
    };
    for (const Case &c : cases) {
        WatchLocation at = EffectiveLocation(c.address, c.space);
        EXPECT_EQ(at.Memory, c.memory) << c.address << " in " << int(c.space);
        EXPECT_EQ(at.Address, c.effective) << c.address << " in " << int(c.space);
    }
    ReentrantStackInfo.IbpAddress = 0; // no "_bp" in the map: nothing to read, not a wrong byte
    std::uint32_t v;
    EXPECT_FALSE(ReadWatchBytes(1, MS_IDATA_STACK, 1, v));
    EXPECT_EQ(WatchAddressText(1, MS_IDATA_STACK), "?");
}

// PSW 0xD0 set to 0x10 selects bank 2, so R6 and R7 sit at 0x16 and 0x17; the 0x99 at 0x06 is bank
// 0's R6 and must not be read.
TEST_F(WatchMemoryTest, RegisterLocalsReadTheBankPswSelects) {
    SfrAt(0xD0).Value = 0x10; // bank 2
    Iram(0x16, 0x34);
    Iram(0x17, 0x12);
    Iram(0x06, 0x99);
    ProjectSettings.FileType = FT_CDB;
    std::uint32_t v = 0;
    // The address lists the registers from its low byte up, 0x06 then 0x07, with 0xFF bytes after
    // them; CDB order puts R6 low, so 0x34 and 0x12 give 0x1234.
    ASSERT_TRUE(ReadWatchBytes(0xFFFF0706, MS_REGISTERS, 2, v)); // [r6,r7]
    EXPECT_EQ(v, 0x1234u);
    EXPECT_FALSE(ReadWatchBytes(0xFFFFFF06, MS_REGISTERS, 2, v)); // the list ends early
    EXPECT_FALSE(ReadWatchBytes(0xFFFF0806, MS_REGISTERS, 2, v)); // no R8
    EXPECT_EQ(WatchAddressText(0xFFFF0706, MS_REGISTERS), "R6,R7");
}

// On ARCH_GARRET bit 0x09 is bit 1 of byte 0x21, set by 0x02, and bit 0x08 is bit 0 there, clear;
// bit 0x8C is bit 4 of SFR 0x88, set by 0x10.
TEST_F(WatchMemoryTest, BitsByCore) {
    Iram(0x21, 0x02);
    SfrAt(0x88).Value = 0x10;
    ProjectSettings.Architecture = ARCH_GARRET;
    EXPECT_TRUE(ReadWatchBit(0x09));
    EXPECT_FALSE(ReadWatchBit(0x08));
    EXPECT_TRUE(ReadWatchBit(0x8C));
    EXPECT_EQ(WatchAddressText(0x09, MS_BIT), "0x21.1");
    EXPECT_EQ(MemorySpaceText(0x8C, MS_BIT), "BIT (SFR)");
    // ARCH_FENWICK maps bit address 0x109 to byte 0x21, which is beyond the 0x00..0xFF range used
    // above.
    ProjectSettings.Architecture = ARCH_FENWICK;
    EXPECT_EQ(BitByteAddress(0x8C), 0x88);
    EXPECT_EQ(BitByteAddress(0x109), 0x21);
}

// The top byte of the three-byte generic pointer selects the target space, and its meaning depends
// on the file type; under CDB a top byte of 0x20 gives CODE with address 0.
TEST_F(WatchMemoryTest, PointerTargetsByFileType) {
    struct Case {
        std::uint8_t fileType;
        std::uint32_t value;
        std::uint8_t space;
        std::uint32_t address;
    } cases[] = {
        {FT_OMF, 0x011234, MS_XDATA, 0x1234},   {FT_OMF, 0xFE1234, MS_PDATA, 0x34},
        {FT_OMF, 0x001234, MS_DATA, 0x34},      {FT_OMF, 0xFF1234, MS_CODE, 0x1234},
        {FT_OMF2, 0x031234, MS_HDATA, 0x21234}, {FT_OMF2, 0x831234, MS_CODE, 0x21234},
        {FT_CDB, 0x001234, MS_XDATA, 0x1234},   {FT_CDB, 0x400090, MS_IDATA, 0x90},
        {FT_CDB, 0x600012, MS_PDATA, 0x12},     {FT_CDB, 0x801234, MS_CODE, 0x1234},
        {FT_CDB, 0x201234, MS_CODE, 0},
    };
    for (const Case &c : cases) {
        ProjectSettings.FileType = c.fileType;
        EXPECT_EQ(PointerTargetSpace(c.value, MS_GENERIC), c.space) << std::hex << c.value;
        EXPECT_EQ(PointerTargetAddress(c.value, MS_GENERIC), c.address) << std::hex << c.value;
    }
}

// DPL at 0x82 and DPH at 0x83 are read low byte first under both OMF and CDB, so 0x34 and 0x12
// give 0x1234.
TEST_F(WatchMemoryTest, DptrPointersReadLowByteFirstInEveryFileType) {
    SfrAt(0x82).Value = 0x34;
    SfrAt(0x83).Value = 0x12;
    for (std::uint8_t type : {FT_OMF, FT_CDB}) {
        ProjectSettings.FileType = type;
        std::uint32_t v = 0;
        ASSERT_TRUE(ReadPointerValue(0x82, MS_DATA, 2, v));
        EXPECT_EQ(v, 0x1234u);
        EXPECT_FALSE(ReadPointerValue(0x82, MS_DATA, 4, v)); // sizes outside 1..3 are not read
    }
}

// Reading 0x1FFF past a 0x1000-byte image gives 0 and grows the image to 0x200F bytes, beyond the
// address that was read.
TEST_F(WatchMemoryTest, ExternalReadLengthensTheImage) {
    XdataMemory.Data.assign(0x1000, 0);
    EXPECT_EQ(ReadSymbolByte(0x1FFF, MS_XDATA), 0);
    EXPECT_EQ(XdataMemory.Data.size(), 0x200Fu);
}

// A command's hand-over: the watches read the image the command left, never lengthening it.
TEST_F(WatchMemoryTest, ExternalReadDuringACommandLeavesTheImageWhereTheCommandReadsIt) {
    // Inside the hand-over the read past the end gives 0 without resizing, so the buffer the
    // command reads keeps its size and address; once the hand-over ends, the same read lengthens
    // the image.
    XdataMemory.Data.assign(0x1000, 0);
    XdataMemory.Data[0xFFF] = 0x5A;
    const std::uint8_t *image = XdataMemory.Data.data();
    BeginCommandEdits();
    EXPECT_TRUE(WatchValuesOwed()) << "beside the command the watches read nothing";
    {
        const ModelHandOver handOver;
        EXPECT_FALSE(WatchValuesOwed());
        EXPECT_EQ(ReadSymbolByte(0x1FFF, MS_XDATA), 0);
        EXPECT_EQ(ReadSymbolByte(0xFFF, MS_XDATA), 0x5A);
        EXPECT_EQ(XdataMemory.Data.size(), 0x1000u);
        EXPECT_EQ(XdataMemory.Data.data(), image);
        EndCommandEdits(false);
    }
    EXPECT_EQ(ReadSymbolByte(0x1FFF, MS_XDATA), 0);
    EXPECT_EQ(XdataMemory.Data.size(), 0x200Fu);
}

// ARCH_GARRET shows four hex digits for XDATA, so 0x12345 shows as 0x2345, while ARCH_HOLLIN shows
// six; PDATA 0x45 under P2=0x03 shows 0x0345; DATA at 0x80 and above is named as SFR.
TEST_F(WatchMemoryTest, AddressAndMemoryTexts) {
    SfrAt(SfrAddrP2).Value = 0x03;
    ProjectSettings.Architecture = ARCH_GARRET;
    EXPECT_EQ(WatchAddressText(0x12345, MS_XDATA), "0x2345");
    EXPECT_EQ(WatchAddressText(0x45, MS_PDATA), "0x0345");
    EXPECT_EQ(WatchAddressText(0x80, MS_DATA), "0x80");
    EXPECT_EQ(MemorySpaceText(0x80, MS_DATA), "DATA (SFR)");
    EXPECT_EQ(MemorySpaceText(0x7F, MS_DATA), "DATA");
    EXPECT_EQ(MemorySpaceText(0, MS_BDATA), "CODE");
    ProjectSettings.Architecture = ARCH_HOLLIN;
    EXPECT_EQ(WatchAddressText(0x12345, MS_XDATA), "0x012345");
    // An internal-stack address shows the sum in full, past 0xFF; the value is read where it wraps.
    ReentrantStackInfo.IbpAddress = 0x0D;
    Iram(0x0D, 0xF0);
    EXPECT_EQ(WatchAddressText(0x20, MS_IDATA_STACK), "0x110");
    EXPECT_EQ(EffectiveLocation(0x20, MS_IDATA_STACK).Address, 0x10u);
}

// Builds a row with only its address, space and type code set, leaving every other field at its
// default.
WatchType Row(std::uint32_t address, std::uint8_t space, std::uint8_t code) {
    WatchType w;
    w.Address = address;
    w.Space = space;
    w.TypeCode = code;
    return w;
}

// A space with nothing to read gives the value 0 of the row's kind, not an empty value.
TEST_F(WatchMemoryTest, NothingToReadReadsZero) {
    // The value is preset to byte 9 so the test proves ReadWatchValue overwrites it with a zero of
    // the row's own kind.
    for (const std::uint8_t code : {T_UCHAR, T_SINT, T_ULONG}) {
        WatchType row = Row(0x10, MS_BIT, code);
        row.Value = {WV_BYTE, 9};
        ReadWatchValue(row);
        EXPECT_NE(row.Value.Kind, WV_EMPTY) << int(code);
        EXPECT_EQ(row.Value.Data, 0u) << int(code);
    }
    WatchType stack = Row(1, MS_IDATA_STACK, T_UINT); // the frame pointer is unknown
    ReadWatchValue(stack);
    EXPECT_EQ(stack.Value, (WatchValue{WV_WORD, 0}));
}

// DATA 0x10, 0x20 and 0x30 merge into one internal read from 16 of 33 bytes, which also covers bit
// 0x09 in byte 0x21. XDATA 0x1000 (4 bytes) and 0x1100 (2 bytes) merge into 0x1100+2-0x1000 = 258
// bytes, and 0x9000 stays apart. The CODE row makes no call.
TEST_F(WatchMemoryTest, FetchPlanReadsEachMemoryOnce) {
    WatchDebugList = {
        Row(0x30, MS_DATA, T_UCHAR),    Row(0x10, MS_DATA, T_UCHAR),    Row(0x20, MS_DATA, T_UCHAR),
        Row(0x80, MS_DATA, T_UCHAR),    Row(0x1000, MS_XDATA, T_ULONG), Row(0x1100, MS_XDATA, T_UINT),
        Row(0x9000, MS_XDATA, T_UCHAR), Row(0x09, MS_BIT, T_BIT),       Row(0, MS_CODE, T_UCHAR)};
    RecordingLink link;
    FetchWatchDebugMemory(link);
    EXPECT_EQ(link.calls,
              (std::vector<std::string>{"sfr 128+1", "idm 16+33", "xdm 4096+258", "xdm 36864+1"}));
}

// 0xFC plus 4 bytes ends at 0x100, so the internal range counts 256 bytes. SFR 0xFE plus 4 is cut
// to the 2 bytes up to 0xFF. The 3000 external bytes are split into 1024-byte pieces at 0x100,
// 0x500 and 0x900, the last holding 952.
TEST_F(WatchMemoryTest, FetchPlanCountsWholeRangesAndSplitsLargeObjects) {
    WatchFetchPlan plan = PlanWatchFetch({{{WatchMemory::InternalRam, 0x00}, 1},
                                          {{WatchMemory::InternalRam, 0xFC}, 4},
                                          {{WatchMemory::External, 0x100}, 3000},
                                          {{WatchMemory::Sfr, 0xFE}, 4}});
    EXPECT_EQ(plan.InternalRam, (WatchFetchRange{0, 256})); // not a byte count that wraps to 0
    EXPECT_EQ(plan.Sfr, (WatchFetchRange{0xFE, 2}));
    ASSERT_EQ(plan.External.size(), 3u);
    EXPECT_EQ(plan.External[0], (WatchFetchRange{0x100, 1024}));
    EXPECT_EQ(plan.External[2], (WatchFetchRange{0x900, 3000 - 2048}));
}

} // namespace
