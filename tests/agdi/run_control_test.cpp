// Run control against the board's instruction-set simulator: opcode breakpoints, pass counts, command
// texts, the single hardware code breakpoint of an old debug IP, a stop from another thread, register
// writes and the history.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <utility>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000
const std::vector<uint8_t> kLoop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};

struct Session {
    explicit Session(std::array<uint8_t, 3> ip = {4, 0, 4}, const std::string &options = "-U1")
        : server(Config(ip), std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", options)) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, kLoop.data(), uint32_t(kLoop.size()), 3), 0u);
    }
    ~Session() { host->end(); }
    static qlbsim::BoardConfig Config(std::array<uint8_t, 3> ip) {
        qlbsim::BoardConfig config;
        config.ipVersion = ip;
        return config;
    }
    // Under the target's lock: the board's thread may be running the program.
    uint8_t counter() { return server.target().readIdm(0x30); }
    bool codeWriteOfBreakOpcode() {
        for (const std::string &line : server.log())
            if (line == "P2 A5" || line.rfind("P1 07", 0) == 0) return true;
        return false;
    }
    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

} // namespace

TEST(DriverRunControl, PlantedBreakpointStopsTheGoAndTheProgramByteRunsOnTheNextGo) {
    Session s;
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002);
    EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0002u);
    EXPECT_EQ(s.counter(), 0);
    EXPECT_TRUE(s.codeWriteOfBreakOpcode());
    EXPECT_EQ(s.server.target().readCode(2), 0x05) << "the program byte is back after the go";
    EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0002u);
    EXPECT_EQ(s.counter(), 1) << "INC ran once between the two stops, the breakpoint opcode never";
}

TEST(DriverRunControl, PassCountThreeStopsAtTheThirdHit) {
    Session s;
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 3);
    s.host->GoStep(4, 0, nullptr);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0002u);
    EXPECT_EQ(s.counter(), 2);
}

TEST(DriverRunControl, PassCountZeroCountsAsOne) {
    Session s;
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 0);
    s.host->GoStep(4, 0, nullptr);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0002u);
    EXPECT_EQ(s.counter(), 0);
}

TEST(DriverRunControl, CommandTextRunsAtEachHitAndNeverStops) {
    const testing_support::HangGuard guard(120);
    Session s;
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
    auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
    while (s.counter() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    go.wait(); // the go never ends by itself: only the stop ends it
    size_t logs = 0;
    for (const std::string &c : s.host->commands())
        logs += c == "log counter";
    EXPECT_GE(logs, 3u);
}

TEST(DriverRunControl, OldDebugIpWritesNoBreakOpcodeAndKeepsOneCodeBreakpoint) {
    Session s({4, 0, 3});
    AgBreakpointNode *first = s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000001);
    AgBreakpointNode *second = s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000004);
    EXPECT_EQ(s.host->list(), (std::vector<AgBreakpointNode *>{second}));
    EXPECT_EQ(first->next, nullptr);
    s.host->GoStep(4, 0, nullptr);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0004u);
    EXPECT_FALSE(s.codeWriteOfBreakOpcode());
}

