// Opcode breakpoints planted during a go against the board's instruction-set simulator: a code read
// (uncached, from the code image, through the exclude window) returns the program's byte wherever a 0xA5
// is planted, in a breakpoint's command text on the go's thread and from a second thread; breakpoints
// added and removed during the go; after the go the target holds the program and the next go runs.

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace opcode_breakpoint_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000; then bytes the loop never reaches, up to 0x3F.
// Past the loaded program the target holds bytes of its own up to 0x50.
constexpr uint32_t kProgramEnd = 0x40, kTargetEnd = 0x51;

uint8_t ProgramByte(uint32_t address) {
    static const uint8_t loop[] = {0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};
    if (address < sizeof loop) return loop[address];
    return static_cast<uint8_t>(address < kProgramEnd ? 0x40 + address : 0x20 + address);
}

std::vector<uint8_t> ProgramBytes(uint32_t first, uint32_t end) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = first; a < end; ++a)
        bytes.push_back(ProgramByte(a));
    return bytes;
}

// Breakpoints the loop never reaches: inside the loaded program at the first and last byte of a read
// and between them, and past the program.
const uint32_t kUnreached[] = {0x0010, 0x003F, 0x0050};

// Uncached reads; the code image; the code image with the exclude window over the whole range.
const char *const kReadOptions[] = {"-U1", "-U1 -C1", "-U1 -C1 -EE1 -ES0 -ED96"};

struct Session {
    explicit Session(const std::string &options)
        : server({}, std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", options)) {
        EXPECT_EQ(host->connect(), 0u);
        for (uint32_t a = kProgramEnd; a < kTargetEnd; ++a)
            server.target().writeCode(a, ProgramByte(a));
        const std::vector<uint8_t> program = ProgramBytes(0, kProgramEnd);
        EXPECT_EQ(host->write(0xFF000000, program.data(), kProgramEnd, 3), 0u);
    }
    ~Session() { host->end(); }

    AgBreakpointNode *add(uint32_t address, const char *command = nullptr) {
        return host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000 | address, 1, command);
    }
    // Two reads as a host's disassembly makes them: the loaded program from 0x0002 (AG_MemAcc 4), and
    // the target past it (AG_MemAcc 1 in the code space).
    std::vector<uint8_t> readCode() {
        std::vector<uint8_t> bytes(kTargetEnd - 2, 0xEE);
        AgAddressRecord record{0x00000002, 0, 0, nullptr};
        EXPECT_EQ(host->MemAcc(4, bytes.data(), &record, kProgramEnd - 2), 0u);
        EXPECT_EQ(
            host->read(0xFF000000 | kProgramEnd, bytes.data() + kProgramEnd - 2, kTargetEnd - kProgramEnd),
            0u);
        return bytes;
    }
    std::vector<uint8_t> targetCode() {
        std::vector<uint8_t> bytes;
        for (uint32_t a = 2; a < kTargetEnd; ++a)
            bytes.push_back(server.target().readCode(a));
        return bytes;
    }
    // Under the target's lock: the board's thread may be running the program.
    uint8_t counter() { return server.target().readIdm(0x30); }
    size_t commandsRun(const std::string &text) {
        size_t n = 0;
        for (const std::string &c : host->commands())
            n += c == text;
        return n;
    }
    void removeAll() {
        for (AgBreakpointNode *node : host->list())
            host->removeBreakpoint(node);
    }
    // A go to 0x0004 runs the loop's INC once: a 0xA5 left in the loop would halt it before.
    void expectTheNextGoRuns() {
        removeAll();
        add(0x0004);
        const uint8_t before = counter();
        EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(host->pc(), 0xFF000004u);
        EXPECT_EQ(counter(), uint8_t(before + 1));
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

} // namespace opcode_breakpoint_test

using opcode_breakpoint_test::kReadOptions;
using opcode_breakpoint_test::kTargetEnd;
using opcode_breakpoint_test::kUnreached;
using opcode_breakpoint_test::ProgramByte;
using opcode_breakpoint_test::ProgramBytes;

// The target halts on the 0xA5 at 0x0002 and the go runs its command text, in which the host reads the
// code: 0x0002 is the read's first byte, 0x003F the last of the first read, 0x0050 of the second.
TEST(DriverOpcodeBreakpoints, ACodeReadInACommandTextShowsTheProgramAndLeavesItInTheTarget) {
    for (const char *options : kReadOptions) {
        SCOPED_TRACE(options);
        const testing_support::HangGuard guard(120);
        opcode_breakpoint_test::Session s(options);
        s.add(0x0002, "show code");
        for (uint32_t a : kUnreached)
            s.add(a);
        std::vector<uint8_t> seen;
        std::atomic<bool> read{false};
        s.host->commandHook = [&](const std::string &text) {
            if (text != "show code" || read) return;
            seen = s.readCode();
            read = true;
        };
        auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
        // The command text after the one that read: the read is done, and the go went on from it.
        testing_support::WaitFor([&] { return s.commandsRun("show code") >= 2; }, testing_support::Nap);
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        go.wait();
        s.host->commandHook = nullptr;
        ASSERT_TRUE(read);
        EXPECT_EQ(agditest::Hex(seen), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.expectTheNextGoRuns();
    }
}

// While the go polls the running target, a second thread adds a breakpoint (every breakpoint is planted
// again, 0x0050 before any read of the code past the program), writes the program's byte there again,
// reads the code, and removes a breakpoint: the removed one's byte is the program's at once, and every
// other one's after the go.
TEST(DriverOpcodeBreakpoints, CodeReadsAndBreakpointChangesFromASecondThreadDuringAGo) {
    for (const char *options : kReadOptions) {
        SCOPED_TRACE(options);
        const testing_support::HangGuard guard(120);
        opcode_breakpoint_test::Session s(options);
        for (uint32_t a : kUnreached)
            s.add(a);
        auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
        testing_support::WaitFor([&] { return s.counter() >= 2; }, testing_support::Nap);
        s.add(0x0020);
        EXPECT_EQ(s.server.target().readCode(0x0020), 0xA5) << "planted during the go";
        // The host loads that byte again: the breakpoint stays planted.
        const uint8_t loaded = ProgramByte(0x0020);
        EXPECT_EQ(s.host->write(0xFF000020, &loaded, 1, 3), 0u);
        EXPECT_EQ(s.server.target().readCode(0x0020), 0xA5) << "still planted after the code write";
        EXPECT_EQ(agditest::Hex(s.readCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.host->removeBreakpoint(s.host->list().front());
        EXPECT_EQ(s.server.target().readCode(0x0010), ProgramByte(0x0010)) << "removed during the go";
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        go.wait();
        EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.expectTheNextGoRuns();
    }
}

// A breakpoint added between two instructions of a step of many is not planted: no disarm follows a step.
TEST(DriverOpcodeBreakpoints, ABreakpointAddedDuringAStepIsNotLeftInTheTarget) {
    const testing_support::HangGuard guard(120);
    opcode_breakpoint_test::Session s("-U1");
    auto step = std::async(std::launch::async, [&] { return s.host->GoStep(2, 0xFFFFFFFF, nullptr); });
    testing_support::WaitFor([&] { return s.counter() >= 2; }, testing_support::Nap);
    s.add(0x0010);
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    step.wait();
    EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
    s.expectTheNextGoRuns();
}
