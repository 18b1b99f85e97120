// Opening and closing projects, and the debug commands on their command threads, headless: the
// hand-overs to the main thread wait in a pump that the test runs.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "OmfWriter.h"
#include "app/debuginfo/DebugInfo.h"
#include "app/main/BankLoader.h"
#include "app/main/BreakpointFile.h"
#include "app/main/CommandLine.h"
#include "app/main/MainHooks.h"
#include "app/main/MainState.h"
#include "app/main/ProgramFiles.h"
#include "app/main/TargetOps.h"
#include "app/main/loader.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "platform/ini_file.h"
#include "tests/main/main_fixture.h"
#include "tests/platform/file_limits.h"
#include "tests/support/wait_for.h"

namespace {

using main_test::ReadText;
using main_test::WriteText;

// Clears a hook that a test sets with its locals when the test ends, however it ends (a failed
// ASSERT too): the fixture's close would otherwise call it after the locals are gone.
template <class Hook> class ClearedAtEnd {
  public:
    explicit ClearedAtEnd(Hook &hook) : hook_(hook) {}
    ~ClearedAtEnd() { hook_ = nullptr; }
    ClearedAtEnd(const ClearedAtEnd &) = delete;
    ClearedAtEnd &operator=(const ClearedAtEnd &) = delete;

  private:
    Hook &hook_;
};

class LifeCycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainHooks.RefreshAllWindows = [this] { ++refreshes_; };
        MainHooks.SetCaption = [this](const std::string &caption) { caption_ = caption; };
        MainHooks.OpenWindow = [this](WindowKind kind) {
            opened_.push_back(kind);
            WindowOpenFlag(kind) = true;
        };
        MainHooks.CloseAllWindows = [] {
            for (int k = 0; k < WK_COUNT; ++k)
                WindowOpenFlag(WindowKind(k)) = false;
        };
        MainHooks.WindowBuilt.fill(true);
    }
    void TearDown() override {
        CloseProject();
        pump_.RunPending();
        ResetGlobalState(); // the hooks name members of this fixture
    }
    void Open() {
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        Finish(); // the run to main of the demo project, once its symbols are read
    }
    // Runs hand-overs until no command runs.
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }
    // Opens a banked OMF-51 program whose P1 (0x90) selects bank 0 or 1: common code at 0 (MOV P1,#1;
    // LJMP 0x8000) with the lines `commonLines`, and bank 1's `bankCode` at 0x8000 with `bankLines`.
    void OpenBankedOmf(const std::vector<OmfLine> &commonLines, const std::vector<uint8_t> &bankCode,
                       const std::vector<OmfLine> &bankLines) {
        OmfWriter w;
        w.translator("C51")
            .bankSfr(2, 1, 0x90)
            .scope(0, "M")
            .content(0x00, {0x75, 0x90, 0x01, 0x02, 0x80, 0x00})
            .lines(commonLines)
            .scope(16 + 1, "inbank1")
            .content(0x8000, bankCode)
            .lines(bankLines)
            .scope(5, "inbank1");
        w.save((scratch_.dir() / "prog.abs").string());
        WriteText(scratch_.project(), "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\nCPUNAME=GARRET\n"
                                      "[PROGRAM]\nFILE_TYPE=OMF\nFILE_PATH=.\\prog.abs\n");
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        ASSERT_EQ(ProjectSettings.Banking, 1);
    }
    // Steps the banked OMF-51 program from its start into bank 1's code at 0x8000.
    void StepIntoBank1() {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
            Finish();
        }
        ASSERT_EQ(CpuState.CurrentBank, 1);
        ASSERT_EQ(CpuState.Pc, 0x8000u);
    }

    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
    int refreshes_ = 0;
    std::string caption_;
    std::vector<WindowKind> opened_;
};

TEST_F(LifeCycleTest, OpenLoadsTheProgramAndListsTheProjectFirst) {
    Open();
    EXPECT_EQ(caption_, "System on Chip Debugger   " + scratch_.project());
    EXPECT_GT(CodeMemory.size(), 0u);
    EXPECT_EQ(LoadRecentProjects().front(), scratch_.project());
    EXPECT_TRUE(ComputeControls(CurrentControlInputs())[CTL_RUN]);
    EXPECT_TRUE(messages_.Texts().empty());
    CloseProject();
    EXPECT_EQ(caption_, "System on Chip Debugger");
    EXPECT_FALSE(ProjectReady());
    EXPECT_EQ(ProjectSettings.PreviousProjectFile, scratch_.project());
    EXPECT_TRUE(CodeMemory.empty());
    EXPECT_FALSE(ComputeControls(CurrentControlInputs())[CTL_RUN]);
}

