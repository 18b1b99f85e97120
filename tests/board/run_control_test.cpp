// The simulated board's run control as the PC sides rely on it: opcode breakpoints, the hardware code
// breakpoint, run-to, stop, reset, and fast programming of the flash chip.
#include "board/channel.h"
#include "board/inprocess_pipes.h"
#include "tests/support/qlbsim/qlb_board.h"

#include <gtest/gtest.h>

namespace run_control_test {

using namespace board;

namespace {

// Each field builds on the ones declared before it, because members are constructed in declaration
// order: the board takes the target, the pipes take the board, and the channel takes the pipes and
// the manual clock. Moving a field above one it uses would hand it an unconstructed object.
struct Bench {
    // The config is moved into the board, so the flash tests can pass a chip configuration while
    // the other tests keep the default.
    explicit Bench(qlbsim::BoardConfig config = {}) : qlb(target, std::move(config)) {
        EXPECT_TRUE(pipes.open());
    }
    // A transact that does not end in Ok is recorded as a test failure, but the method still
    // returns whatever the shared reply holds. Later pc() calls decode that same reply.
    Reply ask(const Bytes &request) {
        EXPECT_EQ(channel.transact(request, reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
        return reply;
    }
    // The first reply byte is the run state (RS_RUNNING, RS_BREAK, RS_HALTED) in the run-control
    // replies these tests check.
    uint8_t state(const Bytes &request) { return ask(request).bytes[0]; }
    // Decodes the PC that follows the state byte of the last reply, so it only makes sense right
    // after a state() call. READ_PC replies carry the PC from offset 0 instead; see the reset
    // check below.
    uint32_t pc() { return DecodePc(reply.view(), 1, 3); }
    // Used for requests that get no reply, such as code writes and scripts; only the send itself
    // is checked.
    void send(const Bytes &request) { EXPECT_TRUE(channel.send(request)); }

    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb;
    InProcessPipes pipes{qlb};
    ManualLinkClock clock;
    BoardChannel channel{pipes, clock};
    Reply reply;
};

// Both firmware generations write the trap and read it back. Current uses a block write and a
// one-byte stream. Older uses a plain write request and a two-byte read, of which only the first
// byte is checked.
TEST(RunControl, OpcodeBreakpointPlantedAndCheckedBothGenerations) {
    for (Firmware fw : {Firmware::Current, Firmware::Older}) {
        Bench b;
        const uint8_t trap[] = {kBreakOpcode};
        uint8_t back = 0;
        if (fw == Firmware::Current) {
            ASSERT_TRUE(b.channel.writeCodeBlock(fw, 0x0123, trap));
            ASSERT_EQ(b.channel.streamCode(0x0123, std::span(&back, 1), kVexoLinkProfile.reply, 20).received,
                      1u);
        } else {
            b.send(WriteRequest(CMD_WRITE_CODE, 0x0123, trap));
            back = b.ask(ReadRequest(CMD_READ_CODE, 0x0123, 2)).bytes[0];
        }
        EXPECT_EQ(back, kBreakOpcode);
        // No protocol errors means the board accepted every request of either generation as well
        // formed.
        EXPECT_EQ(b.qlb.protocolErrors(), 0u);
    }
}

// GO itself only answers RUNNING; the stop at the trap shows on the following POLL, with the PC on
// the trap rather than past it.
TEST(RunControl, GoStopsOnTheOpcodeBreakpointWithThePcOnIt) {
    Bench b;
    b.target.writeCode(0x40, kBreakOpcode);
    EXPECT_EQ(b.state(CommandRequest(CMD_GO)), RS_RUNNING);
    EXPECT_EQ(b.state(CommandRequest(CMD_POLL)), RS_BREAK);
    EXPECT_EQ(b.pc(), 0x40u);
    // A step does not execute the trap either.
    EXPECT_EQ(b.state(CommandRequest(CMD_STEP)), RS_BREAK);
    EXPECT_EQ(b.pc(), 0x40u);
    // With the byte at 0x40 no longer the trap, the step executes it, and the PC moves by its one
    // byte to 0x41.
    b.target.writeCode(0x40, 0x00); // lifted
    EXPECT_EQ(b.state(CommandRequest(CMD_STEP)), RS_HALTED);
    EXPECT_EQ(b.pc(), 0x41u);
}

TEST(RunControl, HardwareBreakpointRunToAndStop) {
    Bench b;
    HardBreakpointSet set;
    // The comma operator sets both fields in one statement; pcEnabled must be true for the address
    // to count.
    set.pcEnabled = true, set.pcAddress = 0x30;
    // The block comes back in its own container and is copied into Bytes for ask().
    const auto block = HardBreakpointBlock(set);
    b.ask(Bytes(block.begin(), block.end()));
    EXPECT_EQ(b.reply.length, 1u) << "the breakpoint block gets its one-byte reply";
    EXPECT_EQ(b.state(CommandRequest(CMD_GO)), RS_RUNNING);
    EXPECT_EQ(b.state(CommandRequest(CMD_POLL)), RS_BREAK);
    EXPECT_EQ(b.pc(), 0x30u);
    // Going on from the breakpoint does not stop on it again at once.
    EXPECT_EQ(b.state(RunToRequest(0x38)), RS_RUNNING);
    EXPECT_EQ(b.state(CommandRequest(CMD_POLL)), RS_BREAK);
    EXPECT_EQ(b.pc(), 0x38u);
    // From 0x1000 the run never reaches 0x30 within these polls, so the POLL still reports RUNNING
    // and only STOP halts it. By then the PC has moved past 0x1000, which shows instructions ran.
    b.ask(WritePcRequest(0x1000));
    EXPECT_EQ(b.state(CommandRequest(CMD_GO)), RS_RUNNING);
    EXPECT_EQ(b.state(CommandRequest(CMD_POLL)), RS_RUNNING) << "nothing to stop on";
    EXPECT_EQ(b.state(CommandRequest(CMD_STOP)), RS_HALTED);
    EXPECT_GT(b.pc(), 0x1000u);
    // The reset clears the breakpoints and the PC.
    EXPECT_TRUE(ResetDebugConnected(b.ask(CommandRequest(CMD_RESET_DEBUG)).view()));
    EXPECT_FALSE(b.qlb.breakpoints().pcEnabled);
    b.ask(CommandRequest(CMD_READ_PC));
    // A READ_PC reply has no state byte, so the PC is decoded from offset 0.
    EXPECT_EQ(DecodePc(b.reply.view(), 0, 3), 0u);
}

// A PROGRAM command of the sample devices: three unlock/command writes before the data byte.
const std::vector<ScriptEntry> kUnlockProgram{{ScriptEntry::BusWrite, 0x5555, 0xAA},
                                              {ScriptEntry::BusWrite, 0x2AAA, 0x55},
                                              {ScriptEntry::BusWrite, 0x5555, 0xA0}};

// Arms fast programming in two ways, then writes a 3000-byte image from 0x100 and closes the mode.
// Current sends the unlock writes as a head script followed by an empty tail. Older sends the same
// address/data pairs as legacy set-up entries. Either way, each byte must land in the chip exactly
// once.
TEST(FastProgram, ScriptAndOlderSetUpProgramTheChip) {
    struct Case {
        const char *what;
        Firmware fw;
    };
    for (const Case &c : {Case{"head script", Firmware::Current}, Case{"older set-up", Firmware::Older}}) {
        // Only a board built with a FlashChipConfig has a chip behind flash(); the run-control
        // tests use none.
        Bench b(qlbsim::BoardConfig{.flash = qlbsim::FlashChipConfig{}});
        if (c.fw == Firmware::Current) {
            b.send(*ScriptRequest(ScriptPhase::Head, kUnlockProgram));
            b.send(*ScriptRequest(ScriptPhase::Tail, {}));
        } else {
            std::vector<LegacySetupEntry> entries;
            for (const ScriptEntry &e : kUnlockProgram)
                entries.push_back({e.address, e.data});
            b.send(*LegacySetupRequest(entries));
        }
        Bytes image(3000);
        // i * 13 wraps modulo 256, so i = 20 gives 260 → 4; neighbouring bytes differ, so a
        // shifted or dropped byte fails the comparison.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 13);
        ASSERT_TRUE(b.channel.writeCodeBlock(c.fw, 0x100, image)) << c.what;
        for (const Bytes &close : CloseFastProgramRequests(c.fw))
            b.send(close);
        const auto &cells = b.qlb.flash()->cells();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), cells.begin() + 0x100)) << c.what;
        // One program operation per image byte: the unlock writes and the close requests add no
        // extra programs.
        EXPECT_EQ(b.qlb.flash()->programCount(), image.size()) << c.what;
        EXPECT_EQ(b.qlb.protocolErrors(), 0u) << c.what;
        // Closed: a plain block write is a plain bus write again, which the chip ignores.
        const uint8_t stray[] = {0x00};
        b.channel.writeCodeBlock(c.fw, 0x10, stray);
        // 0xFF is the erased value, which shows the stray write did not program the cell.
        EXPECT_EQ(cells[0x10], 0xFF) << c.what;
    }
}

TEST(FastProgram, ChipStatusIsVisibleInAStream) {
    // While the chip is busy a read shows the toggling status, as vexo's ready test expects.
    Bench b(qlbsim::BoardConfig{.flash = qlbsim::FlashChipConfig{.busyReads = 4}});
    // The unlock sequence goes straight to the board's bus, bypassing the channel, so the data
    // write at 0x200 that follows starts a program operation with four busy reads.
    for (const ScriptEntry &e : kUnlockProgram)
        b.qlb.codeWrite(e.address, e.data);
    b.qlb.codeWrite(0x200, 0x12);
    Bytes out(8);
    // The stream reads consecutive addresses from 0x200. The first four reads fall within the busy
    // period and return status, and out[4] is the first read after it, of cell 0x204.
    ASSERT_EQ(b.channel.streamCode(0x200, out, kVexoLinkProfile.reply, 20).received, 8u);
    EXPECT_EQ(out[0] ^ out[1], 0x40) << "DQ6 toggles";
    EXPECT_EQ(out[0] & 0x80, 0x80) << "DQ7 is the complement of bit 7 of 0x12";
    EXPECT_EQ(out[4], 0xFF) << "ready: the stream reads the cells after 0x200, still erased";
    // After the busy period, the programmed cell holds the written value.
    EXPECT_EQ(b.qlb.codeRead(0x200), 0x12);
}

// The three writes end in 0x90 instead of 0xA0, so the chip enters ID mode. A two-byte read at 0
// then returns the manufacturer ID and the device ID set in the config.
TEST(FastProgram, AutoselectReadsTheIds) {
    Bench b(qlbsim::BoardConfig{.flash = qlbsim::FlashChipConfig{.manufacturerId = 0xC2, .deviceId = 0xA4}});
    // The u suffix makes the first pair's element unsigned; the later braced pairs convert to that
    // same pair type.
    for (auto [a, d] : {std::pair{0x5555u, 0xAA}, {0x2AAAu, 0x55}, {0x5555u, 0x90}}) {
        const uint8_t byte[] = {uint8_t(d)};
        b.channel.writeCodeBlock(Firmware::Current, a, byte);
    }
    Reply r = b.ask(ReadRequest(CMD_READ_CODE, 0, 2));
    EXPECT_EQ(r.bytes[0], 0xC2);
    EXPECT_EQ(r.bytes[1], 0xA4);
}

} // namespace

} // namespace run_control_test