// The program loops for ever: the go ends only through the stop (a go the stop missed hangs, and the
// hang guard ends the test).
TEST(DriverRunControl, StopFromAnotherThreadEndsTheGo) {
    const testing_support::HangGuard guard(120);
    Session s;
    auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
    while (s.counter() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    go.wait();
    EXPECT_EQ(s.host->pc() & 0xFFFF, s.server.target().pc());
    EXPECT_EQ(s.host->pc() >> 24, 0xFFu);
}

// A stop while nothing runs finds the target stopped and, as after every AG_GoStep, reads the register
// block and hands the PC to the host.
TEST(DriverRunControl, AStopWhileNothingRunsReadsTheRegistersAndStoresThePc) {
    Session s;
    s.server.target().setPc(4);
    const size_t from = s.server.requests().size();
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(s.server.requestsWithoutPolls(from),
              (std::vector<std::string>{"10", "0C0040", "0C4040", "0C8040", "0CC040", "0D8040", "0DC040"}));
    EXPECT_EQ(s.host->pc(), 0xFF000004u);
}

// The board lost in that register read: the stop still reports the target stopped, and the connection
// ends with its one message and one post.
TEST(DriverRunControl, ABoardLostInTheStopsRegisterReadEndsTheConnection) {
    Session s;
    qlbsim::Faults faults;
    faults.disconnectAfter = s.server.board().requestCount();
    s.server.board().setFaults(faults);
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(s.host->boxes().size(), 1u);
    EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
}

// The go is held inside its break decision (the breakpoint's command text waits on the go's thread):
// the stop that comes then does not wait for the command, which the host may serve on the stop's own
// thread. It halts the target and makes the go's end itself, so that the host's calls after it find that
// end done: Running cleared, the registers read, the PC handed over. Back from its command, the go ends
// without touching the target again.
TEST(DriverRunControl, AStopWhileTheGoIsHeldInItsCommandMakesTheGosEndAndReturns) {
    const testing_support::HangGuard guard(120);
    Session s;
    EXPECT_EQ(s.host->GoStep(2, 1, nullptr), 0u);
    ASSERT_EQ(s.host->HistFunc(3, 0, 0), 1);
    ASSERT_EQ(s.host->pc(), 0xFF000001u);
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    s.host->commandHook = [&](const std::string &) {
        if (first.exchange(false)) {
            reached.set_value();
            released.wait();
        }
    };
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
    auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
    reached.get_future().wait();
    EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "running";
    const size_t from = s.server.requests().size();
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(s.host->pc(), 0xFF000002u) << "the go's PC is handed over before the stop returns";
    EXPECT_EQ(s.host->HistFunc(3, 0, 0), 1) << "Running is cleared before the stop returns";
    uint32_t pc = 0;
    EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 0u);
    EXPECT_EQ(pc, 0xFF000002u);
    EXPECT_EQ(s.server.target().readCode(2), 0x05) << "the breakpoint's 0xA5 is lifted";
    EXPECT_NE(go.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the command is still held";
    release.set_value();
    EXPECT_EQ(go.get(), 0u);
    for (const std::string &r : s.server.requestsWithoutPolls(from))
        EXPECT_TRUE(r.rfind("02", 0) != 0 && r.rfind("04", 0) != 0) << "a go or step after the stop: " << r;
    EXPECT_EQ(s.host->pc(), 0xFF000002u);
    EXPECT_FALSE(s.server.board().running());
    EXPECT_TRUE(s.host->boxes().empty());
}

TEST(DriverRunControl, WritingR3WritesTheWholeBankOnce) {
    Session s;
    uint8_t r3 = 0x33;
    const size_t from = s.server.requests().size();
    EXPECT_EQ(s.host->RegAcc(2, 3, &r3), 0u);
    std::vector<std::string> writes;
    const std::vector<std::string> all = s.server.requests();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].rfind("08", 0) == 0) writes.push_back(all[i]);
    EXPECT_EQ(writes, (std::vector<std::string>{"0800080000003300000000"}));
    uint8_t back = 0;
    EXPECT_EQ(s.host->RegAcc(1, 3, &back), 0u);
    EXPECT_EQ(back, 0x33);
}

TEST(DriverRunControl, HistoryKeepsEachStepsStartPc) {
    Session s;
    // Four steps fill entries the reset's cleared count leaves in place: the newest starts at 0004.
    for (int i = 0; i < 4; ++i)
        s.host->GoStep(2, 1, nullptr);
    ASSERT_EQ(uint32_t(s.host->HistFunc(1, 1, 0)), 0xFF000004u);
    s.host->Init(AG_INIT_RESET, nullptr);
    EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0);
    for (int i = 0; i < 3; ++i)
        s.host->GoStep(2, 1, nullptr);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0004u);
    EXPECT_EQ(s.host->HistFunc(3, 0, 0), 3);
    EXPECT_EQ(uint32_t(s.host->HistFunc(1, 1, 0)), 0xFF000002u);
    EXPECT_EQ(uint32_t(s.host->HistFunc(1, 3, 0)), 0xFF000000u);
    for (int index : {-1, 0, 1025})
        EXPECT_EQ(s.host->HistFunc(1, index, 0), 0) << index;
    // Past the count an index still names an entry of the history: the newest before the reset.
    EXPECT_EQ(uint32_t(s.host->HistFunc(1, 4, 0)), 0xFF000004u);
    EXPECT_EQ(uint32_t(s.host->HistFunc(1, 5, 0)), 0xFF000002u);
    EXPECT_EQ(s.host->HistFunc(0, 1, 1), 2);
    EXPECT_EQ(s.host->HistFunc(0, 3, 1), 0);
    EXPECT_EQ(s.host->HistFunc(0, 0, 0), 0);
}