// Opening shows the state just loaded once, after the saved windows are back, and refreshes nothing
// as a command's end would; the run to main then ends with its own refresh.
TEST_F(LifeCycleTest, OpeningShowsTheLoadedStateAfterTheWindows) {
    std::vector<std::string> calls;
    const ClearedAtEnd clearShow(MainHooks.ShowSessionState);
    const ClearedAtEnd clearOpen(MainHooks.OpenWindow);
    MainHooks.ShowSessionState = [&] { calls.push_back("show"); };
    MainHooks.OpenWindow = [&](WindowKind kind) {
        calls.push_back("open");
        WindowOpenFlag(kind) = true;
    };
    platform::IniFile ini(scratch_.project());
    ini.WriteBool("OpenWindows", "SfrWin", true);
    ini.WriteTrueFalse("PROGRAM", "RUNTOMAIN", false);
    ASSERT_TRUE(ini.UpdateFile());
    Open();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "show"}));
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(LifeCycleTest, RunToMainTakesItsBreakpointAwayAgain) {
    Open();
    uint32_t main = 0;
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(CpuState.Pc, main);
    EXPECT_EQ(MainAddress, main);
    EXPECT_EQ(SoftwareBreakpoints[main], 0);
    EXPECT_FALSE(MainBreakpointAdded);
}

TEST_F(LifeCycleTest, RunToMainKeepsTheUsersBreakpointThere) {
    Open();
    const uint32_t main = MainAddress;
    SoftwareBreakpoints[main] = 1;
    CloseProject(); // stores it in the breakpoint file
    Open();
    EXPECT_EQ(CpuState.Pc, main);
    EXPECT_EQ(SoftwareBreakpoints[main], 1);
}

TEST_F(LifeCycleTest, MissingProjectFileOpensNothingSilently) {
    OpenProjectFile((scratch_.dir() / "gone.vexo").string());
    EXPECT_FALSE(ProjectReady());
    EXPECT_TRUE(ProjectSettings.ProjectFile.empty());
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_TRUE(LoadRecentProjects().empty());
}

TEST_F(LifeCycleTest, MissingProgramLeavesTheStoredStateAlone) {
    const std::string brp = "[CodeSoftBreak]\r\nTablePosition[0]=3\r\nTableSize=1\r\n";
    WriteText(scratch_.dir() / "demo.brp", brp);
    std::filesystem::remove(scratch_.dir() / "demo.ihx");
    const std::string before = ReadText(scratch_.project());
    OpenProjectFile(scratch_.project());
    EXPECT_FALSE(ProjectReady());
    ASSERT_FALSE(messages_.Texts().empty());
    EXPECT_EQ(messages_.Texts().back(), "The program file do not exists.");
    EXPECT_FALSE(ComputeControls(CurrentControlInputs())[CTL_RUN]);
    // A command cannot start on it.
    EXPECT_FALSE(StartDebugCommand(DC_STEP_INTO));
    CloseProject();
    // Neither the window list nor the breakpoint file is replaced by empty state.
    EXPECT_EQ(ReadText(scratch_.project()), before);
    EXPECT_EQ(ReadText(scratch_.dir() / "demo.brp"), brp);
}

// A banked project opens from its bank files; with a program path too long to name a file it is
// refused with the missing program file's message alone, as an unbanked one is.
TEST_F(LifeCycleTest, ABankedProjectWhosePathNamesNoFileIsAMissingProgram) {
    const std::string bank = ":0100000000FF\n:00000001FF\n";
    WriteText(scratch_.dir() / "prog.hex", bank);
    WriteText(scratch_.dir() / "prog.H00", bank);
    WriteText(scratch_.dir() / "prog.H01", bank);
    const auto write = [this](const std::string &filePath) {
        WriteText(scratch_.project(), "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\nCPUNAME=GARRET\n"
                                      "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=2\nBANK00=0\nBANK01=1\n"
                                      "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=" +
                                          filePath + "\n");
    };
    write(".\\prog.hex");
    OpenProjectFile(scratch_.project());
    ASSERT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.Banking, 1);
    EXPECT_TRUE(messages_.Texts().empty());
    CloseProject();

    write(".\\" + std::string(PATH_MAX, '\\') + "prog.hex");
    OpenProjectFile(scratch_.project());
    EXPECT_FALSE(ProjectReady());
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"The program file do not exists."});
}

TEST_F(LifeCycleTest, HardwareProjectWithoutTheLinkReportsNotAvailable) {
    platform::IniFile ini(scratch_.project());
    ini.WriteString("GENERAL", "TYPE", "HARDWARE");
    ASSERT_TRUE(ini.UpdateFile());
    OpenProjectFile(scratch_.project());
    EXPECT_FALSE(ProjectReady());
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], TargetNotAvailableText);
    EXPECT_FALSE(ComputeControls(CurrentControlInputs())[CTL_RUN]);
}

// A program the project's file type cannot read ends the opening: the caption and the controls show
// that no project is open, not the file of the project that failed.
TEST_F(LifeCycleTest, FailedOpeningLeavesTheCaptionWithoutTheProject) {
    platform::IniFile ini(scratch_.project());
    ini.WriteString("PROGRAM", "FILE_TYPE", "OMF"); // an SDCC .cdb program named as OMF-51
    ASSERT_TRUE(ini.UpdateFile());
    int controlsChanged = 0;
    const ClearedAtEnd clearControls(MainHooks.ControlsChanged);
    MainHooks.ControlsChanged = [&] { ++controlsChanged; };
    ProjectSettings.ProjectFile = scratch_.project();
    OpenProject();
    EXPECT_FALSE(ProjectReady());
    ASSERT_FALSE(messages_.Texts().empty());
    EXPECT_EQ(caption_, MainCaption);
    EXPECT_GT(controlsChanged, 0);
    const ControlStates controls = ComputeControls(CurrentControlInputs());
    EXPECT_FALSE(controls[CTL_RUN]);
    EXPECT_FALSE(controls[CTL_CLOSE_PROJECT]);
    EXPECT_TRUE(controls[CTL_OPEN_PROJECT]);
}

