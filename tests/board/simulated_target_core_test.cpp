// The board over the debugger's simulator: programs run, data breakpoints stop after the accessing
// instruction, and a program loaded into the qlbsim process runs to a planted breakpoint.
#include "board/channel.h"
#include "board/inprocess_pipes.h"
#include "board/socket_pipes.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/wait_for.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace board;

namespace {

// 0000 MOV 0x30,#0x55 / 0003 MOV A,0x30 / 0005 MOV DPTR,#0x1234 / 0008 MOVX @DPTR,A / 0009 INC P1 /
// 000B SJMP 0009
const Bytes kProgram{0x75, 0x30, 0x55, 0xE5, 0x30, 0x90, 0x12, 0x34, 0xF0, 0x05, 0x90, 0x80, 0xFC};

// Loads kProgram from address 0 into the core before the pipes open, so every test starts at PC 0
// with the program in place.
struct Bench {
    Bench() : target(1), qlb(target) {
        for (size_t i = 0; i < kProgram.size(); ++i)
            target.writeCode(uint32_t(i), kProgram[i]);
        EXPECT_TRUE(pipes.open());
    }
    // Fails the test on any status but Ok and returns the run-state byte of the reply.
    uint8_t state(const Bytes &request) {
        EXPECT_EQ(channel.transact(request, reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
        return reply.bytes[0];
    }
    // This board's PC is two bytes after the state byte, where the memory-target tests decode
    // three.
    uint32_t pc() const { return DecodePc(reply.view(), 1, 2); }
    // The breakpoint block's one-byte reply goes through state(), and its value is dropped.
    void arm(const HardBreakpointSet &set) {
        const auto block = HardBreakpointBlock(set);
        state(Bytes(block.begin(), block.end()));
    }

    qlbsim::CoreTarget target;
    qlbsim::QlbBoard qlb;
    InProcessPipes pipes{qlb};
    ManualLinkClock clock;
    BoardChannel channel{pipes, clock};
    Reply reply;
};

// One step executes the three-byte MOV 0x30,#0x55, so the PC is 3 and IDM 0x30 holds 0x55.
TEST(CoreBoard, StepsExecuteInstructions) {
    Bench b;
    EXPECT_EQ(b.state(CommandRequest(CMD_STEP)), RS_HALTED);
    EXPECT_EQ(b.pc(), 3u);
    EXPECT_EQ(b.target.readIdm(0x30), 0x55);
}

// Each stop lands after the instruction that made the access. The write by MOV at 0000 stops at
// 03. The read by MOV A,0x30 at 0003 stops at 05. MOVX at 0008 stops at 09. INC P1 at 0009 stops
// at 0B. A read whose value does not match 0x56 does not stop, and the run goes on to the code
// breakpoint at 09.
TEST(CoreBoard, DataBreakpointsStopAfterTheAccess) {
    struct Case {
        const char *what;
        HardBreakpointSet set;
        uint32_t pc;
    };
    // Default-constructed sets; only the designated fields of each watch are set, so every other
    // check stays off.
    HardBreakpointSet idmWrite, idmReadValue, idmReadOther, xdmWrite, sfrWrite;
    idmWrite.idm = {.write = true, .address = 0x30};
    idmReadValue.idm = {.read = true, .dataRead = true, .data = 0x55, .address = 0x30};
    idmReadOther.idm = {.read = true, .dataRead = true, .data = 0x56, .address = 0x30};
    idmReadOther.pcEnabled = true, idmReadOther.pcAddress = 0x09;
    xdmWrite.xdm = {.write = true, .address = 0x1234};
    sfrWrite.sfr = {.write = true, .address = 0x90}; // P1; DPTR loads mark nothing
    const Case cases[] = {
        {"IDM write", idmWrite, 0x03},
        {"IDM read of 0x55", idmReadValue, 0x05},
        {"IDM read of another value: runs on to the code breakpoint", idmReadOther, 0x09},
        {"XDM write", xdmWrite, 0x09},
        {"SFR write", sfrWrite, 0x0B},
    };
    // A fresh bench per case restarts at PC 0 with memory as loaded, so one case's writes cannot
    // satisfy the next.
    for (const Case &c : cases) {
        Bench b;
        b.arm(c.set);
        EXPECT_EQ(b.state(CommandRequest(CMD_GO)), RS_RUNNING) << c.what;
        EXPECT_EQ(b.state(CommandRequest(CMD_POLL)), RS_BREAK) << c.what;
        EXPECT_EQ(b.pc(), c.pc) << c.what;
    }
}

// The program as an Intel HEX file.
std::filesystem::path WriteProgramHex() {
    // The whole image goes in one data record, so it must stay at most 255 bytes for the two-digit
    // count.
    const Bytes &image = kProgram;
    // One file per process: ctest runs the tests of this file side by side.
    const std::filesystem::path hex =
        std::filesystem::temp_directory_path() / ("qlbsim-core-test-" + std::to_string(::getpid()) + ".ihx");
    {
        // The inner scope closes the stream, so the file is complete before its path is handed to
        // the process.
        std::ofstream out(hex);
        // The checksum covers count, address and type; address 0000 and type 00 add nothing, so
        // the sum starts at the count, 13.
        unsigned sum = image.size();
        out << ":" << std::hex;
        char line[128];
        std::snprintf(line, sizeof line, "%02X000000", unsigned(image.size()));
        out << line;
        for (uint8_t byte : image) {
            std::snprintf(line, sizeof line, "%02X", byte);
            out << line;
            sum += byte;
        }
        // The checksum is the two's complement of the sum's low byte. Here the bytes sum to 1510,
        // plus 13 makes 1523, whose low byte is 0xF3, so the checksum is 0x0D. The outer & 0xFF
        // turns a zero low byte into 00, not 100. An end-of-file record follows.
        std::snprintf(line, sizeof line, "%02X\n:00000001FF\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out << line;
    }
    return hex;
}

// With its default steps per request, the process reaches the trap at 09 by the first POLL. By
// then MOVX has stored A, loaded from 0x30, at XDATA 0x1234, so reading it gives 0x55.
TEST(CoreBoard, QlbsimProcessRunsALoadedProgram) {
    const std::filesystem::path hex = WriteProgramHex();
    qlbsim::QlbsimProcess process({"--program", hex.string()});
    ASSERT_TRUE(process.started());
    SocketPipes pipes(process.socketPath());
    ASSERT_TRUE(pipes.open());
    ManualLinkClock clock;
    BoardChannel channel(pipes, clock);
    Reply reply;
    const uint8_t trap[] = {kBreakOpcode};
    ASSERT_TRUE(channel.writeCodeBlock(Firmware::Current, 0x09, trap));
    ASSERT_EQ(channel.transact(CommandRequest(CMD_GO), reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
    ASSERT_EQ(channel.transact(CommandRequest(CMD_POLL), reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
    EXPECT_EQ(reply.bytes[0], RS_BREAK);
    EXPECT_EQ(DecodePc(reply.view(), 1, 2), 0x09u);
    ASSERT_EQ(channel.transact(ReadRequest(CMD_READ_XDATA, 0x1234, 1), reply, kVexoLinkProfile.reply),
              ReplyStatus::Ok);
    EXPECT_EQ(reply.bytes[0], 0x55);
    std::filesystem::remove(hex);
}

TEST(CoreBoard, FreeRunningBoardRunsBetweenRequests) {
    // No instructions per request: only the free run can bring the target to the breakpoint.
    const std::filesystem::path hex = WriteProgramHex();
    qlbsim::QlbsimProcess process({"--program", hex.string(), "--free-run", "--steps-per-poll", "0"});
    ASSERT_TRUE(process.started());
    SocketPipes pipes(process.socketPath());
    ASSERT_TRUE(pipes.open());
    BoardChannel channel(pipes);
    Reply reply;
    const uint8_t trap[] = {kBreakOpcode};
    ASSERT_TRUE(channel.writeCodeBlock(Firmware::Current, 0x09, trap));
    ASSERT_EQ(channel.transact(CommandRequest(CMD_GO), reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
    // Polls until halted.
    ReplyStatus status = ReplyStatus::Ok;
    // The first check catches a reply that already shows the break. A failed transact also ends
    // the wait, so the status assertion after it reports the failure instead of polling on. The
    // second function sleeps 1 ms between tries.
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
            if (reply.bytes[0] == RS_BREAK) return true;
            status = channel.transact(CommandRequest(CMD_POLL), reply, kVexoLinkProfile.reply);
            return status != ReplyStatus::Ok || reply.bytes[0] == RS_BREAK;
        },
        [] { SteadyLinkClock().sleepMs(1); }));
    ASSERT_EQ(status, ReplyStatus::Ok);
    EXPECT_EQ(reply.bytes[0], RS_BREAK);
    EXPECT_EQ(DecodePc(reply.view(), 1, 2), 0x09u);
    std::filesystem::remove(hex);
}

} // namespace