TEST(DriverRunControl, ThreeAccessBreakpointsOfOneClassLeaveTheLastOne) {
    Session s;
    s.host->addBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000010, 1, nullptr, 2);
    s.host->addBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000020, 1, nullptr, 2);
    AgBreakpointNode *last =
        s.host->addBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000030, 1, nullptr, 1, "x == 0x42");
    EXPECT_EQ(s.host->list(), (std::vector<AgBreakpointNode *>{last}));
    EXPECT_FALSE(s.codeWriteOfBreakOpcode()) << "data breakpoints are never probed in code";
    s.host->GoStep(2, 1, nullptr);
    EXPECT_EQ(s.server.board().breakpoints().xdm.address, 0u) << "armed only for a go";
}

// One list change that leaves three nodes of a class unlinks the first of them only.
TEST(DriverRunControl, ThreeAccessBreakpointsAnnouncedAtOnceLoseOnlyTheFirst) {
    Session s;
    AgBreakpointNode *first = s.host->linkBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000010, 2);
    AgBreakpointNode *second = s.host->linkBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000020, 2);
    AgBreakpointNode *third = s.host->linkBreakpoint(AG_BP_ACCESS | AG_BP_ENABLED, 0x01000030, 2);
    uint32_t address = third->address;
    s.host->BreakFunc(5, 0, &address, third);
    s.host->BreakFunc(7, 0, &address, third);
    EXPECT_EQ(s.host->list(), (std::vector<AgBreakpointNode *>{second, third}));
    EXPECT_EQ(first->next, nullptr);
}

// The block's fields follow the space of a node's address: a conditional node, an access node in code
// space and a paged XDATA node all take the code breakpoint (old debug IP: no opcode breakpoints).
TEST(DriverRunControl, NodesTakeTheBlockFieldsOfTheirAddressSpace) {
    struct Case {
        const char *name;
        uint32_t flags, address;
        const char *block;
    };
    const Case cases[] = {
        {"conditional", AG_BP_COND | AG_BP_ENABLED, 0xFF000001, "12010000010000000000000000000000"},
        {"access in code", AG_BP_ACCESS | AG_BP_ENABLED, 0xFF000002, "12010000020000000000000000000000"},
        {"paged XDATA", AG_BP_ACCESS | AG_BP_ENABLED, 0xFE000001, "12010000010000000000000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s({4, 0, 3});
        // The execution node first: a code node announced after it would unlink it (no opcode
        // breakpoints). The node under test follows, armed last: the go ends at its address or at 4.
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000004);
        s.host->linkBreakpoint(c.flags, c.address, 1);
        const size_t from = s.server.requests().size();
        s.host->GoStep(4, 0, nullptr);
        const std::vector<std::string> all = s.server.requests();
        EXPECT_NE(std::find(all.begin() + from, all.end(), c.block), all.end());
    }
}

// A step count of 0 steps nothing.
TEST(DriverRunControl, StepCountZeroSendsNoStep) {
    Session s;
    const size_t from = s.server.requests().size();
    EXPECT_EQ(s.host->GoStep(2, 0, nullptr), 0u);
    const std::vector<std::string> all = s.server.requests();
    EXPECT_EQ(std::count(all.begin() + from, all.end(), "04"), 0);
    EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0);
}

TEST(DriverRunControl, BreakpointOutsideTheLoadedProgramPutsTheTargetsByteBack) {
    Session s;
    s.server.target().writeCode(0x0200, 0x77);
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000200);
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002);
    s.host->GoStep(4, 0, nullptr);
    EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0002u);
    EXPECT_EQ(s.server.target().readCode(0x0200), 0x77);
    EXPECT_EQ(s.server.target().readCode(0x0002), 0x05);
}