TEST_F(LifeCycleTest, StepIntoExecutesOneInstructionAndEndsOnce) {
    Open();
    const int before = refreshes_;
    const uint32_t pc = CpuState.Pc;
    const uint64_t cycles = InstructionCycles;
    ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
    EXPECT_TRUE(CommandRunning());
    EXPECT_FALSE(ComputeControls(CurrentControlInputs())[CTL_STEP_INTO]);
    EXPECT_TRUE(ComputeControls(CurrentControlInputs())[CTL_STOP]);
    Finish();
    EXPECT_EQ(InstructionCycles, cycles + 1);
    EXPECT_EQ(refreshes_, before + 1);
    EXPECT_EQ(ExecutedMarks[pc], 1);
    EXPECT_TRUE(ComputeControls(CurrentControlInputs())[CTL_STEP_INTO]);
}

TEST_F(LifeCycleTest, SkipMovesThePcWithoutExecuting) {
    Open();
    const uint32_t pc = CpuState.Pc;
    const uint8_t length = InstrLength16[CodeMemory[pc]];
    const uint64_t cycles = InstructionCycles;
    ASSERT_TRUE(StartDebugCommand(DC_SKIP));
    Finish();
    EXPECT_EQ(CpuState.Pc, pc + length);
    EXPECT_EQ(InstructionCycles, cycles);
}

// Addresses count in 32 bits, as the program counter does: a skip by instruction past the last instruction
// of a full 64 KB or 16 MB image leaves the PC past the code, never back at address 0; a skip by line
// stays at the program's last instruction.
TEST_F(LifeCycleTest, SkipByInstructionAtAFullImagesLastAddressGoesPastItAndByLineStays) {
    Open();
    const struct {
        uint8_t architecture;
        uint32_t size;
    } cases[] = {{ARCH_GARRET, 0x10000}, {ARCH_HOLLIN, 0x1000000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        ProjectSettings.Architecture = c.architecture;
        CodeMemory = PrgMemType();
        CodeMemory.resize(c.size); // NOPs
        CpuState.Pc = c.size - 1;
        ASSERT_TRUE(StartDebugCommand(DC_SKIP));
        Finish();
        EXPECT_EQ(CpuState.Pc, c.size);
    }
    // By line: past the last line start no line follows, and the skip passes one instruction as by
    // instruction (not to the line map's end); at the last address, the program's last instruction, it
    // leaves the PC there. Code memory filled by a program file, or sized without one, banked or not (all
    // of it the program): the same.
    ProjectSettings.Architecture = ARCH_GARRET;
    const struct {
        const char *name;
        std::function<void()> load;
        uint32_t last;
    } programs[] = {{"a file filled all 64 KB",
                     [] {
                         CodeMemory = PrgMemType();
                         CodeMemory.resize(0x10000);
                         ProgramCodeMarks = ProgramMarksType();
                         NoteProgramCode(0, 0x10000);
                     },
                     0xFFFF},
                    {"no program file, 64 KB of code memory",
                     [] {
                         ProjectSettings.UseCodeFile = 0;
                         ProjectSettings.CodeSize = 64;
                         LoadProgram();
                     },
                     0xFFFE},
                    {"banked, no program file, 64 KB of code memory",
                     [] {
                         ProjectSettings.UseCodeFile = 0;
                         ProjectSettings.CodeSize = 64;
                         ProjectSettings.Banking = 1;
                         BankTable.BankCount = 2;
                         BankTable.BankSelectSfr = 0x90;
                         BankTable.BankSelectValues = {0, 1};
                         LoadBankedProgram();
                     },
                     0xFFFE}};
    for (const auto &program : programs) {
        SCOPED_TRACE(program.name);
        program.load();
        ASSERT_EQ(CodeMemory.size(), program.last + 1);
        LineMap = SourceIndexTableType();
        LineMap.resize(CodeMemory.size());
        LineMap[0xFFF0].Line = 7;
        for (const auto &[pc, skipped] :
             {std::pair{0xFFF0u, 0xFFF1u}, std::pair{program.last, program.last}}) {
            CpuState.Pc = pc;
            ASSERT_TRUE(StartDebugCommand(DC_SKIP_LINE));
            Finish();
            EXPECT_EQ(CpuState.Pc, skipped);
        }
    }
}

// A banked OMF-51 program whose bank 1 has a line record past its code (its line map grows there, its
// image does not): Skip by line from bank 1's last line inside the code leaves the PC where it is instead
// of putting it at that line, outside the bank's code.
TEST_F(LifeCycleTest, SkipByLineInABankNeverGoesToALineStartPastItsCode) {
    ASSERT_NO_FATAL_FAILURE(OpenBankedOmf({{0x00, 3}}, {0x00, 0x80, 0xFE}, // NOP; SJMP $
                                          {{0x8000, 4}, {0x9000, 5}}));
    ASSERT_NO_FATAL_FAILURE(StepIntoBank1());
    ASSERT_EQ(CodeMemory.size(), 0x8100u);
    ASSERT_TRUE(IsLineStart(0x9000));
    ASSERT_TRUE(StartDebugCommand(DC_SKIP_LINE));
    Finish();
    EXPECT_EQ(CpuState.Pc, 0x8000u);
}

// A banked OMF-51 program is the code each bank's records filled, and the common code in every bank: Skip
// by line walks the lines of bank 1's code at 0x8000 to its last one and stays there, walks the common
// code's lines in either bank, and in bank 0, which has no code at 0x8000, leaves the PC where it is.
TEST_F(LifeCycleTest, SkipByLineWalksTheCodeOfEachBankOfAnOmfProgram) {
    ASSERT_NO_FATAL_FAILURE(OpenBankedOmf({{0x00, 3}, {0x03, 4}},
                                          {0x00, 0x00, 0x80, 0xFE}, // NOP; NOP; SJMP $
                                          {{0x8000, 5}, {0x8001, 6}, {0x8002, 7}}));
    // The PCs after each of `count` skips by line from `pc` in `bank`.
    const auto walk = [this](uint8_t bank, uint32_t pc, std::size_t count) {
        SfrAt(0x90).Value = bank; // the bank-select register
        CheckBankSwitch();
        EXPECT_EQ(CpuState.CurrentBank, bank);
        CpuState.Pc = pc;
        std::vector<uint32_t> pcs;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(StartDebugCommand(DC_SKIP_LINE));
            Finish();
            pcs.push_back(CpuState.Pc);
        }
        return pcs;
    };
    EXPECT_EQ(walk(1, 0x8000, 3), (std::vector<uint32_t>{0x8001, 0x8002, 0x8002}));
    EXPECT_EQ(walk(0, 0x0000, 1), std::vector<uint32_t>{0x0003});
    EXPECT_EQ(walk(1, 0x0000, 1), std::vector<uint32_t>{0x0003});
    EXPECT_EQ(walk(0, 0x8000, 2), (std::vector<uint32_t>{0x8000, 0x8000}));
    // The program's own way into bank 1 gets there too.
    CpuState.Pc = 0;
    SfrAt(0x90).Value = 0;
    CheckBankSwitch();
    ASSERT_NO_FATAL_FAILURE(StepIntoBank1());
    ASSERT_TRUE(StartDebugCommand(DC_SKIP_LINE));
    Finish();
    EXPECT_EQ(CpuState.Pc, 0x8001u);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
}

