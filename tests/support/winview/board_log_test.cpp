// The memory and register windows of a hardware project against the simulated board: winview drives
// the demo's board project while qlbsim logs every transfer, and the tests read what reached the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board/protocol.h"
#include "platform/ini_file.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"

namespace board_log_test {

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::OutputKeys;
using testing_support::TempFolder;
using Request = std::vector<uint8_t>;

fs::path SourceDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::string Quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

Request Hex(const std::string &text) {
    Request bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct BoardRun {
    CommandRun Winview;
    std::map<std::string, std::string> Keys; // winview's dump
    std::vector<Request> Requests;           // PIPE01 transfers in order
    std::vector<Request> Replies;            // the board's reply to each request, empty for none
};

// A fresh board per run, so that each log holds one session: opening, the actions, closing.
class BoardLog : public testing::Test {
  protected:
    BoardLog() {
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo-board.vexo"})
            fs::copy_file(SourceDir() / "data/demo" / name, folder / name);
    }

    // `stepsPerRequest`: the instructions the running board executes per request (qlbsim's default 64
    // is far too few for the demo's sieve within a test's time).
    BoardRun Run(const std::string &actions, unsigned stepsPerRequest = 64) {
        const fs::path log = folder / ("board" + std::to_string(runs_++) + ".log");
        qlbsim::QlbsimProcess board({"--project", (folder / "demo-board.vexo").string(), "--core-dir",
                                     (SourceDir() / "data/INI").string(), "--log", log.string(),
                                     "--steps-per-poll", std::to_string(stepsPerRequest)});
        EXPECT_TRUE(board.started());
        BoardRun run;
        run.Winview =
            testing_support::RunCommand("VEXO_QLB_SOCKET=" + Quoted(board.socketPath()) + " " + WINVIEW_EXE +
                                        " " + Quoted(folder / "demo-board.vexo") + " --core-dir " +
                                        Quoted(SourceDir() / "data/INI") + " " + actions + " --dump 2>&1");
        run.Keys = OutputKeys(run.Winview.Output);
        board.stop();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("P1 ", 0) == 0) {
                run.Requests.push_back(Hex(line.substr(3)));
                run.Replies.emplace_back();
            } else if (line.rfind("P0 ", 0) == 0 && !run.Replies.empty()) {
                const Request reply = Hex(line.substr(3));
                run.Replies.back().insert(run.Replies.back().end(), reply.begin(), reply.end());
            }
        return run;
    }

    // The project saved with the symbol explorer open: a hardware session offers the explorer's
    // command for OMF programs only, and the demo's program is a CDB image.
    void SaveSymbolExplorerOpen() {
        platform::IniFile project(folder / "demo-board.vexo");
        project.WriteBool("OpenWindows", "SymbolWin", true);
        ASSERT_TRUE(project.UpdateFile());
    }
    // Without the run to main, which a CDB program is not offered: the settings dialog would ask for a
    // reload for a stored TRUE.
    void SaveWithoutRunToMain() {
        platform::IniFile project(folder / "demo-board.vexo");
        project.WriteTrueFalse("PROGRAM", "RUNTOMAIN", false);
        ASSERT_TRUE(project.UpdateFile());
    }

    TempFolder folder;

  private:
    int runs_ = 0;
};

std::vector<Request> WithCode(const std::vector<Request> &requests, board::Command code) {
    std::vector<Request> found;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
                 [code](const Request &r) { return !r.empty() && r[0] == code; });
    return found;
}

// The requests that change the target's memories, registers or breakpoints.
std::vector<Request> Writes(const std::vector<Request> &requests) {
    std::vector<Request> found;
    for (board::Command code : {board::CMD_WRITE_DATA, board::CMD_WRITE_XDATA, board::CMD_WRITE_SFR,
                                board::CMD_WRITE_PC, board::CMD_SET_BREAKPOINTS}) {
        const std::vector<Request> some = WithCode(requests, code);
        found.insert(found.end(), some.begin(), some.end());
    }
    return found;
}

