// qlbsim's own options, seen from a client that writes the transfers itself: the transfer log line by
// line, ROM areas that ignore every form of code write, and a board that runs a project's core as the
// headless simulator runs it.
#include "board/protocol.h"
#include "board/socket_pipes.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using board::Bytes;

// A client that writes each transfer as given and reads each reply.
struct Client {
    explicit Client(const std::vector<std::string> &args) : process(args), pipes(process.socketPath()) {}
    bool start() { return process.started() && pipes.open(); }
    void send(const Bytes &request) { pipes.writePipe1(request); }
    Bytes ask(const Bytes &request) {
        send(request);
        return read();
    }
    Bytes read() {
        std::array<uint8_t, board::kMaxTransfer> buffer{};
        const size_t n = pipes.readPipe0(buffer);
        return Bytes(buffer.begin(), buffer.begin() + n);
    }

    qlbsim::QlbsimProcess process;
    board::SocketPipes pipes;
};

struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/qlbsim-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::vector<std::string> Lines(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(QlbsimLog, OneLinePerTransferInUpperCaseHex) {
    ScratchFolder scratch;
    const fs::path log = scratch.path / "board.log";
    Client c({"--log", log.string(), "--version", "3.05"});
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.ask({1, 1, 0, 0, 0, 0, 4, 0}).size(), 8u);
    EXPECT_EQ(c.ask({6}), (Bytes{0, 0, 0, 0}));
    c.send({32, 0x00, 0x12, 0xAB}); // block write: no reply
    c.pipes.writePipe2(Bytes{0xA5, 0x0F});
    EXPECT_TRUE(c.read().empty()) << "an empty read is no line";
    EXPECT_EQ(c.ask({11, 0x00, 0x12, 0xAB, 2}), (Bytes{0xA5, 0x0F}));
    c.process.stop();
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "P1 0101000000000400",
                              "P0 54564E00332E3035",
                              "P1 06",
                              "P0 00000000",
                              "P1 200012AB",
                              "P2 A50F",
                              "P1 0B0012AB02",
                              "P0 A50F",
                          }));
}

TEST(QlbsimLog, ASilentBoardStillLogsWhatThePcWrites) {
    ScratchFolder scratch;
    const fs::path log = scratch.path / "board.log";
    Client c({"--log", log.string(), "--silent-after", "1"});
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.ask({6}).size(), 4u);
    c.send({6});
    EXPECT_TRUE(c.read().empty()); // the board has taken the request
    c.process.stop();
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"P1 06", "P0 00000000", "P1 06"}));
}