// The program is the bytes its files filled, in every format and in each bank: every reader marks the
// code it stores, and a second, shorter program loaded in the same session replaces what the first
// filled. Skip by line walks the program's lines and NOPs to its RET and stays there: past it lie bytes
// no file filled, below a RET at 0x10 where the format has records (a table above the code).
TEST_F(LifeCycleTest, SkipByLineStaysOnTheBytesEachProgramFormatFilled) {
    struct Program {
        std::vector<uint8_t> code; // from address 0
        std::string hex;           // its data record
    };
    const Program first = {{0x00, 0x00, 0x22}, ":03000000000022DB\n"}; // NOP, NOP, RET
    const Program second = {{0x00, 0x22}, ":020000000022DC\n"};        // NOP, RET
    const Program longer = {{0x00, 0x00, 0x00, 0x00, 0x22}, ":050000000000000022D9\n"};
    const std::string tableRecord = ":0100100022CD\n", endRecord = ":00000001FF\n"; // RET at 0x10
    const auto hex = [&](const Program &p, bool table) {
        return p.hex + (table ? tableRecord : "") + endRecord;
    };
    const auto omf51 = [](const Program &p, bool table) {
        OmfWriter w;
        w.translator("C51").moduleHeader("M").scope(0, "M").content(0, p.code);
        w.lines({{0, 1}, {1, 2}});
        if (table) w.content(0x10, {0x22});
        w.scope(3, "M").moduleEnd("M");
        return std::string(w.bytes().begin(), w.bytes().end());
    };
    const auto omf2 = [](const Program &p, bool table) {
        OmfWriter w;
        w.translator("OMF2").module2("M").content2(0, p.code).lines2({{0, 1}, {1, 2}});
        if (table) w.content2(0x10, {0x22});
        return std::string(w.bytes().begin(), w.bytes().end());
    };
    const auto bin = [](const Program &p, bool) { return std::string(p.code.begin(), p.code.end()); };
    const struct {
        const char *format;
        const char *fileType;
        std::vector<std::string> commandLine;
        std::function<std::string(const Program &, bool)> file;
    } formats[] = {
        {"HEX", "HEX", {}, hex},      {"binary image", "BIN", {}, bin},
        {"OMF-51", "OMF", {}, omf51}, {"OMF-51, legacy symbols", "OMF", {"-oldomf"}, omf51},
        {"OMF2", "OMF2", {}, omf2},   {"OMF2, legacy symbols", "OMF2", {"-oldomf"}, omf2},
    };
    // The PCs after each of `count` skips by line from address 0.
    const auto skips = [this](std::size_t count) {
        std::vector<uint32_t> pcs;
        CpuState.Pc = 0;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(StartDebugCommand(DC_SKIP_LINE));
            Finish();
            pcs.push_back(CpuState.Pc);
        }
        return pcs;
    };
    const std::vector<uint32_t> firstWalk = {1, 2, 2, 2}, secondWalk = {1, 1, 1};
    const std::filesystem::path program = scratch_.dir() / "prog.x";
    const std::string general = "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\nCPUNAME=GARRET\n";
    for (const auto &f : formats) {
        SCOPED_TRACE(f.format);
        SetCommandLine(f.commandLine);
        WriteText(program, f.file(first, true));
        WriteText(scratch_.project(),
                  general + "[PROGRAM]\nFILE_TYPE=" + f.fileType + "\nFILE_PATH=.\\prog.x\n");
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        EXPECT_EQ(skips(firstWalk.size()), firstWalk);
        // The same session, another program: the simulator starts afresh on it.
        WriteText(program, f.file(second, false));
        SimNewSession();
        EXPECT_EQ(skips(secondWalk.size()), secondWalk);
        EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
        CloseProject();
    }

    // A banked program: each bank holds what its bank files filled, bank 1 on top of bank 0; bank 1's
    // longer code is none of bank 0's.
    SetCommandLine({});
    const auto banked = [&](const Program &bank0, const Program &bank1) {
        WriteText(scratch_.dir() / "prog.hex", hex(bank0, false));
        WriteText(scratch_.dir() / "prog.H00", hex(bank0, false));
        WriteText(scratch_.dir() / "prog.H01", hex(bank1, false));
    };
    using Walks = std::vector<std::vector<uint32_t>>;
    const auto bankWalks = [&] {
        Walks walks;
        for (const int bank : {0, 1}) {
            SfrAt(0x90).Value = uint8_t(bank); // the bank-select register
            CheckBankSwitch();
            walks.push_back(skips(4 + 2 * bank));
        }
        return walks;
    };
    banked(first, longer);
    WriteText(scratch_.project(), general +
                                      "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=2\nBANK00=0\nBANK01=1\n"
                                      "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=.\\prog.hex\n");
    OpenProjectFile(scratch_.project());
    ASSERT_TRUE(ProjectReady());
    ASSERT_EQ(ProjectSettings.Banking, 1);
    EXPECT_EQ(bankWalks(), (Walks{{1, 2, 2, 2}, {1, 2, 3, 4, 4, 4}}));
    banked(second, first);
    SimNewSession();
    EXPECT_EQ(bankWalks(), (Walks{{1, 1, 1, 1}, {1, 2, 2, 2, 2, 2}}));
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{});
}