// Index of the first request equal to `wanted`, or -1.
long Find(const std::vector<Request> &requests, const Request &wanted, size_t from = 0) {
    for (size_t i = from; i < requests.size(); ++i)
        if (requests[i] == wanted) return long(i);
    return -1;
}

std::string Show(const std::vector<Request> &requests) {
    std::string text;
    for (const Request &r : requests) {
        for (uint8_t b : r) {
            const char digits[] = "0123456789ABCDEF";
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        text += '\n';
    }
    return text;
}

TEST_F(BoardLog, InternalRamEditorSendsTheBreakpointsBeforeTheValueAndCancelSendsNothing) {
    const std::string open = "--open TRamForm --cell TRamForm=0x30 --dblclick TRamForm.grid ";
    BoardRun ok = Run(
        open +
        "--dblclick TRamEditForm.ValueEdit --type TRamEditForm.ValueEdit=0x5A --click TRamEditForm.HardWrite "
        "--click TRamEditForm.OkButton");
    ASSERT_EQ(ok.Winview.Status, 0) << ok.Winview.Output;
    EXPECT_EQ(ok.Keys["IdmHardBreakpoint"].substr(0, 4), "0x30") << ok.Winview.Output;
    const long write = Find(ok.Requests, {board::CMD_WRITE_DATA, 0x30, 1, 0x5A});
    ASSERT_GE(write, 0) << Show(ok.Requests);
    const std::vector<Request> before(ok.Requests.begin(), ok.Requests.begin() + write);
    const std::vector<Request> breakpoints = WithCode(before, board::CMD_SET_BREAKPOINTS);
    ASSERT_FALSE(breakpoints.empty()) << Show(ok.Requests);
    const auto set = board::DecodeHardBreakpointBlock(breakpoints.back());
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->idm.write);
    EXPECT_EQ(set->idm.address, 0x30u);

    // Cancel after the same edits: the board sees what it sees without the editor.
    BoardRun cancel = Run(
        open +
        "--dblclick TRamEditForm.ValueEdit --type TRamEditForm.ValueEdit=0x5A --click TRamEditForm.HardWrite "
        "--click TRamEditForm.CancelButton");
    BoardRun none = Run("--open TRamForm --cell TRamForm=0x30");
    ASSERT_EQ(cancel.Winview.Status, 0) << cancel.Winview.Output;
    EXPECT_EQ(Show(Writes(cancel.Requests)), Show(Writes(none.Requests)));
}

uint32_t Address(const Request &read) {
    return uint32_t(read[1]) << 16 | uint32_t(read[2]) << 8 | read[3];
}

uint32_t Published(BoardRun &run, const char *key) {
    return uint32_t(std::stoul(run.Keys[key], nullptr, 16));
}

TEST_F(BoardLog, ExternalWindowReadsOnlyWhenItsRangeChanged) {
    // Opening reads the range it shows, and the first tick, which has seen no column count yet,
    // reads it again, each time in consecutive pieces; ten more ticks over the same range read
    // nothing more.
    BoardRun waited = Run("--open TXramForm --wait 1100");
    ASSERT_EQ(waited.Winview.Status, 0) << waited.Winview.Output;
    const std::vector<Request> reads = WithCode(waited.Requests, board::CMD_READ_XDATA);
    ASSERT_FALSE(reads.empty()) << Show(waited.Requests);
    const uint32_t shownLow = Published(waited, "XramLowAddr"), shownHigh = Published(waited, "XramHighAddr");
    uint32_t end = shownHigh;
    int passes = 0;
    for (const Request &read : reads) {
        if (end == shownHigh) {
            end = shownLow;
            ++passes;
        }
        EXPECT_EQ(Address(read), end) << Show(reads);
        end += read[4];
    }
    EXPECT_EQ(end, shownHigh) << Show(reads);
    EXPECT_EQ(passes, 2) << Show(reads);

    // A scroll reads the new range, exactly the published one, in consecutive pieces.
    BoardRun scrolled = Run("--open TXramForm --wait 300 --scroll TXramForm=64 --wait 300");
    ASSERT_EQ(scrolled.Winview.Status, 0) << scrolled.Winview.Output;
    const std::vector<Request> after = WithCode(scrolled.Requests, board::CMD_READ_XDATA);
    const uint32_t low = Published(scrolled, "XramLowAddr"), high = Published(scrolled, "XramHighAddr");
    ASSERT_GT(low, 0u) << scrolled.Winview.Output;
    long first = -1;
    for (size_t i = 0; i < after.size(); ++i)
        if (Address(after[i]) == low) first = long(i);
    ASSERT_GE(first, 0) << Show(after);
    uint32_t next = low;
    for (size_t i = size_t(first); i < after.size(); ++i) {
        EXPECT_EQ(Address(after[i]), next) << Show(after);
        next += after[i][4];
    }
    EXPECT_EQ(next, high) << Show(after);
}