TEST(QlbsimFaults, AStrayTransferFollowsTheNthReply) {
    Client c({"--stray-after", "2"});
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.ask({6}).size(), 4u);
    EXPECT_EQ(c.ask({6}).size(), 4u);
    EXPECT_EQ(c.read(), (Bytes{0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(c.ask({16}).size(), 3u) << "the next reply is the next request's";
}

// From the given request on the debug IP answers nothing: that request and the poll that would confirm
// it both get the lone 0xAA, the identify still its own reply.
TEST(QlbsimFaults, AnIpSilentFromARequestAnswersThePollWithAA) {
    Client c({"--ip-silent-from", "2"});
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.ask({6}).size(), 4u);
    EXPECT_EQ(c.ask({16}), (Bytes{0xAA}));
    EXPECT_EQ(c.ask({6}), (Bytes{0xAA}));
    const Bytes identify = c.ask({1, 1, 0, 0, 0, 0, 2, 0});
    ASSERT_GE(identify.size(), 3u);
    EXPECT_EQ(Bytes(identify.begin(), identify.begin() + 3), (Bytes{'T', 'V', 'N'}));
}

// The debug IP silent (from a request on, or absent) while older firmware writes a block: the header's
// length says how many PIPE01 bytes are data, and the board takes them as such, answering none of them,
// though they read as requests (a poll, a PC read). The next request gets the lone 0xAA. Firmware 3.05's
// PIPE02 data likewise get no answer.
TEST(QlbsimFaults, ASilentIpTakesABlockWritesDataAsData) {
    struct Case {
        std::vector<std::string> args;
        Bytes header;
        int dataPipe;
    };
    const Bytes legacyHeader{32, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04};
    const Case cases[] = {
        {{"--version", "3.03", "--ip-silent-from", "1"}, legacyHeader, 1},
        {{"--version", "3.04", "--ip-silent-from", "1"}, legacyHeader, 1},
        {{"--version", "3.04", "--no-ip"}, legacyHeader, 1},
        {{"--version", "3.05", "--ip-silent-from", "1"}, {32, 0x00, 0x01, 0x00}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        ScratchFolder scratch;
        const fs::path log = scratch.path / "board.log";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--log", log.string()});
        Client client(args);
        ASSERT_TRUE(client.start());
        client.send(c.header);
        for (const Bytes &data : {Bytes{6}, Bytes{16, 6, 16}}) {
            if (c.dataPipe == 1)
                client.send(data);
            else
                client.pipes.writePipe2(data);
        }
        EXPECT_TRUE(client.read().empty()) << "no reply to block data";
        EXPECT_EQ(client.ask({16}), (Bytes{0xAA}));
        client.process.stop();
        const std::string data = c.dataPipe == 1 ? "P1 " : "P2 ";
        std::ostringstream header;
        header << "P1 ";
        for (uint8_t byte : c.header)
            header << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << int(byte);
        EXPECT_EQ(Lines(log),
                  (std::vector<std::string>{header.str(), data + "06", data + "100610", "P1 10", "P0 AA"}));
    }
}

// The board goes on answering through the erase's set-up cycles and falls silent once the chip has
// taken the sector erase itself.
TEST(QlbsimFaults, SilentAtEraseAnswersNothingOnceTheChipErases) {
    Client c({"--flash", "BF:B5:17", "--silent-at-erase"});
    ASSERT_TRUE(c.start());
    const std::vector<std::pair<uint16_t, uint8_t>> setup{
        {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}};
    for (auto [address, data] : setup)
        c.send({7, 0, uint8_t(address >> 8), uint8_t(address), 1, data});
    EXPECT_EQ(c.ask({11, 0, 0x10, 0x00, 1}).size(), 1u) << "the set-up alone keeps the board talking";
    c.send({7, 0, 0x10, 0x00, 1, 0x30});
    EXPECT_TRUE(c.ask({11, 0, 0x10, 0x00, 1}).empty());
    EXPECT_TRUE(c.ask({6}).empty());
}

TEST(QlbsimRom, EveryFormOfCodeWriteLeavesTheAreaAlone) {
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<Bytes> pipe1;
        Bytes pipe2;
    };
    // Each writes 11 22 33 44 at 0x0E..0x11 around the ROM area 0x10..0x1F.
    const Case cases[] = {
        {"single writes", {}, {{7, 0, 0, 0x0E, 4, 0x11, 0x22, 0x33, 0x44}}, {}},
        {"block write on PIPE02", {}, {{32, 0, 0, 0x0E}}, {0x11, 0x22, 0x33, 0x44}},
        {"older block write on PIPE01",
         {"--version", "3.04"},
         {{32, 0, 0, 0x0E, 0, 0, 4}, {0x11, 0x22, 0x33, 0x44}},
         {}},
    };
    for (const Case &k : cases) {
        std::vector<std::string> args{"--rom", "0x10:0x20"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        Client c(args);
        ASSERT_TRUE(c.start()) << k.what;
        for (const Bytes &transfer : k.pipe1)
            c.send(transfer);
        if (!k.pipe2.empty()) c.pipes.writePipe2(k.pipe2);
        EXPECT_EQ(c.ask({11, 0, 0, 0x0D, 6}), (Bytes{0, 0x11, 0x22, 0, 0, 0})) << k.what;
        // The byte just past the area takes writes again.
        c.send({7, 0, 0, 0x20, 1, 0x55});
        EXPECT_EQ(c.ask({11, 0, 0, 0x1F, 2}), (Bytes{0, 0x55})) << k.what;
    }
}

TEST(QlbsimRom, BadRangesAreRefused) {
    for (const char *range : {"0x20:0x10", "10", "0:0x1000001", "a:b"}) {
        const testing_support::CommandRun run = testing_support::RunCommand(
            qlbsim::QlbsimExecutable() + " --usb-socket /tmp/unused.sock --rom '" + range + "' 2>&1");
        EXPECT_EQ(run.Status, 2) << range;
        EXPECT_NE(run.Output.find("--rom needs A:B"), std::string::npos) << run.Output;
    }
}

// The demo's registers where simrun stops at the same address.
TEST(QlbsimProject, RunsTheProjectsCoreAsSimrunDoes) {
    const std::string project = std::string(DEMO_DIR) + "/demo.vexo";
    const std::string done = "0x62";
    const testing_support::CommandRun simrun =
        testing_support::RunCommand(std::string(SIMRUN_EXE) + " --project '" + project + "' --until " + done);
    ASSERT_EQ(simrun.Status, 0) << simrun.Output;
    const auto expected = testing_support::OutputKeys(simrun.Output);

    Client c({"--project", project, "--steps-per-poll", "20000"});
    ASSERT_TRUE(c.start());
    c.ask({20}); // reset the debug IP
    c.ask({21, 0, 0, 0x62});
    Bytes state;
    for (int i = 0; i < 10000; ++i) {
        state = c.ask({6});
        if (state.size() == 4 && state[0] != 1) break;
    }
    ASSERT_EQ(state, (Bytes{2, 0x62, 0, 0})) << "halted at the run-to address";

    std::ostringstream iram, sfr;
    for (uint8_t at : {0x00, 0x40, 0x80, 0xC0}) {
        for (uint8_t b : c.ask({12, at, 0x40}))
            iram << std::uppercase << std::hex << (b >> 4) << (b & 15);
    }
    for (uint8_t b : c.ask({13, 0x80, 0x80}))
        sfr << std::uppercase << std::hex << (b >> 4) << (b & 15);
    EXPECT_EQ(iram.str(), expected.at("IRAM"));
    EXPECT_EQ(sfr.str(), expected.at("SFR"));
}

// --banking: each bank's bytes, written while its value is in P1, read back while it is selected again;
// the common area is one for all banks.
TEST(QlbsimBanking, TheOptionWiresTheBoardForBanking) {
    Client c({"--banking", "0x90:0x8000:0x10000:0,1,2,3"});
    ASSERT_TRUE(c.start());
    for (uint8_t bank = 0; bank < 4; ++bank) {
        EXPECT_EQ(c.ask({10, 0x90, 1, bank}), (Bytes{bank}));
        c.send({7, 0, 0x80, 0x20, 2, uint8_t(0xB0 + bank), 0x0F});
    }
    c.send({7, 0, 0x7F, 0xFF, 1, 0x77});
    for (uint8_t bank : {2, 0, 3, 1}) {
        EXPECT_EQ(c.ask({10, 0x90, 1, bank}), (Bytes{bank}));
        EXPECT_EQ(c.ask({11, 0, 0x80, 0x20, 2}), (Bytes{uint8_t(0xB0 + bank), 0x0F})) << int(bank);
        EXPECT_EQ(c.ask({11, 0, 0x7F, 0xFF, 1}), (Bytes{0x77})) << int(bank);
    }
}

// A project with code banking on banks the board by itself, as the simulator banks: P1 = 0x01 selects
// bank 1 (tag 0xB1 at 0x8000), 0xFF bank 0, and every bank is a whole 64 KB (a write in bank 1 at 0x0100
// is not bank 0's). --banking beside it is refused.
TEST(QlbsimBanking, AProjectThatBanksWiresTheBoardItself) {
    Client c({"--project", BANKED_PROJECT});
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.ask({10, 0x90, 1, 0x01}), (Bytes{0x01}));
    EXPECT_EQ(c.ask({11, 0, 0x80, 0x00, 1}), (Bytes{0xB1}));
    c.send({7, 0, 0x01, 0x00, 1, 0x5A});
    EXPECT_EQ(c.ask({10, 0x90, 1, 0xFF}), (Bytes{0xFF}));
    EXPECT_EQ(c.ask({11, 0, 0x80, 0x00, 1}), (Bytes{0xB0}));
    EXPECT_NE(c.ask({11, 0, 0x01, 0x00, 1}), (Bytes{0x5A}));
    const testing_support::CommandRun run = testing_support::RunCommand(
        qlbsim::QlbsimExecutable() + " --usb-socket /tmp/unused.sock --project '" + BANKED_PROJECT +
        "' --banking 0x90:0x8000:0x10000:0,1 2>&1");
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_NE(run.Output.find("--banking: the project banks the board already"), std::string::npos)
        << run.Output;
}

TEST(QlbsimBanking, BadWiringsAreRefused) {
    for (const char *wiring : {"0x90:0x8000:0x10000", "0x90:0x8000:0x10000:", "0x7F:0x8000:0x10000:0,1",
                               "0x90:0x9000:0x8000:0", "0x90:0x8000:0x10001:0", "0x90:0x8000:0x10000:0,256",
                               "0x90:0x8000:0x10000:0,,1", "x", "0x90:0x8000:0x10000:0 --arch fenwick"}) {
        const testing_support::CommandRun run = testing_support::RunCommand(
            qlbsim::QlbsimExecutable() + " --usb-socket /tmp/unused.sock --banking " + wiring + " 2>&1");
        EXPECT_EQ(run.Status, 2) << wiring;
        EXPECT_NE(run.Output.find("--banking"), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("listening"), std::string::npos) << run.Output;
    }
}

TEST(QlbsimProject, AMissingProjectEndsTheProcess) {
    const testing_support::CommandRun run = testing_support::RunCommand(
        qlbsim::QlbsimExecutable() + " --usb-socket /tmp/unused.sock --project /nonexistent/p.vexo 2>&1");
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_EQ(run.Output.find("listening"), std::string::npos) << run.Output;
}

} // namespace