TEST_F(LifeCycleTest, CommandsAtTheEndOfCodeMemory) {
    Open();
    for (uint8_t code : {DC_STEP_INTO, DC_SKIP, DC_STEP_OVER, DC_STEP_INTO}) {
        for (uint32_t pc : {uint32_t(CodeMemory.size() - 1), uint32_t(CodeMemory.size())}) {
            CpuState.Pc = pc;
            ASSERT_TRUE(StartDebugCommand(code));
            Finish();
        }
    }
    EXPECT_FALSE(CommandRunning());
}

TEST_F(LifeCycleTest, StepOverRunsTheWholeCall) {
    Open();
    // Step until an LCALL is at the PC, then step over it.
    for (int i = 0; i < 50 && OpcodeClass[CodeMemory[CpuState.Pc]] != OC_CALL; ++i) {
        ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
        Finish();
    }
    ASSERT_EQ(OpcodeClass[CodeMemory[CpuState.Pc]], OC_CALL);
    const uint32_t after = CpuState.Pc + InstrLength16[CodeMemory[CpuState.Pc]];
    const uint64_t cycles = InstructionCycles;
    ASSERT_TRUE(StartDebugCommand(DC_STEP_OVER));
    Finish();
    EXPECT_EQ(CpuState.Pc, after);
    EXPECT_GT(InstructionCycles, cycles + 1);
    EXPECT_FALSE(RunToStoppedElsewhere);
}

TEST_F(LifeCycleTest, RunStopsAtASoftwareBreakpointAndStopEndsARun) {
    Open();
    // Find where the program is after a few steps and put a breakpoint there.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
        Finish();
    }
    const uint32_t target = CpuState.Pc;
    ResetTarget();
    EXPECT_EQ(InstructionCycles, 0u);
    SetCodeBreakpointFlag(SoftwareBreakpoints, target, true);
    RunCommand();
    Finish();
    EXPECT_EQ(CpuState.Pc, target);
    SetCodeBreakpointFlag(SoftwareBreakpoints, target, false);

    // The demo ends in an endless loop: only Stop ends this run.
    const uint64_t cycles = InstructionCycles;
    RunCommand();
    ASSERT_TRUE(
        testing_support::WaitFor([cycles] { return InstructionCycles != cycles; }, testing_support::Nap))
        << "the run has not run";
    const int before = refreshes_;
    StopCommand();
    StopCommand(); // twice: nothing more
    Finish();
    EXPECT_EQ(refreshes_, before + 2); // the run and the stop each end once
    EXPECT_FALSE(CommandRunning());
    StopCommand(); // with nothing running
    EXPECT_FALSE(CommandRunning());
}