TEST_F(BoardLog, RegisterWindowsWriteWhatTheUserChanges) {
    // TF0 writes TCON and reads it back; a latch bit only writes; the values come from the dump.
    BoardRun tf0 = Run("--open TTimer0Form --click TTimer0Form.TF0");
    ASSERT_EQ(tf0.Winview.Status, 0) << tf0.Winview.Output;
    const uint8_t tcon = uint8_t(std::stoul(tf0.Keys["SFR"].substr(2 * (0x88 - 0x80), 2), nullptr, 16));
    EXPECT_EQ(tcon & 0x20, 0x20) << tf0.Winview.Output;
    const long write = Find(tf0.Requests, {board::CMD_WRITE_SFR, 0x88, 1, tcon});
    ASSERT_GE(write, 0) << Show(tf0.Requests);
    ASSERT_LT(size_t(write + 1), tf0.Requests.size());
    EXPECT_EQ(tf0.Requests[write + 1], (Request{board::CMD_READ_SFR, 0x88, 1})) << Show(tf0.Requests);

    BoardRun latch = Run("--open TPort1Form --click TPort1Form.Port1_B2");
    ASSERT_EQ(latch.Winview.Status, 0) << latch.Winview.Output;
    const uint8_t p1 = uint8_t(std::stoul(latch.Keys["SFR"].substr(2 * (0x90 - 0x80), 2), nullptr, 16));
    EXPECT_EQ(p1 & 0x04, 0) << latch.Winview.Output;
    const long latchWrite = Find(latch.Requests, {board::CMD_WRITE_SFR, 0x90, 1, p1});
    ASSERT_GE(latchWrite, 0) << Show(latch.Requests);
    EXPECT_EQ(Find(latch.Requests, {board::CMD_READ_SFR, 0x90, 1}, latchWrite), -1) << Show(latch.Requests);

    // Steps and a reset refresh the open windows without writing a register.
    const std::string windows = "--open TTimer0Form --open TPort1Form --open TPort3Form";
    BoardRun quiet = Run(windows);
    BoardRun stepped = Run(windows + " --step 3 --reset --step 2");
    ASSERT_EQ(stepped.Winview.Status, 0) << stepped.Winview.Output;
    EXPECT_EQ(Show(WithCode(stepped.Requests, board::CMD_WRITE_SFR)),
              Show(WithCode(quiet.Requests, board::CMD_WRITE_SFR)));
}

// UART0's SBUF only shows the register: a double-click and typing there store nothing and send
// nothing to the board, where a written SBUF would start the UART sending.
TEST_F(BoardLog, SbufTypedIntoIsNeverWrittenToTheBoard) {
    BoardRun quiet = Run("--open TUart0Form");
    BoardRun typed =
        Run("--open TUart0Form --dblclick TUart0Form.SBUF_Edit --type TUart0Form.SBUF_Edit=0x41");
    ASSERT_EQ(typed.Winview.Status, 0) << typed.Winview.Output;
    EXPECT_EQ(Show(Writes(typed.Requests)), Show(Writes(quiet.Requests)));
    for (const Request &write : WithCode(typed.Requests, board::CMD_WRITE_SFR))
        EXPECT_NE(write.at(1), 0x99) << Show({write});
    EXPECT_EQ(typed.Keys["TUart0Form.SBUF_Edit"], quiet.Keys["TUart0Form.SBUF_Edit"]) << typed.Winview.Output;
}

