// A banked SDCC program on a board wired for code banking (the qlbsim process, over USB with both firmware
// forms and over RS-232), through the main window's commands: the banks the session start uploads read
// back as uploaded, and steps into the banks and breakpoints in a bank end where the same project ends in
// the simulator: the same PC, the same bank listed, the same work done. The board banks as the project
// says (its BANKING section, every bank a whole code space, as the debugger's own bank images are); the
// upload is also read back from a board whose banks share a common area below 0x8000. A board that goes
// away or falls silent at a bank's selection or read in the session start opens no project and is sent
// no more code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/disasm/ProgramBreakpoints.h"
#include "app/link/Rs232Link.h"
#include "app/link/UsbLink.h"
#include "app/main/DebugCommands.h"
#include "app/main/EditorTargetHooks.h"
#include "app/main/MainActions.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/main/qlbsim_project.h"
#include "tests/support/wait_for.h"

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace board_banking_test {

using testing_support::Nap;
using testing_support::WaitFor;

// The program (tests/fixtures/sdcc/bankcalls): main calls call_bank(b) for b = 0..3 in turn, which puts
// the bank's select value on P1 and jumps to the routine that every bank holds at 0x8000.
constexpr uint8_t SelectSfr = 0x90; // P1
constexpr uint8_t Selects[4] = {0xFC, 0xFD, 0xFE, 0xFF};
constexpr uint32_t BankRoutine = 0x8000;
// MOV A,#40h: only bank 2's routine is long enough to reach it.
constexpr uint32_t Bank2Only = 0x8014;
// main's LCALL call_bank, and R7, which holds the bank it calls.
constexpr uint32_t CallSite = 0x0077;
constexpr uint8_t R7 = 7;

std::string FixtureText(const std::string &name) {
    std::ifstream file(std::string(SDCC_FIXTURES) + "/bankcalls/" + name);
    EXPECT_TRUE(file.good()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string BankingSection() {
    std::string text = "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=4";
    for (int b = 0; b < 4; ++b) {
        char key[32];
        std::snprintf(key, sizeof key, "\nBANK%02X=0x%02X", b, Selects[b]);
        text += key;
    }
    return text;
}

// What a command left: where the program stands and in which bank the debugger lists it, the code it
// shows there, P1, and what the bank routines and main's loop have done.
struct Stop {
    uint32_t Pc = 0;
    unsigned Bank = 0;
    uint8_t Code = 0;
    uint8_t Port1 = 0;
    std::array<uint8_t, 6> Ram{}; // counters 0x30..0x33, visits 0x34, R7
    bool operator==(const Stop &) const = default;
};
void PrintTo(const Stop &s, std::ostream *out) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "PC %04X bank %u code %02X P1 %02X counters %02X %02X %02X %02X visits %02X R7 %02X", s.Pc,
                  s.Bank, s.Code, s.Port1, s.Ram[0], s.Ram[1], s.Ram[2], s.Ram[3], s.Ram[4], s.Ram[5]);
    *out << text;
}
Stop Now() {
    Stop s;
    s.Pc = CpuState.Pc;
    s.Bank = CpuState.CurrentBank;
    s.Code = s.Pc < CodeMemory.size() ? CodeMemory[s.Pc] : 0;
    s.Port1 = SfrAt(SelectSfr).Value;
    for (int i = 0; i < 5; ++i)
        s.Ram[i] = CpuState.Iram[0x30 + i].Value;
    s.Ram[5] = CpuState.Iram[R7].Value;
    return s;
}

// Bytes that differ from every bank's program: what the board's banks hold before the upload.
std::string Filler(unsigned bank) {
    std::vector<uint8_t> bytes(0x9000);
    for (size_t a = 0; a < bytes.size(); ++a)
        bytes[a] = uint8_t(a * 13 + 0x47 * (bank + 1));
    return board_test::IntelHex(bytes);
}

// How the board is wired.
enum class Wiring {
    Project,    // --project with the project's BANKING section: every bank a whole 64 KB
    CommonArea, // --banking with the project's register and values, banks at 0x8000..0xFFFF
};

struct LinkCase {
    const char *Name;
    bool Rs232;
    const char *Firmware;
};
void PrintTo(const LinkCase &c, std::ostream *out) {
    *out << c.Name;
}
const LinkCase Links[] = {
    {"Usb", false, "3.05"}, {"UsbOlderFirmware", false, "3.04"}, {"Rs232", true, "3.05"}};

// One project, first in the simulator, then on the board; the commands run as the main window starts
// them, their hand-overs served here.
class BankedProjects {
  public:
    // `faults`: qlbsim's fault options for the board.
    explicit BankedProjects(const LinkCase &link, Wiring wiring = Wiring::Project,
                            const std::vector<std::string> &faults = {})
        : link_(link) {
        InstallEditorTargetHooks();
        project_.Write("program.hex", FixtureText("bank0.ihx"));
        for (int b = 0; b < 4; ++b) {
            project_.Write("program.H0" + std::to_string(b),
                           FixtureText("bank" + std::to_string(b) + ".ihx"));
            project_.Write("board.H0" + std::to_string(b), Filler(unsigned(b)));
        }
        project_.Write("board.hex", Filler(0));
        project_.Write("simulator.vexo", Text(true, true, false, {{"TYPE=EMULATOR", "TYPE=SIMULATOR"}}));
        project_.Write("upload.vexo", Text(true, true, false, {}));
        project_.Write("download.vexo", Text(true, false, true, {}));
        std::vector<std::string> args = {"--project", project_.path("board.vexo"), "--version",
                                         link.Firmware};
        if (wiring == Wiring::CommonArea) {
            // The same register and values on a board whose code below 0x8000 is one memory.
            project_.Write("board.vexo", Text(false, true, false, {{"./program.hex", "./board.hex"}}));
            args.insert(args.end(), {"--banking", "0x90:0x8000:0x10000:0xFC,0xFD,0xFE,0xFF"});
        } else {
            project_.Write("board.vexo", Text(true, true, false, {{"./program.hex", "./board.hex"}}));
        }
        args.insert(args.end(), faults.begin(), faults.end());
        project_.StartBoard(args, link.Rs232);
    }

    // The project in the simulator (`simulator` true) or on the board, opened as the user opens it.
    void Open(bool simulator) {
        if (simulator) {
            OpenProjectFile(project_.path("simulator.vexo"));
            ASSERT_TRUE(ProjectReady());
            ASSERT_EQ(ProjectSettings.TargetType, 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(project_.OpenHardwareProject("upload.vexo"));
        }
        ASSERT_EQ(ProjectSettings.Banking, 1);
        ASSERT_EQ(BankTable.BankCount, 4);
    }

    // The board's banks as a session start reads them back: the project opened again without upload.
    // Each must be as `uploaded` holds it: no byte of another bank's and none a command planted.
    void ExpectBoardBanks(const std::vector<std::vector<uint8_t>> &uploaded) {
        CloseProject();
        ASSERT_NO_FATAL_FAILURE(project_.OpenHardwareProject("download.vexo"));
        const std::vector<std::vector<uint8_t>> board = Images();
        CloseProject();
        ASSERT_EQ(board.size(), uploaded.size());
        for (unsigned b = 0; b < board.size(); ++b)
            EXPECT_TRUE(board[b] == uploaded[b]) << "bank " << b << " does not read back as uploaded";
    }
    // The board project `name` opened as the user opens it, whether or not it opens.
    void TryOpen(const std::string &name) { OpenProjectFile(project_.path(name)); }
    // qlbsim's transfer log so far.
    std::string Log() const {
        std::ifstream file(project_.log());
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::vector<uint8_t>> Images() {
        std::vector<std::vector<uint8_t>> banks;
        for (unsigned b = 0; b < BankTable.BankCount; ++b)
            banks.push_back(BankTable.BankImages[b].vec());
        return banks;
    }

    // Starts a command with `start` and serves its hand-overs until it has ended. A command that does not
    // end is stopped, and the test fails.
    template <class Start> void Command(Start start) {
        const uint64_t before = CommandsStarted();
        start();
        ASSERT_EQ(CommandsStarted(), before + 1) << "the command did not start";
        if (!Serve([] { return !CommandRunning(); })) {
            StopCommand();
            Serve([] { return !CommandRunning(); });
            FAIL() << "the command did not end";
        }
    }
    // The user writes P1 in the SFR editor: on the board too, and the listing follows the bank.
    static void EditPort1(uint8_t value) {
        ASSERT_TRUE(BeginCellEdit(CellKind::Sfr, SelectSfr));
        CellEditor editor(CellKind::Sfr);
        editor.Value.Show(value);
        ASSERT_TRUE(editor.Ok());
        ASSERT_EQ(SfrAt(SelectSfr).Value, value);
    }
    // Single steps until main is about to call `bank`; how many it took.
    int StepToTheCallOf(uint8_t bank) {
        int steps = 0;
        while ((CpuState.Pc != CallSite || CpuState.Iram[R7].Value != bank) && steps < 200) {
            Command(StepIntoCommand);
            ++steps;
        }
        EXPECT_EQ(CpuState.Pc, CallSite);
        return steps;
    }

  private:
    template <class Done> bool Serve(Done done) {
        return WaitFor(done, [this] {
            pump_.RunPending();
            Nap();
        });
    }
    std::string Text(bool banked, bool upload, bool download,
                     std::vector<std::pair<std::string, std::string>> edits) const {
        edits.insert(edits.begin(), {{"FILE_TYPE=CDB", "FILE_TYPE=HEX"},
                                     {"./demo.cdb", "./program.hex"},
                                     {"UPLOAD=TRUE", upload ? "UPLOAD=TRUE" : "UPLOAD=FALSE"},
                                     {"DOWNLOAD=FALSE", download ? "DOWNLOAD=TRUE" : "DOWNLOAD=FALSE"}});
        if (banked) edits.insert(edits.begin(), {"[BANKING]\nENABLE=FALSE", BankingSection()});
        return board_test::QlbsimProject::DemoBoardText(link_.Rs232, edits);
    }

    LinkCase link_;
    platform::MainThreadPump pump_;
    board_test::QlbsimProject project_;
};

// ---- the session start's banked upload ----

struct TransferCase {
    LinkCase Link;
    Wiring Board;
};
void PrintTo(const TransferCase &c, std::ostream *out) {
    *out << c.Link.Name << (c.Board == Wiring::Project ? "" : "CommonArea");
}

class BankedUpload : public ::testing::TestWithParam<TransferCase> {};

// The board's banks hold other bytes before the session: the project opens, each bank's image goes to
// its own bank, and a second session that reads the banks back finds every bank as it was uploaded.
TEST_P(BankedUpload, EveryBankReadsBackAsUploaded) {
    platform::MessageRecorder messages;
    BankedProjects projects(GetParam().Link, GetParam().Board);
    ASSERT_NO_FATAL_FAILURE(projects.Open(false));
    EXPECT_EQ(CpuState.CurrentBank, 0u) << "the session start selects bank 0 on both sides";
    EXPECT_EQ(SfrAt(SelectSfr).Value, Selects[0]);
    const auto uploaded = BankedProjects::Images();
    for (unsigned b = 1; b < 4; ++b)
        ASSERT_NE(uploaded[b], uploaded[0]) << "bank " << b << " holds the same program as bank 0";
    ASSERT_NO_FATAL_FAILURE(projects.ExpectBoardBanks(uploaded));
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

INSTANTIATE_TEST_SUITE_P(
    Links, BankedUpload,
    ::testing::Values(TransferCase{Links[0], Wiring::Project}, TransferCase{Links[1], Wiring::Project},
                      TransferCase{Links[2], Wiring::Project}, TransferCase{Links[0], Wiring::CommonArea},
                      TransferCase{Links[2], Wiring::CommonArea}),
    [](const ::testing::TestParamInfo<TransferCase> &c) {
        return std::string(c.param.Link.Name) + (c.param.Board == Wiring::Project ? "" : "CommonArea");
    });

// ---- steps and breakpoints, against the simulator ----

class BankedCommands : public ::testing::TestWithParam<LinkCase> {};

// From a reset (the reset value 0xFF of P1 selects bank 3) the program is stepped through one round of
// main's loop, into each bank and back: after every step the board project stands where the simulator
// stands, in the same bank. Afterwards every bank of the board still holds its program.
TEST_P(BankedCommands, StepsIntoEachBankAsTheSimulatorDoes) {
    BankedProjects projects(GetParam());
    std::vector<Stop> stops[2];
    std::vector<std::vector<uint8_t>> uploaded;
    for (const bool simulator : {true, false}) {
        SCOPED_TRACE(simulator ? "simulator" : "board");
        ASSERT_NO_FATAL_FAILURE(projects.Open(simulator));
        if (!simulator) uploaded = BankedProjects::Images();
        ResetTarget();
        stops[simulator].push_back(Now());
        for (int i = 0; i < 110; ++i) {
            ASSERT_NO_FATAL_FAILURE(projects.Command(StepIntoCommand));
            stops[simulator].push_back(Now());
        }
        if (simulator) CloseProject();
    }
    EXPECT_EQ(stops[true].front().Bank, 3u) << "the reset value of P1 selects bank 3";
    unsigned banksEntered = 0;
    for (size_t i = 0; i < stops[true].size(); ++i) {
        ASSERT_EQ(stops[false][i], stops[true][i])
            << (i == 0 ? "after the reset" : "after step " + std::to_string(i));
        if (stops[true][i].Pc == BankRoutine) banksEntered |= 1u << stops[true][i].Bank;
    }
    EXPECT_EQ(banksEntered, 0xFu) << "the steps entered every bank";
    projects.ExpectBoardBanks(uploaded);
}

// How the board project stops in bank 2; the simulator has a software breakpoint there instead of the PC
// breakpoint. Each is set while the listing shows bank 2, which the user selects by writing P1; the program
// puts its own value on P1 before it calls a bank.
enum class BreakKind { PcBreakpoint, SoftwareBreakpoint };
struct BreakCase {
    const char *Name;
    BreakKind OnTheBoard;
    uint32_t Address;
    bool Trace;        // software trace on: the board project's Run single-steps
    bool StepOverCall; // Step Over main's call of bank 2 instead of a Run from the reset
};
const BreakCase BreakCases[] = {
    {"PcBreakpointRun", BreakKind::PcBreakpoint, Bank2Only, false, false},
    {"SoftwareBreakpointTracedRun", BreakKind::SoftwareBreakpoint, BankRoutine, true, false},
    {"SoftwareBreakpointStepOverTheCall", BreakKind::SoftwareBreakpoint, BankRoutine, false, true},
};

struct BreakLinkCase {
    LinkCase Link;
    BreakCase Break;
};
void PrintTo(const BreakLinkCase &c, std::ostream *out) {
    *out << c.Link.Name << c.Break.Name;
}

class BankBreakpoints : public ::testing::TestWithParam<BreakLinkCase> {};

TEST_P(BankBreakpoints, StopInBank2WhereTheSimulatorStops) {
    const BreakCase &c = GetParam().Break;
    BankedProjects projects(GetParam().Link);
    Stop stops[2];
    int steps[2] = {0, 0};
    std::vector<std::vector<uint8_t>> uploaded;
    for (const bool simulator : {true, false}) {
        SCOPED_TRACE(simulator ? "simulator" : "board");
        ASSERT_NO_FATAL_FAILURE(projects.Open(simulator));
        if (!simulator) uploaded = BankedProjects::Images();
        ResetTarget();
        if (c.StepOverCall) steps[simulator] = projects.StepToTheCallOf(2);
        const uint8_t port1 = SfrAt(SelectSfr).Value;
        ASSERT_NO_FATAL_FAILURE(BankedProjects::EditPort1(Selects[2]));
        ASSERT_EQ(CpuState.CurrentBank, 2u) << "the listing shows bank 2";
        if (simulator || c.OnTheBoard == BreakKind::SoftwareBreakpoint) {
            ToggleSoftwareBreakpointAt(c.Address);
        } else {
            TogglePcBreakpointAt(c.Address);
            target::SetHardBreakpoints();
        }
        // Stepping over the call starts from where the program stood, the listing back at its bank.
        if (c.StepOverCall) {
            ASSERT_NO_FATAL_FAILURE(BankedProjects::EditPort1(port1));
        }
        if (c.Trace && !SoftwareTraceEnabled) ToggleSoftwareTrace();
        ASSERT_NO_FATAL_FAILURE(projects.Command(c.StepOverCall ? StepOverCommand : RunCommand));
        stops[simulator] = Now();
        if (simulator) CloseProject();
    }
    EXPECT_EQ(steps[false], steps[true]);
    EXPECT_EQ(stops[true].Pc, c.Address) << "the simulator stops at the breakpoint";
    EXPECT_EQ(stops[true].Bank, 2u);
    EXPECT_EQ(stops[false], stops[true]);
    projects.ExpectBoardBanks(uploaded);
}

std::vector<BreakLinkCase> AllBreakCases() {
    std::vector<BreakLinkCase> all;
    for (const LinkCase &link : Links)
        for (const BreakCase &c : BreakCases)
            all.push_back({link, c});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Links, BankedCommands, ::testing::ValuesIn(Links),
                         [](const ::testing::TestParamInfo<LinkCase> &c) { return c.param.Name; });
INSTANTIATE_TEST_SUITE_P(Links, BankBreakpoints, ::testing::ValuesIn(AllBreakCases()),
                         [](const ::testing::TestParamInfo<BreakLinkCase> &c) {
                             return std::string(c.param.Link.Name) + c.param.Break.Name;
                         });

// ---- a board lost in the session start's banked transfer ----

// The board goes away or falls silent at the request that selects bank 2 for its upload, or at the first
// read of bank 2's code in a session that downloads the banks: the project does not open, the user is told
// the connection is lost, and from then on the link writes no code and selects no bank.
struct LossCase {
    const char *Name;
    LinkCase Link;
    const char *Fault; // --disconnect-after or --silent-after
    bool AtTheRead;    // at the read of bank 2, else at its selection
};
void PrintTo(const LossCase &c, std::ostream *out) {
    *out << c.Name;
}
const LossCase LossCases[] = {
    {"UsbGoneAtTheSelection", Links[0], "--disconnect-after", false},
    {"UsbSilentAtTheSelection", Links[0], "--silent-after", false},
    {"UsbSilentAtTheRead", Links[0], "--silent-after", true},
    {"Rs232SilentAtTheSelection", Links[2], "--silent-after", false},
    {"Rs232SilentAtTheRead", Links[2], "--silent-after", true},
};

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// In qlbsim's log: the line of the request that selects bank 2, or of the request after it.
size_t TargetLine(const std::vector<std::string> &log, const LossCase &c) {
    // USB: WRITE_SFR of P1 with bank 2's value; RS-232: the SFR space, P1, bank 2's value written.
    const std::string select = c.Link.Rs232 ? "S> 00081800900A00FE07" : "P1 0A9001FE";
    const std::string request = c.Link.Rs232 ? "S> " : "P1 ";
    size_t line = 0;
    while (line < log.size() && log[line].rfind(select, 0) != 0)
        ++line;
    if (c.AtTheRead)
        for (++line; line < log.size() && log[line].rfind(request, 0) != 0;)
            ++line;
    EXPECT_LT(line, log.size()) << "no such request in the log";
    return line;
}

// The fault's count that makes the board go at that request: over USB the requests before it, over RS-232
// the reply bytes sent before it.
size_t FaultCount(const std::vector<std::string> &log, size_t target, bool rs232) {
    size_t count = 0;
    for (size_t i = 0; i < target; ++i) {
        if (!rs232 && log[i].rfind("P1 ", 0) == 0) ++count;
        if (rs232 && log[i].rfind("S< ", 0) == 0) count += (log[i].size() - 3) / 2;
    }
    return count;
}

class BankedSessionLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(BankedSessionLoss, OpensNothingAndWritesNoCodeAfterTheLoss) {
    const LossCase &c = GetParam();
    const char *project = c.AtTheRead ? "download.vexo" : "upload.vexo";
    size_t count = 0;
    {
        // Where the request comes in a session with a board that answers.
        BankedProjects clean(c.Link);
        ASSERT_NO_FATAL_FAILURE(clean.TryOpen(project));
        ASSERT_TRUE(ProjectReady());
        CloseProject();
        const std::vector<std::string> log = Lines(clean.Log());
        count = FaultCount(log, TargetLine(log, c), c.Link.Rs232);
    }
    platform::MessageRecorder messages; // the serial link's Retry/Cancel: Cancel
    BankedProjects projects(c.Link, Wiring::Project, {c.Fault, std::to_string(count)});
    // The board never answers again: a short wait decides nothing.
    UsbLinkConfig.Timings.reply.timeoutMs = 300;
    Rs232LinkConfig.Timings.firstWaitMs = 300;
    Rs232LinkConfig.Timings.retryWaitMs = 400;
    projects.TryOpen(project);
    EXPECT_FALSE(ProjectReady()) << "the project opened on a lost board";
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Connection error");
    const std::vector<std::string> log = Lines(projects.Log());
    const size_t target = TargetLine(log, c);
    for (size_t i = target + 1; i < log.size(); ++i) {
        // Over RS-232 the frame is sent once more after a resynchronisation.
        if (c.Link.Rs232 && log[i] == log[target]) continue;
        EXPECT_EQ(log[i].rfind("P2 ", 0), std::string::npos) << "code written after the loss: " << log[i];
        EXPECT_EQ(log[i].rfind("P1 20", 0), std::string::npos) << "code written after the loss: " << log[i];
        EXPECT_EQ(log[i].rfind("P1 0A90", 0), std::string::npos) << "a bank selected after the loss";
        EXPECT_EQ(log[i].rfind("S> 0004", 0), std::string::npos) << "code reached after the loss: " << log[i];
        EXPECT_EQ(log[i].rfind("S> 00081800900A", 0), std::string::npos) << "a bank selected after the loss";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, BankedSessionLoss, ::testing::ValuesIn(LossCases),
                         [](const ::testing::TestParamInfo<LossCase> &c) { return c.param.Name; });

} // namespace board_banking_test
