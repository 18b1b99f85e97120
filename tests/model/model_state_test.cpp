#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "tests/model/project_test_support.h"

namespace {

class ModelState : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

TEST_F(ModelState, FreshStateIsZeroAndTypedConstantsHoldTheirValues) {
    EXPECT_EQ(ProjectSettings.TargetType, 0);
    EXPECT_EQ(ProjectSettings.Architecture, 0);
    EXPECT_EQ(ProjectSettings.FileType, FT_OMF);
    EXPECT_TRUE(ProjectSettings.FilePath.empty());
    EXPECT_EQ(CpuState.Pc, 0u);
    EXPECT_TRUE(CodeMemory.empty());
    EXPECT_EQ(CurrentFlashDevice, -1);
    EXPECT_EQ(SoftwareVersion, "2.24h");
    EXPECT_EQ(BoardDescription, "Trelvane - Qelbrin v3.00");
    EXPECT_EQ(FeatureKeys[3], "DPTR1");
    EXPECT_EQ(PeripheralKeys[PI_TIMER2CC], "TIMER2CC");
    EXPECT_EQ(PeripheralKeys[PI_WATCHDOG], "WATCHDOG");
    EXPECT_EQ(SfrAddrRCAP2L, SfrAddrCRCL);
    EXPECT_EQ(SfrAddrCRCL, 0xCA);
}

TEST_F(ModelState, ResetRestoresMovedSfrAddressesAndClearsFlags) {
    SfrAddrDPL = 0x84;
    SfrAddrSCON = 0x9A;
    TraceWinOpen = true;
    CoreClkPeriods = 99;
    ResetGlobalState();
    EXPECT_EQ(SfrAddrDPL, 0x82);
    EXPECT_EQ(SfrAddrSCON, 0x98);
    EXPECT_EQ(SfrAddrMXAX, 0xEA);
    EXPECT_EQ(SfrAddrDPX, 0x93);
    EXPECT_FALSE(TraceWinOpen);
    EXPECT_EQ(CoreClkPeriods, 0u);
}

// The board's device list is the one holder: what it loads is FlashDevices, its current device is
// CurrentFlashDevice, and the reset empties it.
TEST_F(ModelState, FlashDevicesAreTheBoardsDeviceList) {
    board::FlashDeviceList &table = FlashDeviceTable;
    EXPECT_TRUE(table.Load(project_test::SourceDir() / "data" / "FLASH").empty());
    ASSERT_FALSE(FlashDevices.empty());
    EXPECT_EQ(FlashDevices.size(), table.Devices.size());
    CurrentFlashDevice = table.FindByName(FlashDevices.back().Name);
    EXPECT_EQ(table.Current, int(FlashDevices.size()) - 1);
    ResetGlobalState();
    EXPECT_TRUE(FlashDevices.empty());
    EXPECT_EQ(CurrentFlashDevice, -1);
}

// Selecting a bank makes the globals name that bank's lists: writes through the global land
// in the bank, and resizing through either handle keeps them together.
TEST_F(ModelState, CodeMemorySharesStorageWithTheSelectedBankImage) {
    BankTable.BankImages.resize(2);
    BankTable.BankImages[0].resize(16);
    BankTable.BankImages[1].resize(16);
    EXPECT_FALSE(BankTable.BankImages[0].SharesWith(BankTable.BankImages[1]));

    CodeMemory = BankTable.BankImages[1];
    CodeMemory[5] = 0xA5;
    EXPECT_EQ(BankTable.BankImages[1][5], 0xA5);
    EXPECT_EQ(BankTable.BankImages[0][5], 0x00);

    CodeMemory.resize(0x200);
    CodeMemory[0x1FF] = 0x22;
    EXPECT_EQ(BankTable.BankImages[1].size(), 0x200u);
    EXPECT_EQ(BankTable.BankImages[1][0x1FF], 0x22);

    PrgMemType copy = CodeMemory.Detached();
    copy[5] = 0;
    EXPECT_EQ(CodeMemory[5], 0xA5);
}

// The program marks hold every address a file filled and no other, whatever word edges a filled range
// starts, ends or crosses at; a bank's marks named by the global see what is marked later through either
// handle, a detached copy does not.
TEST_F(ModelState, ProgramMarksHoldTheFilledAddressesAndNoOther) {
    const struct {
        std::size_t first, count;
    } fills[] = {{3, 1}, {10, 54}, {64, 64}, {130, 200}, {400, 1}, {511, 2}, {600, 0}};
    ProgramMarksType marks;
    std::vector<bool> filled(700);
    for (const auto &f : fills) {
        marks.Mark(f.first, f.count);
        for (std::size_t a = f.first; a < f.first + f.count; ++a)
            filled[a] = true;
    }
    EXPECT_EQ(marks.size(), 576u); // up to the word of address 512
    for (std::size_t a = 0; a < filled.size(); ++a)
        EXPECT_EQ(marks.Has(a), filled[a]) << a;

    BankTable.BankProgramCodeMarks.resize(1);
    ProgramCodeMarks = BankTable.BankProgramCodeMarks[0];
    const ProgramMarksType copy = ProgramCodeMarks.Detached();
    NoteProgramCode(0x1000, 2);
    EXPECT_TRUE(BankTable.BankProgramCodeMarks[0].Has(0x1001));
    EXPECT_FALSE(copy.Has(0x1001));
    EXPECT_FALSE(IsProgramCode(0x1002));
}

TEST_F(ModelState, RxQueueRefusesBytesBeyondItsCapacityAndKeepsOrder) {
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(Uart0RxQueue.Push(static_cast<uint8_t>(i)));
    EXPECT_FALSE(Uart0RxQueue.Push(0xEE));
    uint8_t byte = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Uart0RxQueue.Pop(byte));
        EXPECT_EQ(byte, i);
    }
    EXPECT_FALSE(Uart0RxQueue.Pop(byte));
}

TEST_F(ModelState, TraceRingKeepsTheLast1024AddressesWithOneNewest) {
    AddTraceEntry(0x1234); // trace off: nothing recorded
    EXPECT_EQ(TraceCount, 0);
    SetSoftwareTrace(true);
    for (uint32_t a = 0; a < 1025; ++a)
        AddTraceEntry(a);
    EXPECT_EQ(TraceCount, 1025);
    EXPECT_EQ(TraceBuffer[0].Address, 1024u);
    EXPECT_EQ(TraceBuffer[0].Newest, 1);
    EXPECT_EQ(TraceBuffer[1].Address, 1u);
    int newest = 0;
    for (const auto &entry : TraceBuffer)
        newest += entry.Newest;
    EXPECT_EQ(newest, 1);

    InvalidateTraceEntries();
    EXPECT_EQ(TraceBuffer[0].Valid, 0);
    EXPECT_EQ(TraceBuffer[0].Address, 1024u);
    EXPECT_EQ(TraceCount, 1025);
    ResetTrace();
    EXPECT_EQ(TraceCount, 0);
    EXPECT_EQ(TraceBuffer[0].Address, 0u);
}

} // namespace