// The board project switched to the Esker core with UART 1: the mode box writes SCON1 (0xC0) and
// reads it back, as the window's other controls do.
TEST_F(BoardLog, Uart1ModeWritesScon1AndReadsItBack) {
    const fs::path project = folder / "demo-board.vexo";
    std::ifstream in(project);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"CPUNAME=ARVEL", "CPUNAME=ESKER"},
                                   {"UART1=FALSE", "UART1=TRUE"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(project) << text;

    BoardRun mode = Run("--open TUart1Form --select TUart1Form.Serial_mode=1");
    ASSERT_EQ(mode.Winview.Status, 0) << mode.Winview.Output;
    const std::vector<Request> writes = WithCode(mode.Requests, board::CMD_WRITE_SFR);
    const auto scon1 = std::find_if(writes.begin(), writes.end(), [](const Request &r) {
        return r.size() == 4 && r[1] == 0xC0 && r[2] == 1;
    });
    ASSERT_NE(scon1, writes.end()) << Show(mode.Requests);
    EXPECT_EQ((*scon1)[3] & 0xC0, 0x40) << Show(mode.Requests); // mode 1: SM10 = 0, SM11 = 1
    const long write = Find(mode.Requests, *scon1);
    ASSERT_LT(size_t(write + 1), mode.Requests.size());
    EXPECT_EQ(mode.Requests[write + 1], (Request{board::CMD_READ_SFR, 0xC0, 1})) << Show(mode.Requests);
    EXPECT_EQ(mode.Keys["TUart1Form.Serial_mode"], "Mode 1") << mode.Winview.Output;
}

TEST_F(BoardLog, PinGroupsAreHiddenOnTheBoard) {
    BoardRun run = Run("--open TPort1Form --open TTimer0Form");
    ASSERT_EQ(run.Winview.Status, 0) << run.Winview.Output;
    for (const char *pin : {"TPort1Form.Port1_Pins_Edit", "TPort1Form.Port1_P0", "TPort1Form.Port1_P7",
                            "TTimer0Form.T0_pin", "TTimer0Form.GATE0_pin"})
        EXPECT_EQ(run.Keys[std::string(pin) + ".hidden"], "1") << pin;
    for (const char *latch : {"TPort1Form.Port1_SFR_Edit", "TPort1Form.Port1_B0", "TTimer0Form.TF0"})
        EXPECT_EQ(run.Keys.count(std::string(latch) + ".hidden"), 0u) << latch;
}

TEST_F(BoardLog, HardwareBreakpointDialogSetsTheBoardsBreakpoints) {
    BoardRun run = Run("--open TBreakForm --click TBreakForm.CodeEnable "
                       "--dblclick TBreakForm.CodeAddress --type TBreakForm.CodeAddress=0x0123 "
                       "--click TBreakForm.IdmWrite --dblclick TBreakForm.IdmAddress "
                       "--type TBreakForm.IdmAddress=0x40 --click TBreakForm.XdmRead "
                       "--type TBreakForm.XdmAddress=0x001234 --click TBreakForm.OkButton");
    ASSERT_EQ(run.Winview.Status, 0) << run.Winview.Output;
    EXPECT_EQ(run.Keys["PcBreakpoint"], "0x0123:1") << run.Winview.Output;
    const std::vector<Request> sets = WithCode(run.Requests, board::CMD_SET_BREAKPOINTS);
    ASSERT_FALSE(sets.empty()) << Show(run.Requests);
    const auto set = board::DecodeHardBreakpointBlock(sets.back());
    ASSERT_TRUE(set.has_value()) << Show(sets);
    EXPECT_TRUE(set->pcEnabled);
    EXPECT_EQ(set->pcAddress, 0x0123u);
    EXPECT_TRUE(set->idm.write);
    EXPECT_FALSE(set->idm.read);
    EXPECT_EQ(set->idm.address, 0x40u);
    EXPECT_TRUE(set->xdm.read);
    EXPECT_EQ(set->xdm.address, 0x1234u);
    EXPECT_FALSE(set->sfr.read || set->sfr.write);
}