namespace run_control_test {

// A banked project's hardware code breakpoint holds the host's 24-bit address (bank 1 as 0x81 in bits
// 16..23), as the PC does, and no bank is selected for it. (An opcode breakpoint is planted in the bank the
// address names: banked_code_test.cpp.)
TEST(DriverRunControl, BankedCodeBreakpointsTakeTheHostsAddress) {
    const testing_support::HangGuard guard(120);
    struct Case {
        const char *name;
        std::array<uint8_t, 3> ip;
        bool node;         // an execution node at the address, else a go until it
        bool opcodeWrites; // 0xA5 is written at the address
    };
    const Case cases[] = {
        {"hardware code breakpoint of a node (old debug IP)", {4, 0, 3}, true, false},
        {"go until the address", {4, 0, 4}, false, false},
    };
    constexpr uint32_t kBreak = 0x818100;
    const std::string armed = "1201818100" + std::string(22, '0');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qlbsim::BoardConfig config;
        config.ipVersion = c.ip;
        BoardServer server(config);
        auto host = LoadedHost("8051", "-U1 -BE1 -BX2 -BS32768 -BK65536 -BR144 -B1 -B2");
        ASSERT_EQ(host->connect(), 0u);
        server.target().writeCode(kBreak, 0x33);
        server.target().writeCode(kBreak & 0xFFFF, 0x44);
        // Past the address: a go that misses it stops here instead of running on.
        server.target().writeCode(kBreak + 0x10, 0xA5);
        uint32_t pc = 0xFF000000 | (kBreak - 0x10);
        ASSERT_EQ(host->RegAcc(2, 0x500, &pc), 0u);
        const size_t from = server.requests().size();
        if (c.node) {
            host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000 | kBreak);
            EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        } else {
            uint32_t until = 0xFF000000 | kBreak;
            EXPECT_EQ(host->GoStep(3, 0, &until), 0u);
        }
        EXPECT_EQ(host->pc(), 0xFF000000 | kBreak) << "the go stopped at the breakpoint";
        const std::vector<std::string> sent = server.requestsWithoutPolls(from);
        std::vector<std::string> code;
        for (const std::string &r : sent)
            if (r.rfind("20", 0) == 0 || r.rfind("22", 0) == 0) code.push_back(r);
        for (const std::string &r : code)
            EXPECT_EQ(r.substr(2), "818100") << "a code access at another address: " << r;
        EXPECT_EQ(std::count(code.begin(), code.end(), "20818100") > 0, c.opcodeWrites);
        EXPECT_NE(std::find(sent.begin(), sent.end(), armed), sent.end()) << "the hardware block";
        for (const std::string &r : sent)
            EXPECT_NE(r.rfind("0A90", 0), 0u) << "a bank selected: " << r;
        EXPECT_EQ(server.target().readCode(kBreak), 0x33) << "the program byte is back";
        EXPECT_EQ(server.target().readCode(kBreak & 0xFFFF), 0x44);
        host->end();
    }
}

} // namespace run_control_test

// A connect that follows one to a debug IP that takes opcode breakpoints, to one that does not: a
// breakpoint set from inside the new connect's first text, before its IP version is read, goes by the
// new connection (no opcode breakpoints yet), never by the last one: no 0xA5 reaches the board, and the
// set answers 0 with the address marked an enabled breakpoint.
TEST(DriverRunControl, ABreakpointSetInsideAConnectsFirstTextGoesByTheNewConnection) {
    const testing_support::HangGuard guard(120);
    const std::unique_ptr<agdihost::AgdiHost> host = LoadedHost("8051", "-U1");
    {
        BoardServer newer(Session::Config({4, 0, 4}));
        ASSERT_EQ(host->connect(), 0u);
        host->end();
    }
    BoardServer older(Session::Config({4, 0, 3}));
    uint32_t address = 0xFF000100, answer = 0xEE;
    bool asked = false;
    host->outputHook = [&](const agdihost::Output &) {
        if (!std::exchange(asked, true)) answer = host->BpInfo(11, &address);
    };
    ASSERT_EQ(host->connect(), 0u);
    ASSERT_TRUE(asked);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(host->BpInfo(1, &address) & 0x08, 0x08u) << "the breakpoint was not set";
    for (const std::string &line : older.log())
        EXPECT_FALSE(line == "P2 A5" || line.rfind("P1 07", 0) == 0) << "a 0xA5 reached the board: " << line;
    host->end();
}
