// Stepping by source line. Every walk, from the line starts of SDCC programs with their .cdb (the demo's
// by a fixed choice that covers every routine and kind of line, all of them in a soak run), ends
// where a reference ends that single-steps the simulator to the same stop rule; the target arithmetic
// at page and address-space ends; the walks' end after a stop; and bad input that must end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "app/main/DebugCommands.h"
#include "app/main/ProgramFiles.h"
#include "app/main/SourceDebug.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "tests/main/main_fixture.h"
#include "tests/platform/file_limits.h"
#include "tests/support/soak.h"

namespace source_step_test {

namespace {

namespace fs = std::filesystem;
using main_test::SourceDir;

// ---------------------------------------------------------------------------------------------
// Target arithmetic

struct ArithmeticCase {
    const char *name;
    uint8_t architecture;
    uint32_t address;
    std::vector<uint8_t> bytes;
    uint32_t next;
    uint32_t target;
    bool jumpToSelf;
    bool waitLoop;
};

TEST(WalkArithmetic, TargetsStayInTheirPageAndCountIn32BitsLikeThePc) {
    const ArithmeticCase cases[] = {
        {"ACALL at a 2 KB page end goes to the next page",
         ARCH_ARVEL,
         0x07FE,
         {0x11, 0x23},
         0x0800,
         0x0823,
         false,
         false},
        {"AJMP at a 2 KB page end goes to the next page",
         ARCH_ARVEL,
         0x0FFE,
         {0xE1, 0x45},
         0x1000,
         0x1745,
         false,
         false},
        {"ACALL inside a page", ARCH_ARVEL, 0x0812, {0x71, 0x00}, 0x0814, 0x0B00, false, false},
        {"ACALL at the 64 KB end returns past the code, its target in page 0",
         ARCH_ARVEL,
         0xFFFE,
         {0xF1, 0x10},
         0x10000,
         0x0710,
         false,
         false},
        {"LCALL at 0xFFFD returns past the code",
         ARCH_ARVEL,
         0xFFFD,
         {0x12, 0xAB, 0xCD},
         0x10000,
         0xABCD,
         false,
         false},
        {"LJMP to itself", ARCH_GARRET, 0x0100, {0x02, 0x01, 0x00}, 0x0103, 0x0100, true, false},
        {"SJMP forwards by 127", ARCH_ARVEL, 0x0100, {0x80, 0x7F}, 0x0102, 0x0181, false, false},
        {"SJMP backwards by 128", ARCH_ARVEL, 0x0100, {0x80, 0x80}, 0x0102, 0x0082, false, false},
        {"SJMP backwards below 0, in 32 bits",
         ARCH_ARVEL,
         0x0000,
         {0x80, 0x80},
         0x0002,
         0xFFFFFF82,
         false,
         false},
        {"SJMP $", ARCH_ARVEL, 0x0200, {0x80, 0xFE}, 0x0202, 0x0200, true, false},
        {"JNB bit,$ is a wait loop", ARCH_ARVEL, 0x0200, {0x30, 0x99, 0xFD}, 0x0203, 0x0200, true, true},
        {"JB bit,$ is no wait loop", ARCH_ARVEL, 0x0200, {0x20, 0x99, 0xFD}, 0x0203, 0x0200, true, false},
        {"JNB to the next instruction", ARCH_ARVEL, 0x0200, {0x30, 0x99, 0xFC}, 0x0203, 0x01FF, false, false},
        {"DJNZ R7,$", ARCH_ARVEL, 0x0200, {0xDF, 0xFE}, 0x0202, 0x0200, true, false},
        {"CJNE backwards", ARCH_ARVEL, 0x0200, {0xB4, 0x03, 0xF0}, 0x0203, 0x01F3, false, false},
        {"JMP @A+DPTR has no static target", ARCH_ARVEL, 0x0200, {0x73}, 0x0201, 0x0201, false, false},
        {"80390 ACALL with bits 18..16 = 5",
         ARCH_HOLLIN,
         0x012345,
         {0xB1, 0x67, 0x89},
         0x012348,
         0x056789,
         false,
         false},
        {"80390 AJMP at a 512 KB page end",
         ARCH_FENWICK,
         0x07FFFD,
         {0x21, 0x00, 0x10},
         0x080000,
         0x090010,
         false,
         false},
        {"80390 ACALL at the 16 MB end returns past the code",
         ARCH_HOLLIN,
         0xFFFFFD,
         {0xF1, 0x00, 0x01},
         0x1000000,
         0x070001,
         false,
         false},
        {"80390 LCALL", ARCH_FENWICK, 0x000100, {0x12, 0x01, 0x23, 0x45}, 0x000104, 0x012345, false, false},
        {"80390 SJMP below 0, in 32 bits",
         ARCH_HOLLIN,
         0x000000,
         {0x80, 0x80},
         0x000002,
         0xFFFFFF82,
         false,
         false},
    };
    for (const ArithmeticCase &c : cases) {
        ResetGlobalState();
        ProjectSettings.Architecture = c.architecture;
        CodeMemory.resize(IsPc16Bit() ? 0x10000 : 0x1000000);
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            CodeMemory[c.address + i] = c.bytes[i];
        EXPECT_EQ(NextInstructionAddress(c.address), c.next) << c.name;
        EXPECT_EQ(JumpTarget(c.address), c.target) << c.name;
        EXPECT_EQ(IsJumpToSelf(c.address), c.jumpToSelf) << c.name;
        EXPECT_EQ(IsWaitLoop(c.address), c.waitLoop) << c.name;
    }
    ResetGlobalState();
}

TEST(WalkArithmetic, NextLineAddressEndsAtTheLineMapEnd) {
    ResetGlobalState();
    LineMap.resize(0x40);
    LineMap[0x10].Line = 3;
    LineMap[0x20].Line = 4;
    EXPECT_EQ(NextLineAddress(0x00), 0x10u);
    EXPECT_EQ(NextLineAddress(0x10), 0x20u);
    EXPECT_EQ(NextLineAddress(0x20), 0x40u); // no further line: the end of the map
    EXPECT_EQ(NextLineAddress(0x3F), 0x40u);
    EXPECT_EQ(NextLineAddress(0x50), 0x51u); // beyond the map already
    // A full 64 KB map: past its last line the search gives its length, not address 0.
    LineMap.resize(0x10000);
    LineMap[0xFFF0].Line = 9;
    EXPECT_EQ(NextLineAddress(0xFFF0), 0x10000u);
    EXPECT_EQ(NextLineAddress(0xFFFF), 0x10000u);
    EXPECT_TRUE(IsLineStart(0x20));
    EXPECT_FALSE(IsLineStart(0x21));
    EXPECT_FALSE(IsLineStart(0x1000));
    EXPECT_FALSE(StopsAtLine(0x20, true));
    EXPECT_TRUE(StopsAtLine(0x20, false));
    ResetGlobalState();
}

// ---------------------------------------------------------------------------------------------
// The end of a walk, through routines that record what runs

struct Recorded {
    static inline int runs = 0;
    static inline bool stop = false;
    static inline std::vector<uint32_t> goTo;
    static void Reset() {
        runs = 0;
        stop = false;
        goTo.clear();
    }
};

WalkRoutines RecordingRoutines(bool stopped) {
    Recorded::Reset();
    Recorded::stop = stopped;
    return {[](uint32_t) {},
            [] { ++Recorded::runs; },
            [] { ++Recorded::runs; },
            [](uint32_t address) {
                Recorded::goTo.push_back(address);
                RunToTarget = address;
                CpuState.Pc = address;
            },
            [] { ++Recorded::runs; },
            [] { return uint8_t(7); },
            [] { return Recorded::stop; },
            [] { Recorded::stop = true; }};
}

TEST(WalkEnd, AfterTheUsersStopNothingRunsButALeftProgramIsRunTo) {
    ResetGlobalState();
    CodeMemory.resize(8); // NOPs, no line start
    LineMap.resize(8);
    for (void (*walk)(const WalkRoutines &) : {StepIntoLine, StepOutLine, StepOverLine, StepOutInstruction}) {
        CpuState.Pc = 0;
        const WalkRoutines stopped = RecordingRoutines(true);
        walk(stopped);
        EXPECT_TRUE(Recorded::goTo.empty());
        EXPECT_EQ(Recorded::runs, 0);
        EXPECT_EQ(CpuState.Pc, 0u);
    }
    // Walking off the end of the code ends the command; a line walk still runs to where it left.
    for (void (*walk)(const WalkRoutines &) : {StepIntoLine, StepOutLine}) {
        CpuState.Pc = 0;
        const WalkRoutines running = RecordingRoutines(false);
        walk(running);
        EXPECT_EQ(Recorded::goTo, std::vector<uint32_t>{8});
        EXPECT_TRUE(Recorded::stop);
    }
    CpuState.Pc = 0;
    const WalkRoutines running = RecordingRoutines(false);
    StepOverLine(running);
    EXPECT_TRUE(Recorded::stop);
    EXPECT_EQ(Recorded::runs, 0);
    ResetGlobalState();
}

// ---------------------------------------------------------------------------------------------
// Walks on SDCC programs against a single-stepping reference

enum class Walk { Into, Over, Out, OutInstruction };

const char *Name(Walk walk) {
    switch (walk) {
    case Walk::Into:
        return "into-line";
    case Walk::Over:
        return "over-line";
    case Walk::Out:
        return "out-line";
    default:
        return "out";
    }
}

uint8_t Code(Walk walk) {
    switch (walk) {
    case Walk::Into:
        return DC_STEP_INTO_LINE;
    case Walk::Over:
        return DC_STEP_OVER_LINE;
    case Walk::Out:
        return DC_STEP_OUT_LINE;
    default:
        return DC_STEP_OUT;
    }
}

struct Outcome {
    bool ended = false; // false: still going when the bound stopped it
    uint32_t pc = 0;
    uint64_t steps = 0;
};

// A scratch copy of a project folder; the project opens as the debugger opens it, its run to main
// included.
class OpenedProject {
  public:
    OpenedProject(const fs::path &from, const std::vector<std::string> &files, const std::string &project) {
        std::string pattern = (fs::temp_directory_path() / "vexo-step-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        for (const std::string &file : files)
            fs::copy_file(from / file, dir_ / file);
        ResetGlobalState();
        SetMainSettingsFile(dir_ / "settings.ini");
        MainHooks.WindowBuilt.fill(true);
        OpenProjectFile((dir_ / project).string());
        Finish();
    }
    ~OpenedProject() {
        CloseProject();
        pump_.RunPending();
        ResetGlobalState();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }

    // Runs a command until it ends, with a Stop once `bound` instructions have run. A walk that runs
    // nothing ends by itself; one that does not is a hang, which the test's hang guard ends.
    Outcome Command(uint8_t code, uint64_t bound) {
        const uint64_t start = InstructionCycles;
        bool stopped = false;
        EXPECT_TRUE(StartDebugCommand(code));
        while (CommandRunning()) {
            pump_.RunPending();
            if (!stopped && InstructionCycles - start >= bound) {
                stopped = true;
                StopCommand();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return {!stopped, CpuState.Pc, InstructionCycles - start};
    }

    platform::MainThreadPump &pump() { return pump_; }

  private:
    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    fs::path dir_;
};

std::set<uint32_t> LineStarts() {
    std::set<uint32_t> starts;
    for (const CommentsEntryType &record : LineRecords)
        if (record.Line != 0) starts.insert(record.Address);
    return starts;
}

// The start of a walk: a reset core, cleared memories, then single steps to `address`.
bool ReachFromReset(uint32_t address, uint64_t bound) {
    SimReset();
    ResetPeripheralUnits();
    ResetCpuSimUnit();
    for (uint64_t i = 0; i < bound && CpuState.Pc != address; ++i)
        SimStep();
    return CpuState.Pc == address;
}

// The core and the memories at a line start; for a program that starts no timer and no UART that is
// all its state.
struct Snapshot {
    CpuType cpu;
    std::vector<uint8_t> xram;
};

// The first arrival at every line start from reset.
std::map<uint32_t, Snapshot> FirstArrivals(const std::set<uint32_t> &lines, uint64_t bound) {
    std::map<uint32_t, Snapshot> arrivals;
    ReachFromReset(0, 0);
    for (uint64_t i = 0; i < bound && arrivals.size() < lines.size(); ++i) {
        if (lines.count(CpuState.Pc) != 0 && arrivals.count(CpuState.Pc) == 0)
            arrivals[CpuState.Pc] = {CpuState, XdataMemory.Data};
        SimStep();
    }
    return arrivals;
}

void Restore(const Snapshot &snapshot) {
    CpuState = snapshot.cpu;
    XdataMemory.Data = snapshot.xram;
    ResetPeripheralUnits();
    ResetCpuSimUnit();
}

bool IsCall(uint8_t op) {
    return op == 0x12 || (op & 0x1F) == 0x11;
}
bool IsReturn(uint8_t op) {
    return op == 0x22 || op == 0x32;
}
bool JumpsToItself(uint32_t pc) {
    const uint8_t op = CodeMemory[pc];
    if (op == 0x80) return CodeMemory[pc + 1] == 0xFE;
    return op == 0x02 && (uint32_t(CodeMemory[pc + 1]) << 8 | CodeMemory[pc + 2]) == pc;
}

// Single steps until the walk's stop rule holds: the first line start (into); the first line start
// outside every call made since the start (over); the first line start after a return left the
// starting routine (out by line); right after that return (out). Calls are told from computed jumps
// through RET by the return address. A line walk that meets a jump to itself leaves it running.
Outcome Reference(Walk walk, const std::set<uint32_t> &lines, uint64_t bound) {
    std::vector<uint32_t> calls;
    int left = 0;
    uint64_t steps = 0;
    while (steps < bound) {
        const uint32_t pc = CpuState.Pc;
        const uint8_t op = CodeMemory[pc];
        if ((walk == Walk::Into || walk == Walk::Out) && JumpsToItself(pc)) break;
        SimStep();
        ++steps;
        bool leaving = false;
        if (IsCall(op)) {
            calls.push_back((pc + InstrLength16[op]) & 0xFFFF);
        } else if (IsReturn(op)) {
            if (calls.empty()) {
                leaving = true;
                ++left;
            } else if (CpuState.Pc == calls.back()) {
                calls.pop_back();
            }
        }
        // A wait for a flag (JNB bit,$) runs until the flag is set.
        if (op == 0x30 && CodeMemory[pc + 2] == 0xFD && CpuState.Pc == pc) continue;
        const bool line = lines.count(CpuState.Pc) != 0;
        const bool done = walk == Walk::Into   ? line
                          : walk == Walk::Over ? line && calls.empty()
                          : walk == Walk::Out  ? line && calls.empty() && left > 0
                                               : leaving && left == 1;
        if (done) return {true, CpuState.Pc, steps};
    }
    return {false, CpuState.Pc, steps};
}

// What the code of a line, from its start to the next line start, does: the kinds of walk ends a start
// there meets.
enum LineKind : unsigned {
    Plain = 1,
    Calls = 2,
    Returns = 4,
    Branches = 8,
    LoopsBack = 16, // a jump or branch to an earlier address
    SelfJump = 32,
};

unsigned KindOf(uint32_t line, uint32_t end) {
    unsigned kind = 0;
    for (uint32_t a = line; a < end && a < CodeMemory.size(); a = NextInstructionAddress(a)) {
        switch (OpcodeClass[CodeMemory[a]]) {
        case OC_CALL:
            kind |= Calls;
            break;
        case OC_RETURN:
            kind |= Returns;
            break;
        case OC_BRANCH:
        case OC_JUMP:
            kind |= Branches;
            if (IsJumpToSelf(a)) kind |= SelfJump;
            if (JumpTarget(a) < a) kind |= LoopsBack;
            break;
        default:
            break;
        }
        if (NextInstructionAddress(a) <= a) break; // the end of the address space
    }
    return kind == 0 ? Plain : kind;
}

// The line starts the walks start from. A soak run takes all of them; the default run takes the first
// line of every routine (a call target, or the first line), the first line of each kind of code, and a
// fixed seeded draw of the others.
std::set<uint32_t> WalkStarts(const std::set<uint32_t> &lines) {
    if (testing_support::SoakRun()) return lines;
    const auto endOf = [&](uint32_t line) {
        const auto next = lines.upper_bound(line);
        return next != lines.end() ? *next : uint32_t(CodeMemory.size());
    };
    std::set<uint32_t> routines{*lines.begin()};
    for (uint32_t line : lines)
        for (uint32_t a = line; a < endOf(line) && a < CodeMemory.size() && NextInstructionAddress(a) > a;
             a = NextInstructionAddress(a))
            if (OpcodeClass[CodeMemory[a]] == OC_CALL) routines.insert(JumpTarget(a));
    std::set<uint32_t> starts;
    std::vector<uint32_t> others;
    unsigned kinds = 0;
    for (uint32_t line : lines) {
        const unsigned kind = KindOf(line, endOf(line));
        const bool routine = routines.count(line) != 0;
        if (routine || (kind & ~kinds) != 0) {
            starts.insert(line);
            kinds |= kind;
        } else {
            others.push_back(line);
        }
    }
    std::mt19937 draw(40);
    std::shuffle(others.begin(), others.end(), draw);
    others.resize(std::min<std::size_t>(others.size(), 8));
    starts.insert(others.begin(), others.end());
    return starts;
}

struct Program {
    fs::path folder;
    std::vector<std::string> files;
    std::string project;
    uint64_t reach;   // bound of the run to the line starts
    uint64_t bound;   // bound of a walk
    bool peripherals; // the program runs a timer or a UART: every start is reached from reset
    bool sampled;     // a program of ordinary code: WalkStarts; a fixture of corner cases: every line
};

void CompareEveryWalkFromEveryLine(const Program &program) {
    const testing_support::HangGuard guard(600);
    OpenedProject opened(program.folder, program.files, program.project);
    ASSERT_TRUE(ProjectReady());
    const std::set<uint32_t> lines = LineStarts();
    ASSERT_FALSE(lines.empty());
    const std::map<uint32_t, Snapshot> arrivals = FirstArrivals(lines, program.reach);
    const auto start = [&](uint32_t line) {
        if (program.peripherals) {
            ASSERT_TRUE(ReachFromReset(line, program.reach));
        } else {
            Restore(arrivals.at(line));
        }
    };
    const std::set<uint32_t> starts = program.sampled ? WalkStarts(lines) : lines;
    for (const auto &[line, snapshot] : arrivals) {
        if (starts.count(line) == 0) continue;
        char where[32];
        // Skip by line moves to the next line start, or past one instruction from the last line, and
        // executes nothing.
        start(line);
        const Outcome skip = opened.Command(DC_SKIP_LINE, program.bound);
        const auto next = lines.upper_bound(line);
        std::snprintf(where, sizeof where, "skip-line from 0x%04X", line);
        EXPECT_EQ(skip.pc, next != lines.end() ? *next : NextInstructionAddress(line)) << where;
        EXPECT_EQ(skip.steps, 0u) << where;
        for (Walk walk : {Walk::Into, Walk::Over, Walk::Out, Walk::OutInstruction}) {
            std::snprintf(where, sizeof where, "%s from 0x%04X", Name(walk), line);
            start(line);
            const Outcome expected = Reference(walk, lines, program.bound);
            start(line);
            // A walk that should end goes no further than the reference.
            const Outcome walked =
                opened.Command(Code(walk), expected.ended ? expected.steps + 1 : program.bound);
            EXPECT_EQ(walked.ended, expected.ended) << where;
            if (walked.ended && expected.ended) {
                EXPECT_EQ(walked.pc, expected.pc) << where;
                EXPECT_EQ(walked.steps, expected.steps) << where;
            }
            EXPECT_LE(ReturnStack.size(), MaxReturnStack) << where;
        }
    }
    EXPECT_GT(arrivals.size(), lines.size() / 2);
}

TEST(SourceStepping, EveryWalkOfTheDemoEndsWhereSingleStepsEnd) {
    CompareEveryWalkFromEveryLine({SourceDir() / "data/demo",
                                   {"demo.c", "demo.cdb", "demo.ihx", "demo.vexo"},
                                   "demo.vexo",
                                   400000,
                                   60000,
                                   false,
                                   true});
}

TEST(SourceStepping, WaitLoopAssemblerWithoutLinesAndRecursion) {
    CompareEveryWalkFromEveryLine({SourceDir() / "tests/main/fixtures",
                                   {"walks.c", "walks.cdb", "walks.ihx", "walks.vexo"},
                                   "walks.vexo",
                                   200000,
                                   20000,
                                   true,
                                   false});
}

// Step Over by instruction on the recursive call inside factorial: the call's return address is
// reached first by the deepest invocation; the step ends in the caller's own frame.
TEST(SourceStepping, StepOverARecursiveCallEndsInTheCallersFrame) {
    const testing_support::HangGuard guard(120);
    OpenedProject opened(SourceDir() / "tests/main/fixtures",
                         {"walks.c", "walks.cdb", "walks.ihx", "walks.vexo"}, "walks.vexo");
    ASSERT_TRUE(ProjectReady());
    const uint32_t factorial = 0x62, factorialEnd = 0x8A; // walks.map
    uint32_t call = 0;
    for (uint32_t a = factorial; a + 2 < factorialEnd && call == 0; ++a) {
        if (CodeMemory[a] == 0x12 && CodeMemory[a + 1] == 0x00 && CodeMemory[a + 2] == factorial) call = a;
    }
    ASSERT_NE(call, 0u);
    ASSERT_TRUE(ReachFromReset(call, 200000));
    const uint8_t sp = SfrAt(0x81).Value;
    const Outcome over = opened.Command(DC_STEP_OVER, 200000);
    EXPECT_TRUE(over.ended);
    EXPECT_EQ(over.pc, call + 3);
    EXPECT_EQ(SfrAt(0x81).Value, sp);
}

// ---------------------------------------------------------------------------------------------
// Bad input: each command ends, with a bounded return stack

class BadInput : public ::testing::Test {
  protected:
    BadInput()
        : opened_(SourceDir() / "tests/main/fixtures", {"walks.c", "walks.cdb", "walks.ihx", "walks.vexo"},
                  "walks.vexo") {}

    // The program replaced by `bytes` at 0x300 with no line start anywhere.
    void Place(const std::vector<uint8_t> &bytes) {
        CodeMemory.resize(0x400);
        SizeCodeArrays(CodeMemory.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            CodeMemory[0x300 + i] = bytes[i];
        for (auto &entry : LineMap)
            entry.Line = 0;
        CpuState.Pc = 0x300;
    }

    void EveryWalkEnds(const char *what) {
        for (uint8_t code :
             {DC_STEP_INTO_LINE, DC_STEP_OVER_LINE, DC_STEP_OUT_LINE, DC_STEP_OUT, DC_SKIP_LINE}) {
            const uint32_t pc = CpuState.Pc;
            opened_.Command(code, 20000);
            EXPECT_FALSE(CommandRunning()) << what;
            EXPECT_LE(ReturnStack.size(), MaxReturnStack) << what;
            CpuState.Pc = pc;
        }
    }

    testing_support::HangGuard guard_{120};
    OpenedProject opened_;
};

TEST_F(BadInput, JumpToItselfWithoutLineStartRunsUntilTheStop) {
    Place({0x80, 0xFE});
    for (uint8_t code : {DC_STEP_INTO_LINE, DC_STEP_OUT_LINE}) {
        CpuState.Pc = 0x300;
        const Outcome outcome = opened_.Command(code, 20000);
        EXPECT_FALSE(outcome.ended);
        EXPECT_GE(outcome.steps, 20000u); // the target ran; the walk did not spin over the code
        EXPECT_EQ(outcome.pc, 0x300u);
    }
    EveryWalkEnds("SJMP $");
}

TEST_F(BadInput, SelfRecursionWithoutLineRecords) {
    Place({0x12, 0x03, 0x00}); // f: LCALL f
    EveryWalkEnds("LCALL to itself");
}

TEST_F(BadInput, PcOnTheLastCodeByte) {
    const uint32_t last = uint32_t(CodeMemory.size() - 1);
    for (uint8_t opcode : {0x00, 0x12, 0x80, 0x22, 0x30, 0x02, 0x11}) {
        CodeMemory[last] = opcode;
        CpuState.Pc = last;
        EveryWalkEnds("last byte");
    }
}

TEST_F(BadInput, EmptyLineMap) {
    LineMap = SourceIndexTableType();
    EveryWalkEnds("no line map");
}

TEST_F(BadInput, StopAtAnyMomentEndsTheWalkAndNothingRunsAfterIt) {
    for (int delayUs : {0, 50, 200, 1000, 5000}) {
        for (uint8_t code : {DC_STEP_INTO_LINE, DC_STEP_OVER_LINE, DC_STEP_OUT_LINE, DC_STEP_OUT}) {
            ASSERT_TRUE(ReachFromReset(MainAddress, 100000));
            ASSERT_TRUE(StartDebugCommand(code));
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            StopCommand();
            StopCommand(); // a second Stop changes nothing
            opened_.Finish();
            EXPECT_FALSE(CommandRunning());
            // Every command thread joined: nothing ran between the walk's end and now.
            const uint64_t cycles = InstructionCycles;
            StopAndJoinCommands();
            EXPECT_EQ(InstructionCycles, cycles);
        }
    }
}

} // namespace

} // namespace source_step_test