// Where the demo stops: line 96 (j = i * i, first reached with i = 2, after primes[0] was stored) and
// line 116 (after find_primes has filled the table). The table lies at 0x3E9, the demo's .map says.
constexpr uint32_t Line96 = 0x1D8, Line116 = 0x2D0, PrimesTable = 0x3E9;

// The index of the last request with that code before `end` (-1: from the last), or -1.
long Last(const BoardRun &run, board::Command code, long end = -1) {
    long found = -1;
    for (long i = 0; i < (end < 0 ? long(run.Requests.size()) : end); ++i)
        if (!run.Requests[size_t(i)].empty() && run.Requests[size_t(i)][0] == code) found = i;
    return found;
}

// A read of the board's external memory that covers the first `bytes` bytes of the table and was
// answered in full.
bool ReadsTable(const BoardRun &run, size_t i, uint32_t bytes) {
    const Request &r = run.Requests[i];
    return r.size() >= 5 && r[0] == board::CMD_READ_XDATA && Address(r) <= PrimesTable &&
           Address(r) + r[4] >= PrimesTable + bytes && run.Replies[i].size() >= r[4];
}

// primes[k] as the board replied to the read at index `read`.
unsigned Prime(const BoardRun &run, size_t read, int k) {
    const Request &reply = run.Replies[read];
    const uint32_t at = PrimesTable - Address(run.Requests[read]) + 2 * uint32_t(k);
    return reply[at] | reply[at + 1] << 8;
}

// A board fast enough for the demo's sieve: runs stop at the code breakpoint all the same.
constexpr unsigned FastBoard = 100000;

const std::string WatchPrimes =
    "--open TSymbolForm --drag 'TSymbolForm=Global Symbols/primes' --row TWatchForm.WatchGrid=0 "
    "--dblclick TWatchForm.WatchGrid ";

// A run to an address on the board stops there (a plain run on the board passes software breakpoints:
// the run to the address sets the board's code breakpoint, as the run to main does), and the user's
// code breakpoint is as it was afterwards.
TEST_F(BoardLog, RunToStopsAtItsAddressOnTheBoard) {
    BoardRun before = Run("", FastBoard);
    ASSERT_EQ(before.Winview.Status, 0) << before.Winview.Output;
    BoardRun run = Run("--run-to " + std::to_string(Line96), FastBoard);
    ASSERT_EQ(run.Winview.Status, 0) << run.Winview.Output;
    EXPECT_EQ(run.Keys["stop"], "until") << run.Winview.Output;
    EXPECT_EQ(run.Keys["PC"], "0x01D8") << run.Winview.Output;
    EXPECT_EQ(run.Keys["PcBreakpoint"], before.Keys["PcBreakpoint"]) << run.Winview.Output;

    const long go = Last(run, board::CMD_GO);
    ASSERT_GE(go, 0) << Show(run.Requests);
    const long set = Last(run, board::CMD_SET_BREAKPOINTS, go);
    ASSERT_GE(set, 0) << Show(run.Requests);
    const auto armed = board::DecodeHardBreakpointBlock(run.Requests[size_t(set)]);
    ASSERT_TRUE(armed.has_value());
    EXPECT_TRUE(armed->pcEnabled);
    EXPECT_EQ(armed->pcAddress, Line96);
}

