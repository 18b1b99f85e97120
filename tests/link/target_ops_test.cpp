// Target operations with the board's memory as the oracle: opcode breakpoints in step, go and run-to
// leave the program's bytes in target code; block reads stay inside their spaces.
#include "app/link/UsbTargetOps.h"
#include "tests/link/LinkBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace linktest;

namespace {

// Bench whose program image and target code both start as 256 zero bytes (0x00 to 0xFF). Any later
// difference between them is a byte an operation left behind in target code. The constructor fails
// the test if the link does not connect.
struct OpsBench : BoardBench {
    explicit OpsBench(const char *version = "3.05") : BoardBench(Config(version)) {
        Image(0x100, 0x00);
        for (uint32_t a = 0; a < 0x100; ++a)
            target.writeCode(a, 0x00);
        EXPECT_TRUE(UsbConnect());
    }
    // Only the firmware version varies between benches; every other board setting keeps its
    // default.
    static qlbsim::BoardConfig Config(const char *version) {
        qlbsim::BoardConfig config;
        config.version = version;
        return config;
    }
    // Sets the host-side OpcodeBreakpoints flag and nothing else. No byte goes to the board until
    // an operation plants the breakpoint.
    void Flag(uint32_t address) { OpcodeBreakpoints[address] = 1; }
    // Moves the simulated target's pc and the host's CpuState.Pc together, so an operation starts
    // with both agreeing on where it stands.
    void At(uint32_t pc) {
        target.setPc(pc);
        CpuState.Pc = pc;
    }
    // No 0xA5 anywhere in target code: it holds the program again.
    void ExpectCodeClean() {
        for (uint32_t a = 0; a < 0x100; ++a)
            ASSERT_EQ(target.readCode(a), CodeMemory[a]) << "address " << a;
    }
    // Counts pipe-1 writes whose first byte is the command; empty writes are skipped before
    // bytes[0] is read. For example, one write starting with CMD_GO gives 1.
    size_t Sent(uint8_t command) const {
        size_t n = 0;
        for (const PipeWrite &w : writes)
            n += w.pipe == 1 && !w.bytes.empty() && w.bytes[0] == command;
        return n;
    }
};

// Runs each test once per firmware version listed at the instantiation below, "3.05" and "3.04".
class OpcodeBreaks : public testing::TestWithParam<const char *> {};

// Both 0x10 and the next address are flagged. The step must still run the program's own
// instruction at 0x10 and halt at 0x11. Afterwards no break opcode is left in code, and the host
// flag at 0x10 survives.
TEST_P(OpcodeBreaks, StepFromOneRunsTheProgramsInstruction) {
    OpsBench b(GetParam());
    b.Flag(0x10), b.Flag(0x11);
    b.At(0x10);
    UsbStep();
    EXPECT_EQ(CpuState.Pc, 0x11u);
    EXPECT_EQ(TargetRunState, board::RS_HALTED);
    b.ExpectCodeClean();
    EXPECT_EQ(OpcodeBreakpoints[0x10], 1);
}

// Go from the flagged 0x10 first steps past it and then plants the breakpoints again. Polling
// continues until the board stops at 0x30 with RS_BREAK. A separate remove call is what restores
// the program's bytes.
TEST_P(OpcodeBreaks, GoRunsToTheNextAndTheRunCommandRemovesThem) {
    OpsBench b(GetParam());
    b.Flag(0x10), b.Flag(0x30);
    b.At(0x10);
    UsbGo();
    EXPECT_EQ(TargetRunState, board::RS_RUNNING);
    while (TargetRunState == board::RS_RUNNING)
        UsbPollStatus();
    EXPECT_EQ(TargetRunState, board::RS_BREAK);
    UsbReadPc();
    EXPECT_EQ(CpuState.Pc, 0x30u);
    EXPECT_EQ(b.target.readCode(0x10), board::kBreakOpcode) << "planted again after the first step";
    UsbRemoveOpcodeBreakpoints();
    b.ExpectCodeClean();
}

// The breakpoint at 0x11 is tried twice: first as a flagged opcode address, then as the hardware
// PC breakpoint. In both cases the first step already lands on it, so no CMD_GO is ever sent.
TEST_P(OpcodeBreaks, GoStopsShortOnABreakpointAfterTheFirstStep) {
    for (bool hardware : {false, true}) {
        OpsBench b(GetParam());
        b.Flag(0x10);
        if (hardware)
            PcBreakpoint.Enabled = 1, PcBreakpoint.Address = 0x11;
        else
            b.Flag(0x11);
        b.At(0x10);
        UsbGo();
        EXPECT_EQ(b.Sent(board::CMD_GO), 0u);
        EXPECT_EQ(CpuState.Pc, 0x11u);
        UsbRemoveOpcodeBreakpoints();
        b.ExpectCodeClean();
    }
}

// The first run-to starts on a flag and stops at the flag at 0x20, short of 0x40. The second
// starts from that flag and reaches 0x40. Code is checked clean after each stop.
TEST_P(OpcodeBreaks, RunToFromOneLeavesNoneBehind) {
    OpsBench b(GetParam());
    b.Flag(0x10), b.Flag(0x20);
    b.At(0x10);
    UsbRunToAndWait(0x40);
    EXPECT_EQ(CpuState.Pc, 0x20u) << "stopped on the breakpoint before the target";
    b.ExpectCodeClean();
    UsbRunToAndWait(0x40);
    EXPECT_EQ(CpuState.Pc, 0x40u);
    b.ExpectCodeClean();
}

// The start 0x08 carries no flag, so no CMD_SET_BREAKPOINTS is sent. The flag at 0x30 stays
// unplanted, which is why the run reaches 0x40. A second run-to from 0x40 writes nothing at all.
TEST_P(OpcodeBreaks, RunToWithoutOneLoadsNoBreakpoints) {
    OpsBench b(GetParam());
    b.Flag(0x30);
    b.At(0x08);
    b.writes.clear();
    UsbRunToAndWait(0x40);
    EXPECT_EQ(b.Sent(board::CMD_SET_BREAKPOINTS), 0u);
    EXPECT_EQ(CpuState.Pc, 0x40u) << "the breakpoint was not planted";
    b.writes.clear();
    UsbRunToAndWait(0x40);
    EXPECT_TRUE(b.writes.empty()) << "already there";
}

// Setting plants the break opcode and raises the flag; clearing puts back the image byte. Address
// 0x100 lies one past the 256-byte image, so it sends nothing.
TEST_P(OpcodeBreaks, PlantingChecksTheReadBack) {
    OpsBench b(GetParam());
    UsbSetOpcodeBreakpoint(0x50);
    EXPECT_EQ(OpcodeBreakpoints[0x50], 1);
    EXPECT_EQ(b.target.readCode(0x50), board::kBreakOpcode);
    UsbClearOpcodeBreakpoint(0x50);
    EXPECT_EQ(b.target.readCode(0x50), 0x00) << "the image's byte, not 0xA5";
    b.writes.clear();
    UsbSetOpcodeBreakpoint(0x100); // past the image
    EXPECT_TRUE(b.writes.empty());
}

// The cases cover the first address, the last address, a mix holding both ends, and no flags.
// Every one of the 256 addresses must hold the break opcode exactly when it was flagged.
TEST_P(OpcodeBreaks, PlantsExactlyTheFlaggedAddressesUpToTheImageEnd) {
    const std::vector<std::vector<uint32_t>> cases = {{0x00}, {0xFF}, {0x00, 0x01, 0x7F, 0xFE, 0xFF}, {}};
    for (const std::vector<uint32_t> &flagged : cases) {
        OpsBench b(GetParam());
        for (uint32_t a : flagged)
            b.Flag(a);
        UsbInsertOpcodeBreakpoints();
        for (uint32_t a = 0; a < 0x100; ++a) {
            const bool planted = std::find(flagged.begin(), flagged.end(), a) != flagged.end();
            EXPECT_EQ(b.target.readCode(a), planted ? board::kBreakOpcode : 0x00) << "address " << a;
        }
        UsbRemoveOpcodeBreakpoints();
        b.ExpectCodeClean();
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, OpcodeBreaks, testing::Values("3.05", "3.04"));

// Each IDM byte is its address XOR 0x5A. A 4-byte read at 0xF0 also stores 0xFF but leaves 0xEF
// alone. Each CMD_READ_DATA start plus length stays at or below 0x100; for example, 0xF0 + 0x10 =
// 0x100.
TEST(BlockReads, StayInsideTheirSpace) {
    OpsBench b;
    for (unsigned a = 0; a < 256; ++a)
        b.target.writeIdm(uint8_t(a), uint8_t(a ^ 0x5A));
    UsbReadIdmBlock(0xF0, 4);
    EXPECT_EQ(CpuState.Iram[0xF0].Value, 0xF0 ^ 0x5A);
    EXPECT_EQ(CpuState.Iram[0xFF].Value, 0xFF ^ 0x5A);
    EXPECT_EQ(CpuState.Iram[0xEF].Value, 0);
    for (const PipeWrite &w : b.writes) {
        if (w.bytes[0] == board::CMD_READ_DATA) {
            EXPECT_LE(w.bytes[1] + w.bytes[2], 0x100);
        }
    }

    // A 1-byte SFR read at 0xE0 also brings in 0xFF. CpuState.Sfr is indexed from 0x80, so 0xFF is
    // slot 0x7F.
    b.target.writeSfr(0xE0, 0x11), b.target.writeSfr(0xFF, 0x22);
    UsbReadSfrBlock(0xE0, 1);
    EXPECT_EQ(CpuState.Sfr[0xE0 - 0x80].Value, 0x11);
    EXPECT_EQ(CpuState.Sfr[0xFF - 0x80].Value, 0x22);

    // A read at the top of the 24-bit space grows XdataMemory to the full 0x1000000 bytes.
    b.writes.clear();
    b.target.writeXdm(0xFFFFFF, 0x33);
    UsbReadXdmBlock(0xFFFFC0, 128); // 128 bytes at the top of the space
    EXPECT_EQ(XdataMemory.Data.size(), 0x1000000u);
    EXPECT_EQ(XdataMemory.Data[0xFFFFFF], 0x33);
    UsbReadXdmBlock(0x00FFF0, 0x20);
    for (const PipeWrite &w : b.writes) {
        // The start address is bytes 1 to 3, most significant first, and byte 4 is the length. For
        // example, 0xFFF0 with length 16 ends at 0xFFFF, which is still page 0.
        const uint32_t address = uint32_t(w.bytes[1]) << 16 | w.bytes[2] << 8 | w.bytes[3];
        EXPECT_EQ(address >> 16, (address + w.bytes[4] - 1) >> 16) << "no piece crosses a 64 KB page";
    }
}

// XDM reads request by request: whole pieces of 64 bytes, cut only where a 64 KB page ends, and what the
// last piece brings past the count is stored too; a single byte is asked for alone.
TEST(BlockReads, XdmAsksForWholePiecesCutOnlyAtPageEnds) {
    // Below 0x100 each byte is its address XOR 0x3C. Around 0x10000 each byte is its address times
    // 5, truncated to a byte. A single byte sits at 0x20000.
    OpsBench b;
    for (uint32_t a = 0; a < 0x100; ++a)
        b.target.writeXdm(a, uint8_t(a ^ 0x3C));
    for (uint32_t a = 0xFFC0; a < 0x10040; ++a)
        b.target.writeXdm(a, uint8_t(a * 5));
    b.target.writeXdm(0x20000, 0x77);
    // XdataMemory is emptied so its final size, 0x20001, shows growth up to the highest byte read.
    XdataMemory.Data.clear();
    // Marks the request count so that only the requests of the three reads below are compared.
    const size_t from = b.qlb.requests().size();
    UsbReadXdmBlock(0x10, 0x50);
    UsbReadXdmBlock(0xFFF0, 0x20);
    UsbReadXdmByte(0x20000);
    const std::vector<board::Bytes> all = b.qlb.requests();
    // 0x50 bytes at 0x10 become two 64-byte pieces, the second running to 0x8F. 0x20 bytes at
    // 0xFFF0 become 16 bytes up to the page end, then 64 bytes at 0x10000, running to 0x1003F.
    EXPECT_EQ(std::vector<board::Bytes>(all.begin() + long(from), all.end()),
              (std::vector<board::Bytes>{{14, 0x00, 0x00, 0x10, 64},
                                         {14, 0x00, 0x00, 0x50, 64},
                                         {14, 0x00, 0xFF, 0xF0, 16},
                                         {14, 0x01, 0x00, 0x00, 64},
                                         {14, 0x02, 0x00, 0x00, 1}}));
    EXPECT_EQ(XdataMemory.Data[0x8F], 0x8F ^ 0x3C) << "the last piece's bytes past the count";
    EXPECT_EQ(XdataMemory.Data[0x1003F], uint8_t(0x1003F * 5));
    EXPECT_EQ(XdataMemory.Data.size(), 0x20001u);
    EXPECT_EQ(XdataMemory.Data[0x20000], 0x77);
}

// Older firmware: a board that queues a reply to the single code write does not shift the replies
// after it, as the write reads PIPE00 once and drops what came.
TEST(Writes, OlderFirmwareCodeByteDropsAQueuedReply) {
    // The board queues a stray reply after the request that follows the current count, which is
    // the code write. The IDM read then has to get 0x42, its own reply, rather than the stray one.
    OpsBench b("3.04");
    b.qlb.setFaults({.strayAfter = b.qlb.requestCount() + 1}); // a reply queued for the write
    UsbWriteCodeByte(0x10, 0x77);
    EXPECT_EQ(b.target.readCode(0x10), 0x77);
    b.target.writeIdm(0x30, 0x42);
    UsbReadIdmByte(0x30);
    EXPECT_EQ(CpuState.Iram[0x30].Value, 0x42) << "the read took its own reply";
}

// Each write takes its value from the host copy: CpuState.Iram, CpuState.Pc, or XdataMemory. The
// simulated target must then hold that value.
TEST(Writes, StoreTheBoardsEcho) {
    OpsBench b;
    CpuState.Iram[0x30].Value = 0x12;
    UsbWriteIdmByte(0x30);
    EXPECT_EQ(b.target.readIdm(0x30), 0x12);
    CpuState.Pc = 0x0123;
    UsbWritePc();
    EXPECT_EQ(b.target.pc(), 0x0123u);
    // XdataMemory is sized to 0x10 so that index 8 exists before the write reads it.
    XdataMemory.Data.assign(0x10, 0);
    XdataMemory.Data[0x8] = 0x44;
    UsbWriteXdmByte(0x8);
    EXPECT_EQ(b.target.readXdm(0x8), 0x44);
}

} // namespace
