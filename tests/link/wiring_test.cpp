// The debugger's reads that reach the board only through the wiring: the register windows' read-back,
// the hardware test of data breakpoints and the watch fetch, with the board's memory as the oracle.
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/LegacyWatchFetch.h"
#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/link/UsbTargetOps.h"
#include "app/link/emul.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/TargetOps.h"
#include "tests/link/LinkBench.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

struct WiredBench : BoardBench {
    WiredBench() {
        Image(0x100);
        InstallTargetLink();
        LinkHooks.CloseProject = [] { ++PostedCloses(); };
        EXPECT_TRUE(UsbConnect());
        for (uint32_t a = 0; a < 0x100; ++a) {
            target.writeIdm(uint8_t(a), uint8_t(a ^ 0x5A));
            if (a >= 0x80) target.writeSfr(uint8_t(a), uint8_t(a ^ 0xA5));
        }
        target.writeXdm(0x1234, 0x77);
    }
};

TEST(LinkWiring, RegisterReadBackAndBreakpointTestReadTheBoard) {
    WiredBench b;
    target::ReadSfrByte(0x90);
    EXPECT_EQ(SfrAt(0x90).Value, 0x90 ^ 0xA5);
    BreakpointLink.ReadIdmByte(0x31);
    EXPECT_EQ(CpuState.Iram[0x31].Value, 0x31 ^ 0x5A);
    BreakpointLink.ReadSfrByte(0xE0);
    EXPECT_EQ(SfrAt(0xE0).Value, 0xE0 ^ 0xA5);
    BreakpointLink.ReadXdmByte(0x1234);
    ASSERT_GT(XdataMemory.Data.size(), 0x1234u);
    EXPECT_EQ(XdataMemory.Data[0x1234], 0x77);
}

// A watch over the whole internal RAM reads all 256 bytes (the link's counts are one byte wide).
// The flash engine's direct SFR read: the target's value, kept in the mirror; without the debug IP
// the last known value.
TEST(LinkWiring, DirectSfrReadGivesTheLastKnownValueWithoutTheTarget) {
    WiredBench b;
    EXPECT_EQ(TargetReadSfrDirect(0x90), 0x90 ^ 0xA5);
    EXPECT_EQ(SfrAt(0x90).Value, 0x90 ^ 0xA5);
    UsbClose();
    b.target.writeSfr(0x90, 0);
    EXPECT_EQ(TargetReadSfrDirect(0x90), 0x90 ^ 0xA5) << "the last known value, not 0";
}

// The flash engine's acknowledged SFR write: the board's echo in the mirror; without the debug IP
// nothing is sent and the mirror keeps its value.
TEST(LinkWiring, AcknowledgedSfrWriteTakesTheEchoAndNothingWithoutTheTarget) {
    WiredBench b;
    TargetWriteSfrAck(0x92, 0x07);
    EXPECT_EQ(b.target.readSfr(0x92), 0x07);
    EXPECT_EQ(SfrAt(0x92).Value, 0x07);
    UsbClose();
    const size_t sent = b.writes.size();
    TargetWriteSfrAck(0x92, 0x03);
    EXPECT_EQ(b.writes.size(), sent);
    EXPECT_EQ(SfrAt(0x92).Value, 0x07) << "the last known value, not the one never sent";
}

TEST(LinkWiring, WatchFetchReadsWhatTheWatchesCover) {
    WiredBench b;
    WatchType low, high, sfr, external;
    low.Address = 0x00, low.Space = MS_IDATA, low.TypeCode = T_UCHAR;
    high.Address = 0xFC, high.Space = MS_IDATA, high.TypeCode = T_ULONG;
    sfr.Address = 0xF0, sfr.Space = MS_DATA, sfr.TypeCode = T_UCHAR;
    external.Address = 0x1234, external.Space = MS_XDATA, external.TypeCode = T_UCHAR;
    WatchDebugList = {low, high, sfr, external};
    target::FetchWatchDebugMemory();
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(CpuState.Iram[a].Value, uint8_t(a ^ 0x5A)) << "address " << a;
    EXPECT_EQ(SfrAt(0xF0).Value, 0xF0 ^ 0xA5);
    ASSERT_GT(XdataMemory.Data.size(), 0x1234u);
    EXPECT_EQ(XdataMemory.Data[0x1234], 0x77);
}

// The legacy list's fetch: the run-time refresh brings the register banks of a register local and 20
// bytes of an external array; the rebuild's read of one watch brings the whole array (more than one
// read of the link).
TEST(LinkWiring, LegacyWatchFetchReadsWhatTheWatchesCover) {
    WiredBench b;
    for (uint32_t a = 0; a < 300; ++a)
        b.target.writeXdm(0x2000 + a, uint8_t(a * 7));
    WatchArrayType table;
    table.Dimensions = {150};
    table.ElementCode = T_UINT;
    table.ElementSize = 2;
    LegacyWatches.WatchArrays = {table};
    LegacyWatches.WatchList = {{"count", 0xFFFF0706, MS_REGISTERS, T_UINT},
                               {"primes", 0x2000, MS_XDATA, T_ARRAYS, 0}};
    target::FetchWatchMemory();
    for (uint32_t a = 0; a < 0x20; ++a)
        ASSERT_EQ(CpuState.Iram[a].Value, uint8_t(a ^ 0x5A)) << "address " << a;
    ASSERT_GE(XdataMemory.Data.size(), 0x2000u + 20);
    for (uint32_t a = 0; a < 20; ++a)
        ASSERT_EQ(XdataMemory.Data[0x2000 + a], uint8_t(a * 7)) << "address " << a;
    const WatchedObjectRead whole = WatchedObject(LegacyWatches.WatchList[1]);
    ASSERT_NE(WatchBoardFetch.Legacy, nullptr);
    WatchBoardFetch.Legacy(whole.Address, whole.Size);
    ASSERT_GE(XdataMemory.Data.size(), 0x2000u + 300);
    for (uint32_t a = 0; a < 300; ++a)
        ASSERT_EQ(XdataMemory.Data[0x2000 + a], uint8_t(a * 7)) << "address " << a;
}

} // namespace
