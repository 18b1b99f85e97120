// The level the step commands take, started as their menu items and keys start them: a program
// without a line start (HEX, BIN, an OMF or CDB file without line records, a CDB file without its
// source) steps by instruction whatever windows are open; one with line starts steps by source line
// unless the program window decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "OmfWriter.h"
#include "app/main/DebugCommands.h"
#include "app/main/SourceDebug.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "tests/main/main_fixture.h"
#include "tests/support/wait_for.h"

namespace step_level_test {

namespace {

namespace fs = std::filesystem;
using main_test::ReadText;
using main_test::SourceDir;
using main_test::WriteText;

// walks.map: factorial's first line (14, if (n <= 1)) starts with MOV A,DPL (2 bytes); line 15 follows
// at 0x69, and n = 5 jumps to line 16 at 0x6E. main calls it at 0xC5, so its first return is to 0xC8,
// inside main's line 38.
constexpr uint32_t Factorial = 0x62, SecondInstruction = 0x64, Line15 = 0x69, Line16 = 0x6E,
                   ReturnInMain = 0xC8;

struct Program {
    const char *name;
    const char *fileType;
    const char *file;
    bool withSource; // walks.c beside the program
    bool lineRecords;
    bool hasLines; // the program has a line start
};

const Program Programs[] = {
    {"CDB", "CDB", "walks.cdb", true, true, true},
    {"CDB without line records", "CDB", "walks.cdb", true, false, false},
    {"CDB without its source", "CDB", "walks.cdb", false, true, false},
    {"HEX", "HEX", "walks.ihx", true, true, false},
    {"BIN", "BIN", "walks.bin", true, true, false},
    {"OMF-51", "OMF", "walks.omf", true, true, true},
    {"OMF-51 without line records", "OMF", "walks.omf", true, false, false},
};

// The C line records of walks.cdb.
std::vector<OmfLine> CdbLines(const fs::path &cdb) {
    std::ifstream in(cdb);
    std::vector<OmfLine> lines;
    const std::regex record("^L:C\\$walks\\.c\\$(\\d+)\\$[^:]*:([0-9A-Fa-f]+)\\r?$");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, record))
            lines.push_back({std::stoul(m[2], nullptr, 16), unsigned(std::stoul(m[1]))});
    }
    return lines;
}

// The walks code as a Keil OMF-51 object file, with walks.cdb's line records or without any.
void WriteOmf(const fs::path &from, const fs::path &to, bool lineRecords) {
    const std::string image = ReadText(from / "walks.bin");
    OmfWriter w;
    w.translatorPath("C51", "WALKS.C").moduleHeader("WALKS").scope(0, "WALKS").sourceName("WALKS.C");
    w.content(0, std::vector<uint8_t>(image.begin(), image.end()));
    if (lineRecords) w.lines(CdbLines(from / "walks.cdb"));
    w.scope(3, "WALKS").moduleEnd("WALKS");
    w.save(to.string());
}