// With a breakpoint on every instruction, each Run executes one instruction and stops at the next: the
// stops are the single steps, in order.
TEST_F(LifeCycleTest, WithABreakpointOnEveryInstructionEachRunStopsAtTheNext) {
    Open();
    ResetTarget();
    std::vector<uint32_t> stepped;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
        Finish();
        stepped.push_back(CpuState.Pc);
    }
    ResetTarget();
    for (uint32_t address = 0; address < SoftwareBreakpoints.size(); ++address)
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
    std::vector<uint32_t> stops;
    for (int i = 0; i < 300; ++i) {
        const uint64_t before = InstructionCycles;
        RunCommand();
        Finish();
        ASSERT_EQ(InstructionCycles, before + 1) << "run " << i;
        stops.push_back(CpuState.Pc);
    }
    EXPECT_EQ(stops, stepped);
}

// The last bytes of code memory, where an instruction's fetch runs past the end, and the addresses beyond
// it, which read NOPs: a Run there executes, counts and marks what single steps do, and stops at a
// breakpoint there. In a banked project a mark at an address common to all banks is set in every bank,
// by a Run as by a step.
TEST_F(LifeCycleTest, ARunPastTheEndOfCodeMemoryDoesWhatSingleStepsDo) {
    Open();
    constexpr int kSteps = 13; // LJMP, 5 INC A, MOV, INC A, 5 NOPs past the end
    struct Outcome {
        uint32_t pc;
        uint8_t acc;
        uint64_t instructions, clk80C51, coreClk;
        std::vector<uint8_t> marks, bankMarks0, bankMarks1;
    };
    const auto start = [](bool banked) {
        ProjectSettings.Banking = banked ? 1 : 0;
        CodeMemory = PrgMemType();
        CodeMemory.resize(0x100);
        SizeCodeArrays(CodeMemory.size());
        ClearSoftwareBreakpoints();
        CodeMemory[0] = 0x02; // LJMP 0F8h
        CodeMemory[2] = 0xF8;
        for (uint32_t at = 0xF8; at < 0xFD; ++at)
            CodeMemory[at] = 0x04; // INC A
        CodeMemory[0xFD] = 0x74;   // MOV A,#55h: its four fetched bytes run past the end
        CodeMemory[0xFE] = 0x55;
        CodeMemory[0xFF] = 0x04; // INC A
        BankTable.AllBanksFlags = BooleanTableType();
        BankTable.AllBanksFlags.resize(0x100);
        BankTable.AllBanksFlags[0xF9] = 1;
        BankTable.BankExecutedMarks.assign(2, ExecutedMarksType());
        for (ExecutedMarksType &marks : BankTable.BankExecutedMarks)
            marks.resize(0x100);
        UpdateSimConfig();
        ResetTarget();
    };
    const auto outcome = [] {
        const auto copy = [](const ExecutedMarksType &table) {
            return std::vector<uint8_t>(table.data(), table.data() + table.size());
        };
        return Outcome{CpuState.Pc,
                       SfrAt(0xE0).Value,
                       InstructionCycles,
                       Clk80C51Periods,
                       CoreClkPeriods,
                       copy(ExecutedMarks),
                       copy(BankTable.BankExecutedMarks[0]),
                       copy(BankTable.BankExecutedMarks[1])};
    };
    for (bool banked : {false, true}) {
        SCOPED_TRACE(banked ? "banked" : "one bank");
        start(banked);
        for (int i = 0; i < kSteps; ++i) {
            ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
            Finish();
        }
        const Outcome stepped = outcome();
        EXPECT_EQ(stepped.pc, 0x105u);
        EXPECT_EQ(stepped.acc, 0x56);
        EXPECT_EQ(stepped.bankMarks1[0xF9], banked ? 1 : 0);

        start(banked);
        SetSimRunBound(kSteps);
        RunCommand();
        Finish();
        SetSimRunBound(0);
        const Outcome run = outcome();
        EXPECT_EQ(run.pc, stepped.pc);
        EXPECT_EQ(run.acc, stepped.acc);
        EXPECT_EQ(run.instructions, stepped.instructions);
        EXPECT_EQ(run.clk80C51, stepped.clk80C51);
        EXPECT_EQ(run.coreClk, stepped.coreClk);
        EXPECT_EQ(run.marks, stepped.marks);
        EXPECT_EQ(run.bankMarks0, stepped.bankMarks0);
        EXPECT_EQ(run.bankMarks1, stepped.bankMarks1);

        // A breakpoint in the last byte stops the Run there.
        start(banked);
        SetCodeBreakpointFlag(SoftwareBreakpoints, 0xFF, true);
        RunCommand();
        Finish();
        EXPECT_EQ(CpuState.Pc, 0xFFu);
        EXPECT_EQ(InstructionCycles, 7u);
    }
}