// The debugger's own run to an address on the board, which steps take: Step Over of main's first line
// runs find_primes to its return by the board's run-to request and stops on the next line.
TEST_F(BoardLog, StepOverALineRunsTheCallToItsReturnOnTheBoard) {
    BoardRun run = Run("--click TMainForm.StepOverItem", FastBoard);
    ASSERT_EQ(run.Winview.Status, 0) << run.Winview.Output;
    EXPECT_EQ(run.Keys["stop"], "end") << run.Winview.Output;
    EXPECT_EQ(run.Keys["PC"], "0x02D0") << run.Winview.Output;
    EXPECT_GE(Last(run, board::CMD_RUN_TO), 0) << Show(run.Requests);
}

// The demo's external table in the watch window: stopped after find_primes has filled it, the window
// reads the table from the board and shows what the board replied, the first primes.
TEST_F(BoardLog, WatchWindowShowsTheBoardsValuesAfterAStop) {
    SaveSymbolExplorerOpen();
    BoardRun run = Run(WatchPrimes + "--run-to " + std::to_string(Line116), FastBoard);
    ASSERT_EQ(run.Winview.Status, 0) << run.Winview.Output;
    ASSERT_EQ(run.Keys["stop"], "until") << run.Winview.Output;
    EXPECT_EQ(run.Keys["TWatchForm.WatchGrid.0.1"], "primes") << run.Winview.Output;

    const long go = Last(run, board::CMD_GO);
    ASSERT_GE(go, 0) << Show(run.Requests);
    long read = -1;
    for (size_t i = size_t(go); i < run.Requests.size(); ++i)
        if (ReadsTable(run, i, 6)) read = long(i);
    ASSERT_GE(read, 0) << Show(run.Requests);
    const unsigned firstPrimes[] = {2, 3, 5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Prime(run, size_t(read), k), firstPrimes[k]) << Show(run.Requests);
        EXPECT_EQ(run.Keys["TWatchForm.WatchGrid." + std::to_string(k + 1) + ".2"],
                  std::to_string(Prime(run, size_t(read), k)))
            << run.Winview.Output;
    }
}

// The watch window's auto refresh during a run on the board: the run thread reads the watched table,
// once per round of the run's poll, and the main thread reads nothing itself.
TEST_F(BoardLog, WatchAutoRefreshReadsOnTheRunThreadDuringTheRun) {
    SaveSymbolExplorerOpen();
    SaveWithoutRunToMain();
    BoardRun run = Run("--open TXramForm --cell TXramForm=0 --menu 'TXramForm.grid=Auto refresh..' "
                       "--click TSettingsForm.AutoRefreshCheck9 --type TSettingsForm.AutoRefreshSpin9=1 "
                       "--click TSettingsForm.OKButton --close TXramForm " +
                           WatchPrimes + "--run --timeout 4",
                       1000);
    EXPECT_EQ(run.Keys["stop"], "timeout") << run.Winview.Output;
    // The refresh rewrites the values of scalar and pointer watches only: the rows of the unfolded
    // table keep their texts until the stop rebuilds the grid.
    EXPECT_TRUE(run.Keys["running.TWatchForm.WatchGrid.1.2"].empty()) << run.Winview.Output;

    const long go = Last(run, board::CMD_GO);
    const long stop = Last(run, board::CMD_STOP);
    ASSERT_GE(go, 0) << Show(run.Requests);
    ASSERT_GT(stop, go) << Show(run.Requests);
    std::vector<std::string> replied;
    int readsSincePoll = 0;
    for (size_t i = size_t(go); i < size_t(stop); ++i) {
        if (run.Requests[i][0] == board::CMD_POLL) readsSincePoll = 0;
        if (!ReadsTable(run, i, 2)) continue;
        EXPECT_EQ(++readsSincePoll, 1) << "a second read in one round at request " << i << "\n"
                                       << Show(run.Requests);
        replied.push_back(std::to_string(Prime(run, i, 0)));
    }
    ASSERT_FALSE(replied.empty()) << Show(run.Requests);
    EXPECT_NE(std::find(replied.begin(), replied.end(), "2"), replied.end()) << Show(run.Requests);
}

} // namespace

} // namespace board_log_test