// The walks fixture in a scratch folder as `program` names it, opened as the debugger opens it.
class OpenedWalks {
  public:
    explicit OpenedWalks(const Program &program) {
        std::string pattern = (fs::temp_directory_path() / "vexo-level-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        const fs::path from = SourceDir() / "tests/main/fixtures";
        for (const char *file : {"walks.cdb", "walks.ihx", "walks.bin"})
            fs::copy_file(from / file, dir_ / file);
        if (program.withSource) fs::copy_file(from / "walks.c", dir_ / "walks.c");
        WriteOmf(from, dir_ / "walks.omf", program.lineRecords);
        if (!program.lineRecords) {
            std::ifstream in(from / "walks.cdb");
            std::string kept;
            for (std::string line; std::getline(in, line);)
                if (line.rfind("L:C$", 0) != 0 && line.rfind("L:A$", 0) != 0) kept += line + "\n";
            WriteText(dir_ / "walks.cdb", kept);
        }
        std::string project = ReadText(from / "walks.vexo");
        project.replace(project.find("FILE_TYPE=CDB"), 13, std::string("FILE_TYPE=") + program.fileType);
        project.replace(project.find("FILE_PATH=./walks.cdb"), 21,
                        std::string("FILE_PATH=./") + program.file);
        WriteText(dir_ / "walks.vexo", project);
        ResetGlobalState();
        SetMainSettingsFile(dir_ / "settings.ini");
        MainHooks.WindowBuilt.fill(true);
        OpenProjectFile((dir_ / "walks.vexo").string());
        Finish();
    }
    ~OpenedWalks() {
        CloseProject();
        pump_.RunPending();
        ResetGlobalState();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Serves the command's hand-overs until it has ended, with a Stop once it has run 200,000
    // instructions (a step by line where no line starts runs until the Stop).
    bool Finish() {
        const uint64_t start = InstructionCycles;
        return testing_support::WaitFor([] { return !CommandRunning(); },
                                        [this, start] {
                                            pump_.RunPending();
                                            if (InstructionCycles - start >= 200000) StopCommand();
                                            testing_support::Nap();
                                        });
    }

  private:
    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    fs::path dir_;
};

bool ReachFromReset(uint32_t address) {
    SimReset();
    ResetPeripheralUnits();
    ResetCpuSimUnit();
    for (int i = 0; i < 100000 && CpuState.Pc != address; ++i)
        SimStep();
    return CpuState.Pc == address;
}

struct Windows {
    bool programOpen, programCurrent, sourceOpen;
};

TEST(StepLevel, AProgramWithoutLineStartsStepsByInstructionWhateverWindowsAreOpen) {
    struct Command {
        const char *name;
        void (*start)();
        uint32_t instructionEnd; // where the step by instruction ends
    };
    const Command commands[] = {{"Skip", SkipCommand, SecondInstruction},
                                {"Step Into", StepIntoCommand, SecondInstruction},
                                {"Step Over", StepOverCommand, SecondInstruction},
                                {"Step Out", StepOutCommand, ReturnInMain}};
    for (const Program &program : Programs) {
        SCOPED_TRACE(program.name);
        OpenedWalks opened(program);
        ASSERT_TRUE(ProjectReady());
        for (int w = 0; w < 8; ++w) {
            const Windows windows{(w & 1) != 0, (w & 2) != 0, (w & 4) != 0};
            SCOPED_TRACE(::testing::Message()
                         << "program window " << (windows.programOpen ? "open" : "closed")
                         << (windows.programCurrent ? ", current" : "") << ", source window "
                         << (windows.sourceOpen ? "open" : "closed"));
            PrgWinOpen = windows.programOpen;
            SourceWinOpen = windows.sourceOpen;
            MainHooks.ProgramWindowIsCurrent = [windows] { return windows.programCurrent; };
            const bool byLine = program.hasLines && !(windows.programOpen && windows.programCurrent) &&
                                (!windows.programOpen || windows.sourceOpen);
            for (const Command &command : commands) {
                SCOPED_TRACE(command.name);
                ASSERT_TRUE(ReachFromReset(Factorial));
                const uint64_t cycles = InstructionCycles;
                command.start();
                ASSERT_TRUE(opened.Finish());
                if (!byLine) {
                    EXPECT_EQ(CpuState.Pc, command.instructionEnd);
                } else if (command.start == SkipCommand) {
                    EXPECT_EQ(CpuState.Pc, Line15);
                } else if (command.start == StepOutCommand) {
                    EXPECT_TRUE(IsLineStart(CpuState.Pc)) << CpuState.Pc;
                } else {
                    EXPECT_EQ(CpuState.Pc, Line16);
                }
                // Skip executes nothing at either level; a step by instruction executes one.
                if (command.start == SkipCommand) {
                    EXPECT_EQ(InstructionCycles, cycles);
                } else if (!byLine && command.start != StepOutCommand) {
                    EXPECT_EQ(InstructionCycles, cycles + 1);
                }
            }
        }
    }
}

} // namespace

} // namespace step_level_test