// The register bank a Run's instructions use: the one PSW selects when the Run starts, whoever set it,
// and from the next instruction on the one a write of PSW, of one of its bits or POP PSW selects.
TEST_F(LifeCycleTest, ARunsRegistersFollowTheBankThatPswSelects) {
    Open();
    const std::vector<uint8_t> program = {
        0x75, 0x81, 0x5F, // MOV SP,#5Fh   the stack above the banks
        0x78, 0x01,       // MOV R0,#01h   bank 2, selected before the Run
        0x75, 0xD0, 0x08, // MOV PSW,#08h  bank 1
        0x78, 0x11,       // MOV R0,#11h
        0xD2, 0xD4,       // SETB RS1      bank 3
        0x78, 0x33,       // MOV R0,#33h
        0xC0, 0xD0,       // PUSH PSW
        0xC2, 0xD3,       // CLR RS0       bank 2
        0x79, 0x22,       // MOV R1,#22h
        0xD0, 0xD0,       // POP PSW       bank 3
        0x79, 0x44,       // MOV R1,#44h
    };
    CodeMemory = PrgMemType();
    CodeMemory.resize(0x100);
    SizeCodeArrays(CodeMemory.size());
    ClearSoftwareBreakpoints();
    std::copy(program.begin(), program.end(), CodeMemory.data());
    ResetTarget();
    // A Run to the first register write, then bank 2 selected as the registers window selects it.
    SetCodeBreakpointFlag(SoftwareBreakpoints, 3, true);
    RunCommand();
    Finish();
    ASSERT_EQ(CpuState.Pc, 3u);
    SetCodeBreakpointFlag(SoftwareBreakpoints, 3, false);
    SfrAt(0xD0).Value = 0x10;
    SetSimRunBound(10);
    RunCommand();
    Finish();
    SetSimRunBound(0);
    ASSERT_EQ(CpuState.Pc, program.size());
    EXPECT_EQ(CpuState.Iram[0x10].Value, 0x01);
    EXPECT_EQ(CpuState.Iram[0x08].Value, 0x11);
    EXPECT_EQ(CpuState.Iram[0x18].Value, 0x33);
    EXPECT_EQ(CpuState.Iram[0x11].Value, 0x22);
    EXPECT_EQ(CpuState.Iram[0x19].Value, 0x44);
    EXPECT_EQ(CpuState.Iram[0x00].Value, 0x00);
}

TEST_F(LifeCycleTest, CloseDuringARunJoinsTheThreadAndIgnoresItsHandOver) {
    Open();
    const uint64_t cycles = InstructionCycles;
    RunCommand();
    ASSERT_TRUE(
        testing_support::WaitFor([cycles] { return InstructionCycles != cycles; }, testing_support::Nap))
        << "the run has not run";
    const int before = refreshes_;
    CloseProject();
    EXPECT_FALSE(CommandRunning());
    EXPECT_EQ(refreshes_, before); // the late end of the run refreshed nothing
    EXPECT_EQ(pump_.Waiting(), 0u);
    EXPECT_FALSE(ComputeControls(CurrentControlInputs())[CTL_RUN]);
}

TEST_F(LifeCycleTest, WindowListIsStoredAndRestored) {
    Open();
    CpuState.Peripherals[PI_TIMER2].Enabled = 1; // a core with timer 2
    TraceWinOpen = true;
    Timer2WinOpen = true;
    CloseProject();
    const platform::IniFile ini(scratch_.project());
    EXPECT_EQ(ini.ReadString("OpenWindows", "TraceWin", ""), "1");
    EXPECT_EQ(ini.ReadString("OpenWindows", "SfrWin", ""), "0");
    EXPECT_EQ(ini.ReadString("OpenWindows", "IdmEditWin", ""), "0");
    EXPECT_FALSE(ini.ValueExists("OpenWindows", "SourceFile"));
    // The demo core has no timer 2: the saved flag was for the other window kind only.
    opened_.clear();
    Open();
    EXPECT_EQ(opened_, std::vector<WindowKind>{WK_TRACE});
}

// Closing saves the window list into the project file and the breakpoints beside it; on a full disk
// both files stay as they were and the user hears of it.
TEST_F(LifeCycleTest, FullDiskOnCloseKeepsTheFilesAndReports) {
    Open();
    TraceWinOpen = true;
    const std::string project = ReadText(scratch_.project());
    const std::string breakpoints =
        std::filesystem::path(scratch_.project()).replace_extension(".brp").string();
    WriteText(breakpoints, "[CodeSoftBreak]\nTableSize=0\n");
    messages_.Clear();
    {
        testing_support::FullDisk full(8);
        CloseProject();
    }
    EXPECT_EQ(ReadText(scratch_.project()), project);
    EXPECT_EQ(ReadText(breakpoints), "[CodeSoftBreak]\nTableSize=0\n");
    // Every write of the close (window list, terminal settings, breakpoints) reports its failure.
    bool projectReported = false, breakpointsReported = false;
    for (const auto &message : messages_.Messages()) {
        EXPECT_EQ(message.caption, "Error");
        EXPECT_EQ(message.kind, platform::MessageKind::Error);
        projectReported |= message.text.find("demo.vexo") != std::string::npos;
        breakpointsReported |= message.text.find("demo.brp") != std::string::npos;
    }
    EXPECT_TRUE(projectReported);
    EXPECT_TRUE(breakpointsReported);
}