namespace {

// The chip's options: the Intel kind answers its identifier and status, the gate hides the chip
// while its bit is clear, the reset control resets without a reply, and the dump holds the cells.
TEST(QlbsimFlash, IntelChipGateResetAndDump) {
    ScratchFolder scratch;
    const std::string dump = (scratch.path / "cells.bin").string();
    {
        Client c({"--flash", "89:9C:13", "--flash-kind", "intel", "--flash-gate", "0x90.3", "--reset-control",
                  "0xA0.7", "--locked-sector", "0x0000", "--flash-dump", dump, "--busy-reads", "1"});
        ASSERT_TRUE(c.start());
        c.ask({10, 0x90, 1, 0x00}); // gate clear (P1 resets to 0xFF): plain code memory takes the write
        c.send({7, 0, 0, 0, 1, 0x90});
        EXPECT_EQ(c.ask({11, 0, 0, 0, 2}), (Bytes{0x90, 0}));
        EXPECT_EQ(c.ask({10, 0x90, 1, 0x08}), (Bytes{0x08}));
        c.send({7, 0, 0, 0, 1, 0x90});
        EXPECT_EQ(c.ask({11, 0, 0, 0, 2}), (Bytes{0x89, 0x9C}));
        // 0x40 at 0x1000 and 0x12 at 0x1001 program the second sector: one busy status read, then ready.
        c.send({7, 0, 0x10, 0x00, 2, 0x40, 0x12});
        EXPECT_EQ(c.ask({11, 0, 0, 0, 2}), (Bytes{0x00, 0x80}));
        // The first sector is locked: the program error and the lock bit.
        c.send({7, 0, 0, 0x10, 2, 0x40, 0x12});
        EXPECT_EQ(c.ask({11, 0, 0, 0, 2}), (Bytes{0x12, 0x92}));
        c.send({10, 0xA0, 1, 0x80}); // the system reset: no reply
        EXPECT_EQ(c.ask({6}).size(), 4u);
    }
    std::ifstream in(dump, std::ios::binary);
    const std::string cells((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(cells.size(), 0x2000u);
    EXPECT_EQ(uint8_t(cells[0x1001]), 0x12);
    EXPECT_EQ(uint8_t(cells[0x11]), 0xFF);
}

// The lock bits in the dump: the sector locked at start unlocked, two locked by command (one of them
// twice), each written once, ascending; also when SIGTERM ends the process.
TEST(QlbsimFlash, LockDumpListsTheLockedSectors) {
    ScratchFolder scratch;
    const std::string locks = (scratch.path / "locks.txt").string();
    for (bool terminated : {false, true}) {
        SCOPED_TRACE(terminated);
        {
            Client c({"--once", "--flash", "89:9C:20", "--flash-kind", "intel", "--locked-sector", "0x0010",
                      "--lock-dump", locks, "--busy-reads", "0"});
            ASSERT_TRUE(c.start());
            for (const Bytes &command :
                 {Bytes{7, 0, 0xE0, 0x05, 2, 0x60, 0x01}, Bytes{7, 0, 0x20, 0x00, 2, 0x60, 0x01},
                  Bytes{7, 0, 0x00, 0x00, 2, 0x60, 0xD0}, Bytes{7, 0, 0x2F, 0xFE, 2, 0x60, 0x01}})
                c.send(command);
            EXPECT_EQ(c.ask({11, 0, 0, 0, 1}), (Bytes{0x80})) << "the status after the last command";
            if (terminated) {
                c.process.stop();
            } else { // the client goes and the process ends by itself
                c.pipes.close();
                int code = -1;
                if (testing_support::WaitFor([&] { return c.process.exited(code); }, testing_support::Nap)) {
                    EXPECT_EQ(code, 0);
                }
            }
        }
        EXPECT_EQ(Lines(locks), (std::vector<std::string>{"0x002000", "0x00E000"}));
        fs::remove(locks);
    }
}

TEST(QlbsimFlash, BadChipOptionsAreRefused) {
    const std::pair<const char *, const char *> cases[] = {
        {"--flash-kind nor", "--flash-kind is jedec or intel"},
        {"--flash-gate 0x20.1", "--flash-gate needs SFR.BIT"},
        {"--reset-control 0x90.8", "--reset-control needs SFR.BIT"},
        {"--stuck-cell 5", "--stuck-cell needs ADDR:VALUE"},
    };
    for (const auto &[option, message] : cases) {
        const testing_support::CommandRun run = testing_support::RunCommand(
            qlbsim::QlbsimExecutable() + " --usb-socket /tmp/unused.sock " + option + " 2>&1");
        EXPECT_EQ(run.Status, 2) << option;
        EXPECT_NE(run.Output.find(message), std::string::npos) << run.Output;
    }
}

} // namespace