// A project file that is gone when the project closes is not made again holding only the keys of the
// close: nothing is written (project file, window list, breakpoint file) and the user is told.
TEST_F(LifeCycleTest, AProjectFileRemovedWhileOpenIsNotWrittenAtClose) {
    namespace fs = std::filesystem;
    const fs::path project = scratch_.project();
    const fs::path breakpoints = fs::path(project).replace_extension(".brp");
    struct Case {
        const char *name;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"deleted", [&] { fs::remove(project); }},
        {"moved away", [&] { fs::rename(project, scratch_.dir() / "moved.vexo"); }},
        {"replaced by a folder",
         [&] {
             fs::remove(project);
             fs::create_directory(project);
         }},
    };
    const std::string text = ReadText(project);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(project, ec);
        WriteText(project, text);
        fs::remove(breakpoints, ec);
        Open();
        SoftwareBreakpoints[MainAddress] = 1;
        TraceWinOpen = true;
        c.remove();
        messages_.Clear();
        CloseProject();
        EXPECT_FALSE(fs::is_regular_file(project));
        EXPECT_FALSE(fs::exists(breakpoints));
        EXPECT_EQ(messages_.Texts(),
                  std::vector<std::string>{"The project file \"" + project.string() +
                                           "\" was removed, so its settings were not saved."});
        fs::remove_all(project, ec);
    }
}

// A project file emptied, or overwritten by bytes that hold no project, while the project is open
// gets the rule of a removed one: the close writes nothing (no window list, terminals or breakpoint
// file) and says so. Turned into UTF-16, the file still holds the project: the close writes into it
// in UTF-16, and it opens again with the same settings.
TEST_F(LifeCycleTest, AProjectFileThatNoLongerHoldsTheProjectIsNotWrittenAtClose) {
    namespace fs = std::filesystem;
    const fs::path project = scratch_.project();
    const fs::path breakpoints = fs::path(project).replace_extension(".brp");
    const std::string text = ReadText(project);
    std::string random;
    uint32_t seed = 49;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += char(seed >> 16);
    }
    struct Case {
        const char *name;
        std::string replacement;
    };
    const Case cases[] = {
        {"emptied", ""},
        {"random bytes", random},
        {"random bytes without NUL",
         [&] {
             std::string bytes = random;
             for (char &c : bytes)
                 if (c == '\0' || c == '[') c = 'x';
             return bytes;
         }()},
        {"cut before its first section", text.substr(0, text.find('['))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        WriteText(project, text);
        fs::remove(breakpoints, ec);
        Open();
        SoftwareBreakpoints[MainAddress] = 1;
        TraceWinOpen = true;
        WriteText(project, c.replacement);
        messages_.Clear();
        CloseProject();
        EXPECT_EQ(ReadText(project), c.replacement);
        EXPECT_FALSE(fs::exists(breakpoints));
        EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"The project file \"" + project.string() +
                                                              "\" no longer holds the project, so its "
                                                              "settings were not saved."});
    }

    WriteText(project, text);
    Open();
    const uint16_t clock = ProjectSettings.ClkFreq;
    TraceWinOpen = true;
    std::string utf16 = "\xFF\xFE";
    for (const char ch : text) {
        utf16 += ch;
        utf16 += '\0';
    }
    WriteText(project, utf16);
    messages_.Clear();
    CloseProject();
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_TRUE(fs::exists(breakpoints));
    const std::string written = ReadText(project);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(written.find(std::string("T\0r\0a\0c\0e\0W\0i\0n\0=\0\x31\0", 20)), std::string::npos);
    Open();
    EXPECT_EQ(ProjectSettings.ClkFreq, clock);
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST(WindowList, KeysFollowTheCore) {
    struct Case {
        const char *text;
        std::vector<PeripheralIndex> slots;
        bool modules;
        std::vector<WindowKind> kinds;
    };
    const Case cases[] = {
        {"[OpenWindows]\nTimer2CCWin=1\nCcuWin=1\n", {PI_TIMER2CC}, false, {WK_TIMER2, WK_CCU}},
        {"[OpenWindows]\nTimer2CCWin=1\nCcuWin=1\n", {PI_TIMER2}, false, {}},
        {"[OpenWindows]\nTimer2Win=1\nTimer2CCWin=1\n", {PI_TIMER2, PI_TIMER2CC}, false, {WK_TIMER2}},
        {"[OpenWindows]\nPort2Win=1\nUart1TermWin=1\nMduWin=1\n", {PI_PORT2}, false, {WK_PORT2}},
        {"[OpenWindows]\nSLDWin=1\nSourceFile=0\n", {}, false, {}},
        {"[OpenWindows]\nSLDWin=1\n", {}, true, {WK_SOURCE}},
        {"[OpenWindows]\nIdmEditWin=1\nXdmEditWin=1\nSfrEditWin=1\nIntWin=1\n", {}, false, {WK_INT}},
        {"[OpenWindows]\nSfrWin=1\nPrgWin=1\nWatchWin=1\nRamWin=0\n",
         {},
         false,
         {WK_SFR, WK_PROGRAM, WK_WATCH}},
        {"[OTHER]\nSfrWin=1\n", {}, false, {}},
    };
    for (const Case &c : cases) {
        CpuPeripheralsType peripherals[PERIPHERAL_COUNT];
        for (PeripheralIndex slot : c.slots)
            peripherals[slot].Enabled = 1;
        EXPECT_EQ(WindowsToRestore(platform::IniFile::FromText(c.text), peripherals, c.modules), c.kinds)
            << c.text;
    }
}

} // namespace
