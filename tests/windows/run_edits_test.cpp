// Edits made in the windows while a command runs: the run writes them at its next stretch boundary
// (every 10,000 instructions), a command that ends writes what still waits, and with no command
// running they are written at once. The test thread is the main thread; the run's hand-overs wait in
// a pump that the test runs, so each edit lands in a known stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/DebugCommands.h"
#include "app/main/EditorTargetHooks.h"
#include "app/main/MainHooks.h"
#include "app/main/ProgramFiles.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/IntWindow.h"
#include "app/windows/MduWindow.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/PortWindow.h"
#include "app/windows/RamWindow.h"
#include "app/windows/TableWindow.h"
#include "app/windows/XramDialogs.h"
#include "app/windows/XramWindow.h"
#include "platform/main_thread.h"
#include "tests/main/qlbsim_project.h"
#include "tests/support/refresh_clock.h"

namespace {

using testing_support::SecondPerReading;

constexpr uint64_t Stretch = 10000; // instructions between two boundaries of a run

// A loop that reads or writes every cell the windows edit below, so that an edit written beside the
// run is a data race ThreadSanitizer sees.
const std::vector<uint8_t> TouchingLoop = {
    0x08,             // INC R0           the selected bank
    0xE5, 0x30,       // MOV A,30h        the RAM cell (and PSW's parity)
    0x90, 0x01, 0x00, // MOV DPTR,#0100h  DPTR
    0xE0,             // MOVX A,@DPTR     the XRAM cell
    0xE5, 0xA0,       // MOV A,P2
    0xE5, 0x90,       // MOV A,P1
    0xE5, 0x89,       // MOV A,TMOD
    0xE5, 0x88,       // MOV A,TCON
    0xE5, 0xA8,       // MOV A,IE
    0xC0, 0xE0,       // PUSH ACC         SP
    0xD0, 0xE0,       // POP ACC
    0x80, 0xE9,       // SJMP 0000h
};

class RunEditsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        // The internal and external memory windows the cell editors open from: beside a command an editor
        // starts from the value its window shows.
        RamWinOpen = XramWinOpen = true;
        ram_ = std::make_unique<RamWindow>();
        xram_ = std::make_unique<XramWindow>();
    }
    void TearDown() override {
        StopAndJoinCommands();
        windows_.clear();
        ram_.reset();
        xram_.reset();
        ResetGlobalState();
    }

    // A simulator project whose code memory holds `program`, reset.
    static void Load(const std::vector<uint8_t> &program) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(0x100);
        SizeCodeArrays(CodeMemory.size());
        std::copy(program.begin(), program.end(), CodeMemory.data());
        XdataMemory.Data.assign(0x10000, 0);
        SimReset();
        ProjectSettings.ProjectOpen = 1;
        SetProjectReady(true);
    }

    // Starts a Run of `bound` instructions whose n-th boundary hands `atBoundary(n)` to the main thread.
    void StartRun(uint64_t bound, std::function<void(int)> atBoundary) {
        SetRefreshClock(SecondPerReading);
        AutoRefreshBank0 = {true, 0.0};
        atBoundary_ = std::move(atBoundary);
        boundary_ = 0;
        MainHooks.AutoRefreshViews[AR_BANK0] = [this] { atBoundary_(++boundary_); };
        SetSimRunBound(bound);
        ASSERT_TRUE(StartDebugCommand(DC_RUN));
    }
    // Serves the run's hand-overs until no command runs.
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }

    // The cell editor's way: the window's double-click, the value typed, OK. Opened beside a command,
    // the editor shows the byte as of the command's next hand-over: the test serves the command's
    // hand-overs until it has come.
    void EditCell(CellKind kind, uint32_t address, const char *value) {
        std::unique_ptr<CellEditor> editor = OpenCell(kind, address);
        ASSERT_NE(editor, nullptr);
        while (!editor->ValueShown())
            pump_.RunOne();
        TypeAndOk(*editor, value);
    }
    static std::unique_ptr<CellEditor> OpenCell(CellKind kind, uint32_t address) {
        if (!BeginCellEdit(kind, address)) return nullptr;
        return std::make_unique<CellEditor>(kind);
    }
    static void TypeAndOk(CellEditor &editor, const char *value) {
        ASSERT_TRUE(editor.Value.DoubleClick());
        editor.Value.Type(value);
        editor.LeaveValue();
        ASSERT_TRUE(editor.Ok());
    }
    // A register window's value edit: double-click, type, leave.
    static void EditValue(RegisterWindow &window, const std::string &name, const char *value) {
        size_t edit = 0;
        while (edit < window.Edits.size() && window.Edits[edit].Name != name)
            ++edit;
        ASSERT_LT(edit, window.Edits.size()) << name;
        window.DoubleClickEdit(edit);
        window.TypeEdit(edit, value);
        window.LeaveEdit(edit);
    }
    static size_t BoxOf(const RegisterWindow &window, const std::string &name) {
        for (size_t box = 0; box < window.Boxes.size(); ++box)
            if (window.Boxes[box].Name == name) return box;
        ADD_FAILURE() << "no box " << name;
        return 0;
    }
    template <class Window, class... Args> Window &Open(Args &&...args) {
        windows_.push_back(std::make_unique<Window>(std::forward<Args>(args)...));
        return static_cast<Window &>(*windows_.back());
    }

    // A port, timer, interrupt and the three cell editors' windows; `EditEveryWindow` edits in each, and
    // `Edited` reads the cells those edits write, which the loop reads and leaves as they are.
    void OpenEveryWindow() {
        for (uint8_t port : {SfrAddrP1, SfrAddrP2, SfrAddrP3})
            SfrAt(port).Value = 0xFF;
        CpuState.PortPins[3][5] = 1;
        CpuState.PinLevels[PIN_T0] = 1;
        port1_ = &Open<PortWindow>(1);
        port2_ = &Open<PortWindow>(2);
        port3_ = &Open<PortWindow>(3);
        timer0_ = &Open<TableWindow>(Timer0Table());
        interrupts_ = &Open<IntWindow>();
    }
    void EditEveryWindow() {
        EditCell(CellKind::Sfr, SfrAddrPSW, "0x10");
        EditCell(CellKind::Ram, 0x30, "0x5A");
        EditCell(CellKind::Xram, 0x100, "0xA5");
        EditRegisterWindows();
    }
    void EditRegisterWindows() {
        EditValue(*port1_, "Port1_SFR_Edit", "0x3C");
        port2_->ClickBox(PortWindow::LatchBox(0), false);
        port3_->ClickBox(PortWindow::PinBox(5), false);
        EditValue(*timer0_, "TMOD_Edit", "0x21");
        timer0_->ClickBox(BoxOf(*timer0_, "TR0"), true);
        timer0_->ClickBox(BoxOf(*timer0_, "T0_pin"), false);
        interrupts_->ClickBox(IntWindow::EaBox, true);
    }
    static std::vector<int> Edited() {
        return {SfrAt(SfrAddrPSW).Value & 0xF8, // the parity bit follows A
                CpuState.Iram[0x30].Value,       XdataMemory.Data[0x100],    SfrAt(SfrAddrP1).Value,
                SfrAt(SfrAddrP2).Value,          CpuState.PortPins[3][5],    SfrAt(SfrAddrTMOD).Value,
                SfrAt(SfrAddrTCON).Value & 0x10, CpuState.PinLevels[PIN_T0], SfrAt(SfrAddrIE).Value & 0x80};
    }
    const std::vector<int> Unedited = {0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 1, 0};
    const std::vector<int> AfterEdits = {0x10, 0x5A, 0xA5, 0x3C, 0xFE, 0, 0x21, 0x10, 0, 0x80};

    platform::MainThreadPump pump_;
    PortWindow *port1_ = nullptr;
    PortWindow *port2_ = nullptr;
    PortWindow *port3_ = nullptr;
    TableWindow *timer0_ = nullptr;
    IntWindow *interrupts_ = nullptr;
    std::function<void(int)> atBoundary_;
    int boundary_ = 0;
    std::vector<std::unique_ptr<RegisterWindow>> windows_;
    std::unique_ptr<RamWindow> ram_;
    std::unique_ptr<XramWindow> xram_;
};

// The SFR map's editor selects register bank 1 in the hand-over of the first boundary: the run writes
// PSW at the second, and INC R0 counts in bank 1 from the first instruction after it on. Before, the
// edit went into PSW at once and the run took the bank from it at the first boundary.
TEST_F(RunEditsTest, APswBankEditSelectsTheBankFromTheFirstInstructionAfterTheNextBoundary) {
    Load({0x08, 0x80, 0xFD}); // INC R0; SJMP 0000h: one INC R0 in two instructions
    StartRun(3 * Stretch, [this](int boundary) {
        if (boundary != 1) return;
        EditCell(CellKind::Sfr, SfrAddrPSW, "0x08");
        EXPECT_EQ(SfrAt(SfrAddrPSW).Value & 0x18, 0) << "written beside the run";
    });
    Finish();
    EXPECT_EQ(boundary_, 3);
    EXPECT_EQ(SfrAt(SfrAddrPSW).Value & 0x18, 0x08);
    EXPECT_EQ(CpuState.Iram[0x00].Value, uint8_t(Stretch)) << "bank 0: two stretches";
    EXPECT_EQ(CpuState.Iram[0x08].Value, uint8_t(Stretch / 2)) << "bank 1: the third stretch";
}

// Edits in every kind of window, made in the hand-over of the first boundary: none is in the model
// before the run writes them at the second boundary, each is there after it, and none is written
// again later (the test puts other values into the cells in the second hand-over).
TEST_F(RunEditsTest, EditsOfEveryWindowAreWrittenByTheRunAtItsNextBoundaryOnce) {
    Load(TouchingLoop);
    OpenEveryWindow();
    ASSERT_EQ(Edited(), Unedited);
    StartRun(4 * Stretch, [this](int boundary) {
        if (boundary == 1) {
            EditEveryWindow();
            EXPECT_EQ(Edited(), Unedited) << "written beside the run";
        } else if (boundary == 2) {
            EXPECT_EQ(Edited(), AfterEdits);
            // The hand-over holds the model: the cells take other values, which stay.
            CpuState.Iram[0x30].Value = 0x11;
            XdataMemory.Data[0x100] = 0x22;
            SfrAt(SfrAddrTMOD).Value = 0x01;
        }
    });
    Finish();
    EXPECT_EQ(boundary_, 4);
    EXPECT_EQ(CpuState.Iram[0x30].Value, 0x11);
    EXPECT_EQ(XdataMemory.Data[0x100], 0x22);
    EXPECT_EQ(SfrAt(SfrAddrTMOD).Value, 0x01);
    EXPECT_EQ(SfrAt(SfrAddrP1).Value, 0x3C);
}

// The same edits, and SP and DPTR as well, made beside the run while it steps, then a Stop: every edit
// is in the model when the run has ended. Under ThreadSanitizer this is the test of the race. The cell
// editors open in the run's hand-overs, where the main thread may read the cell they show; the entry
// and OK come beside the run.
TEST_F(RunEditsTest, EditsOfEveryWindowBesideARunAreInTheModelWhenItStops) {
    Load(TouchingLoop);
    OpenEveryWindow();
    const std::vector<std::pair<uint8_t, const char *>> sfrs = {
        {SfrAddrPSW, "0x10"}, {SfrAddrSP, "0x40"}, {SfrAddrDPH, "0x12"}, {SfrAddrDPL, "0x34"}};
    std::unique_ptr<CellEditor> ram, xram, sfr;
    StartRun(0, [&](int boundary) {
        if (boundary == 1) {
            ram = OpenCell(CellKind::Ram, 0x30);
            xram = OpenCell(CellKind::Xram, 0x100);
        }
        if (boundary <= int(sfrs.size())) sfr = OpenCell(CellKind::Sfr, sfrs[size_t(boundary - 1)].first);
    });
    for (const auto &[address, value] : sfrs) {
        pump_.RunOne(); // a boundary, which opens the editor
        ASSERT_NE(sfr, nullptr) << int(address);
        TypeAndOk(*sfr, value);
        sfr.reset();
        if (ram == nullptr) continue;
        TypeAndOk(*ram, "0x5A");
        TypeAndOk(*xram, "0xA5");
        ram.reset();
        xram.reset();
        EditRegisterWindows();
    }
    StopCommand();
    Finish();
    EXPECT_EQ(Edited(), AfterEdits);
    // PUSH and POP may stand on either side of the boundary that wrote SP.
    EXPECT_GE(SfrAt(SfrAddrSP).Value, 0x3F);
    EXPECT_LE(SfrAt(SfrAddrSP).Value, 0x40);
}

// Edits and a Stop at every moment of a run, made beside it: each edit is in the model when the run
// has ended, whether the run wrote it at a boundary, at its end, or the edit came after the end.
TEST_F(RunEditsTest, EditsBesideARunAndAStopAreAllWrittenWhenItEnds) {
    Load(TouchingLoop);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        StartRun(0, [](int) {});
        pump_.RunOne(); // the first boundary: the run is under way
        const uint8_t value = uint8_t(0x40 + round);
        if (round % 3 == 0) StopCommand();
        EditCell(CellKind::Ram, 0x50, std::to_string(value).c_str());
        EditCell(CellKind::Sfr, SfrAddrP2, std::to_string(value).c_str());
        if (round % 3 == 1) StopCommand();
        EditCell(CellKind::Xram, 0x200, std::to_string(value).c_str());
        if (round % 3 == 2) StopCommand();
        Finish();
        EXPECT_FALSE(EditsWaitForCommand());
        EXPECT_EQ(CpuState.Iram[0x50].Value, value);
        EXPECT_EQ(SfrAt(SfrAddrP2).Value, value);
        EXPECT_EQ(XdataMemory.Data[0x200], value);
    }
}

// A hardware project: the edit waits with its write to the board, which the command makes when it
// applies the edit, breakpoints first as at once; the board is told each value once. The program ran on
// the board meanwhile: a bit edit starts from the SFR read from the board, not from the window's copy.
TEST_F(RunEditsTest, AHardwareEditGoesToTheBoardWhenTheCommandWritesIt) {
    ProjectSettings.TargetType = 1;
    std::vector<std::string> link;
    EditorHooks.TargetSetHardBreakpoints = [&] { link.push_back("breakpoints"); };
    EditorHooks.TargetWriteSfr = [&](uint8_t a) {
        link.push_back("sfr " + HexText(a, 2) + " " + HexText(SfrAt(a).Value, 2));
    };
    EditorHooks.TargetReadSfrByte = [&](uint8_t a) {
        link.push_back("read " + HexText(a, 2));
        SfrAt(a).Value = 0xA5; // what the program left there
    };
    EditorHooks.TargetWriteIdm = [&](uint8_t a) {
        link.push_back("idm " + HexText(a, 2) + " " + HexText(CpuState.Iram[a].Value, 2));
    };
    SfrAt(SfrAddrP1).Value = 0xFF;
    PortWindow &port1 = Open<PortWindow>(1);
    BeginCommandEdits(); // a command holds the model
    std::unique_ptr<CellEditor> psw = OpenCell(CellKind::Sfr, SfrAddrPSW);
    std::unique_ptr<CellEditor> ram = OpenCell(CellKind::Ram, 0x21);
    ASSERT_TRUE(psw && ram);
    EXPECT_FALSE(psw->ValueShown() || ram->ValueShown());
    {
        // The command's next boundary, where the editors read their bytes.
        const ModelHandOver reading;
        ApplyPendingEdits();
    }
    ASSERT_TRUE(psw->ValueShown() && ram->ValueShown());
    TypeAndOk(*psw, "0x18");
    TypeAndOk(*ram, "0x99");
    port1.ClickBox(PortWindow::LatchBox(7), false);
    EXPECT_EQ(link, (std::vector<std::string>{"breakpoints", "breakpoints"}));
    EXPECT_EQ(SfrAt(SfrAddrPSW).Value, 0);
    // The test plays the command's boundaries, where the command has the model.
    const ModelHandOver boundary;
    ApplyPendingEdits();
    const std::vector<std::string> written = {"breakpoints",   "breakpoints", "sfr 0xD0 0x18",
                                              "idm 0x21 0x99", "read 0x90",   "sfr 0x90 0x25"};
    EXPECT_EQ(link, written);
    ApplyPendingEdits();
    EndCommandEdits(false);
    EXPECT_EQ(link, written) << "applied once";
    // No command: the board holds the window's copy, which is written at once.
    port1.ClickBox(PortWindow::LatchBox(7), true);
    EXPECT_EQ(SfrAt(SfrAddrP1).Value, 0xA5);
    EXPECT_EQ(link.back(), "sfr 0x90 0xA5");
}

// A board project against the qlbsim process, over USB (false) or RS-232 on COM1 (true): a program that
// sets SCON, TMOD, P1 and IP and then loops, from reset, with no run to main.
class BoardBitEditsTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> program = {
            0x75, 0x98, 0x50, // MOV SCON,#50h
            0x75, 0x89, 0x21, // MOV TMOD,#21h
            0x75, 0x90, 0x5A, // MOV P1,#5Ah
            0x75, 0xB8, 0x14, // MOV IP,#14h
            0x80, 0xFE,       // SJMP $
        };
        InstallEditorTargetHooks();
        ASSERT_NO_FATAL_FAILURE(board_.Open(program, GetParam()));
    }
    void TearDown() override {
        CloseProject();
        pump_.RunPending();
    }

    // The SFR writes the board was asked for, in its log: SFR and value. USB: "P1 0A ss 01 vv"; RS-232:
    // the frame "00 08 18, 00 ss 0A, 00 vv 07" in the bytes read from the PC.
    std::vector<std::pair<int, int>> SfrWrites() const {
        std::vector<std::pair<int, int>> writes;
        std::ifstream in(board_.log());
        std::string serial;
        const auto byte = [](const std::string &text, size_t at) {
            return std::stoi(text.substr(at, 2), nullptr, 16);
        };
        for (std::string line; std::getline(in, line);) {
            if (line.size() == 11 && line.rfind("P1 0A", 0) == 0 && line.compare(7, 2, "01") == 0)
                writes.emplace_back(byte(line, 5), byte(line, 9));
            if (line.rfind("S> ", 0) == 0) serial += line.substr(3);
        }
        for (size_t i = 0; i + 18 <= serial.size(); i += 2)
            if (serial.compare(i, 8, "00081800") == 0 && serial.compare(i + 10, 4, "0A00") == 0 &&
                serial.compare(i + 16, 2, "07") == 0)
                writes.emplace_back(byte(serial, i + 8), byte(serial, i + 14));
        return writes;
    }

    static size_t BoxNamed(const RegisterWindow &window, const std::string &name) {
        size_t box = 0;
        while (box < window.Boxes.size() && window.Boxes[box].Name != name)
            ++box;
        EXPECT_LT(box, window.Boxes.size()) << name;
        return box;
    }

    platform::MainThreadPump pump_;
    board_test::QlbsimProject board_;
};

// Reset CPU, Run; the program sets its SFRs on the board; a bit box of each kind is ticked or cleared while
// the board runs (its window shows the copy from before the run). Each edit is written once, at a
// boundary of the run, with the program's other bits, and the board holds that after Stop.
TEST_P(BoardBitEditsTest, ABitBoxTickedDuringARunKeepsTheBitsTheProgramSet) {
    ASSERT_EQ(SfrAddrSCON, 0x98);
    ASSERT_EQ(SfrAddrTMOD, 0x89);
    ASSERT_EQ(SfrAddrP1, 0x90);
    ASSERT_EQ(SfrAddrIP, 0xB8);
    TableWindow uart0(Uart0Table());
    TableWindow timer0(Timer0Table());
    PortWindow port1(1);
    IntSelectedRow = 1; // INT0: its priority bit is IP.0
    IntWindow interrupts;
    struct Case {
        const char *box;
        uint8_t sfr, program, written;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"UART0 TB8", 0x98, 0x50, 0x58, [&] { uart0.ClickBox(BoxNamed(uart0, "TB8"), true); }},
        {"Timer 0 GATE", 0x89, 0x21, 0x29, [&] { timer0.ClickBox(BoxNamed(timer0, "GATE"), true); }},
        {"Port 1 latch bit 1", 0x90, 0x5A, 0x58, [&] { port1.ClickBox(PortWindow::LatchBox(1), false); }},
        {"INT0 priority", 0xB8, 0x14, 0x15, [&] { interrupts.ClickBox(IntWindow::PriorityBox, true); }},
    };
    ResetTarget();
    for (const Case &c : cases)
        ASSERT_NE(SfrAt(c.sfr).Value, c.program) << c.box << ": the window's copy before the run";
    int boundaries = 0;
    SetRefreshClock(testing_support::SecondPerReading);
    AutoRefreshBank0 = {true, 0.0};
    MainHooks.AutoRefreshViews[AR_BANK0] = [&] { ++boundaries; };
    ASSERT_TRUE(StartDebugCommand(DC_RUN));
    for (const Case &c : cases)
        c.click();
    // The first hand-over may have waited before the clicks: the second boundary has written them.
    while (boundaries < 2) {
        ASSERT_TRUE(CommandRunning()) << "the run ended";
        pump_.RunOne();
    }
    StopCommand();
    while (CommandRunning())
        pump_.RunOne();
    ASSERT_TRUE(ProjectReady());
    const std::vector<std::pair<int, int>> writes = SfrWrites();
    for (const Case &c : cases) {
        std::vector<int> values;
        for (const auto &[sfr, value] : writes)
            if (sfr == c.sfr) values.push_back(value);
        EXPECT_EQ(values, std::vector<int>{c.written}) << c.box << ": written to the board";
        EXPECT_EQ(SfrAt(c.sfr).Value, c.written) << c.box << ": on the board after Stop";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, BoardBitEditsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &link) {
                             return link.param ? "Rs232" : "Usb";
                         });

// Editors opened beside a run at other moments. One confirmed before its byte has come (it shows none
// and takes no entry yet) stores its breakpoint and writes nothing; one cancelled then stores nothing;
// one left open across the run's end shows the byte that the end's hand-over brings and, the run over,
// writes its value at once.
TEST_F(RunEditsTest, AnEditorConfirmedBeforeItsByteHasComeWritesNothing) {
    Load({0x80, 0xFE}); // SJMP $: the cells keep their values
    struct Cell {
        CellKind kind;
        uint32_t address;
        uint8_t before;
        uint8_t &(*byte)();
        bool (*softWrite)();
    };
    const Cell cells[] = {
        {CellKind::Ram, 0x30, 0x77, []() -> uint8_t & { return CpuState.Iram[0x30].Value; },
         [] {
             RamBreakpointType record{0x30, 0, 0, 0, 0, 0};
             return FindRamBreakpoint(record) && record.Write;
         }},
        {CellKind::Sfr, SfrAddrB, 0x66, []() -> uint8_t & { return SfrAt(SfrAddrB).Value; },
         [] {
             SfrBreakpointType record{SfrAddrB, 0, 0, 0, 0, 0};
             return FindSfrBreakpoint(record) && record.Write;
         }},
        {CellKind::Xram, 0x100, 0x55, []() -> uint8_t & { return XdataMemory.Data[0x100]; },
         [] {
             XramBreakpointType record{0x100, 0, 0, 0, 0, 0};
             return FindXramBreakpoint(record) && record.Write;
         }},
    };
    XdataMemory.Data.resize(0x200); // the reset emptied it
    for (const Cell &cell : cells)
        cell.byte() = cell.before;
    StartRun(0, [](int) {});
    pump_.RunOne(); // the first boundary: the run is under way
    std::vector<std::unique_ptr<CellEditor>> open;
    for (const Cell &cell : cells) {
        std::unique_ptr<CellEditor> editor = OpenCell(cell.kind, cell.address);
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->ValueShown());
        EXPECT_EQ(editor->Value.Text(), "");
        EXPECT_FALSE(editor->Value.DoubleClick()) << "an entry before the byte";
        editor->Soft.ClickWrite(true);
        EXPECT_TRUE(editor->Ok());
        editor.reset(); // OK closes it
        editor = OpenCell(cell.kind, cell.address);
        ASSERT_NE(editor, nullptr);
        editor.reset(); // Cancel
        open.push_back(OpenCell(cell.kind, cell.address));
        ASSERT_NE(open.back(), nullptr);
    }
    StopCommand();
    Finish();
    for (size_t i = 0; i < open.size(); ++i) {
        const Cell &cell = cells[i];
        EXPECT_EQ(cell.byte(), cell.before) << "written by an editor";
        EXPECT_TRUE(cell.softWrite());
        ASSERT_TRUE(open[i]->ValueShown());
        EXPECT_EQ(open[i]->Value.Value(), cell.before);
        TypeAndOk(*open[i], "0x12");
        EXPECT_EQ(cell.byte(), 0x12);
    }
}

// Editors opened before the Run and confirmed while it goes on, after the program changed their bytes:
// OK writes only the value the user changed, and the other bytes keep what the program made of them.
TEST_F(RunEditsTest, AnEditorOpenedBeforeARunWritesOnlyAChangeDuringIt) {
    Load({
        0x05, 0x30,       // INC 30h
        0x05, 0xF0,       // INC B
        0x90, 0x01, 0x00, // MOV DPTR,#0100h
        0xE0,             // MOVX A,@DPTR
        0x04,             // INC A
        0xF0,             // MOVX @DPTR,A
        0x80, 0xFE,       // SJMP $
    });
    XdataMemory.Data.resize(0x200); // the reset emptied it
    std::unique_ptr<CellEditor> ram = OpenCell(CellKind::Ram, 0x30);
    std::unique_ptr<CellEditor> sfr = OpenCell(CellKind::Sfr, SfrAddrB);
    std::unique_ptr<CellEditor> xram = OpenCell(CellKind::Xram, 0x100);
    ASSERT_TRUE(ram && sfr && xram);
    StartRun(0, [](int) {});
    pump_.RunOne(); // the first boundary: the program has counted
    EXPECT_TRUE(ram->Ok());
    TypeAndOk(*sfr, "0x5A");
    xram->Soft.ClickWrite(true);
    EXPECT_TRUE(xram->Ok());
    StopCommand();
    Finish();
    EXPECT_EQ(CpuState.Iram[0x30].Value, 1);
    EXPECT_EQ(SfrAt(SfrAddrB).Value, 0x5A);
    EXPECT_EQ(XdataMemory.Data[0x100], 1);
    XramBreakpointType record{0x100, 0, 0, 0, 0, 0};
    EXPECT_TRUE(FindXramBreakpoint(record) && record.Write);
}

// The project closes while an edit waits for the run: the run ends, the closed project's edit does
// not wait for a later command (whether the run wrote it before it saw the close or not), and the
// next edit is written at once.
TEST_F(RunEditsTest, AProjectClosedDuringARunWithAnEditWaitingLeavesNothingWaiting) {
    Load(TouchingLoop);
    StartRun(0, [](int) {});
    pump_.RunOne();
    std::unique_ptr<CellEditor> editor = OpenCell(CellKind::Ram, 0x60);
    ASSERT_NE(editor, nullptr);
    while (!editor->ValueShown())
        pump_.RunOne();
    ++ProjectSession; // as closing the project does, before it ends the commands
    TypeAndOk(*editor, "0x77");
    editor.reset(); // OK closes it
    StopAndJoinCommands();
    EXPECT_FALSE(CommandRunning());
    EXPECT_FALSE(EditsWaitForCommand());
    CpuState.Iram[0x60].Value = 0;
    ApplyPendingEdits();
    EXPECT_EQ(CpuState.Iram[0x60].Value, 0) << "the edit still waited";
    EditCell(CellKind::Ram, 0x61, "0x78");
    EXPECT_EQ(CpuState.Iram[0x61].Value, 0x78);
}

// What starts or moves a unit's next event, edited in its window during a run, takes effect from the
// boundary that writes it, as the same edit made before the run does from the run's start: the units
// work out their next event again after the edits. Each case counts what its unit did in one stretch
// (interrupts served, bytes received, timer counts), from the reset with the edit made before the Run,
// and from the boundary that wrote it with the edit made during the Run.
class RunEditScheduleTest : public RunEditsTest {
  protected:
    struct Case {
        const char *name;
        std::vector<PeripheralIndex> units;
        std::function<void()> setUp; // after the reset, before the Run
        std::vector<uint8_t> main;   // at 0x80; an idle loop when empty
        std::function<void()> edit;  // in the window, or the terminal's keys
        std::function<int()> count;
        int takesEffect = 2; // the boundary after the edit's hand-over: an edit waits for the next one
    };

    // Interrupt routines that count in RAM: INC 30h + the vector's index, RETI. Timer 2 and the serial
    // port clear their requests first.
    void LoadUnits(const Case &c) {
        ApplyBuiltinCore();
        for (PeripheralIndex unit : c.units)
            CpuState.Peripherals[unit].Enabled = 1;
        std::vector<uint8_t> program(0x100, 0);
        const auto put = [&program](uint8_t at, std::vector<uint8_t> bytes) {
            std::copy(bytes.begin(), bytes.end(), program.begin() + at);
        };
        put(0x00, {0x02, 0x00, 0x80});             // LJMP 0080h
        put(0x03, {0x05, 0x33, 0x32});             // external 0: INC 33h, RETI
        put(0x0B, {0x05, 0x30, 0x32});             // timer 0: INC 30h, RETI
        put(0x1B, {0x05, 0x31, 0x32});             // timer 1: INC 31h, RETI
        put(0x23, {0xC2, 0x98, 0x05, 0x34, 0x32}); // serial: CLR RI, INC 34h, RETI
        put(0x2B, {0xC2, 0xCF, 0x05, 0x32, 0x32}); // timer 2: CLR TF2, INC 32h, RETI
        put(0x80, c.main.empty() ? std::vector<uint8_t>{0x80, 0xFE} : c.main); // SJMP $
        Load(program);
        c.setUp();
    }

    // The count of one stretch with the edit made before the Run.
    int EditedBeforeTheRun(const Case &c) {
        LoadUnits(c);
        c.edit();
        const int start = c.count();
        int end = 0;
        StartRun(Stretch, [&](int) { end = c.count(); });
        Finish();
        return end - start;
    }
    // The count of the stretch from the boundary that wrote the edit, made in the hand-over of the first.
    int EditedDuringTheRun(const Case &c) {
        LoadUnits(c);
        std::vector<int> counts(5, 0);
        StartRun(4 * Stretch, [&](int boundary) {
            counts[size_t(boundary)] = c.count();
            if (boundary == 1) c.edit();
        });
        Finish();
        return counts[size_t(c.takesEffect + 1)] - counts[size_t(c.takesEffect)];
    }

    void Click(const RegisterTable &table, const char *box) {
        TableWindow &window = Open<TableWindow>(table);
        window.ClickBox(BoxOf(window, box), true);
    }
    static void TypeBytes(bool (*type)(uint8_t), int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(type(uint8_t('a' + i % 26)));
    }
    static int Ram(uint8_t address) { return CpuState.Iram[address].Value; }
    static uint8_t &Sfr(uint8_t address) { return SfrAt(address).Value; }
};

TEST_F(RunEditScheduleTest, AnEditDuringTheRunCountsAsTheSameEditBeforeIt) {
    constexpr uint8_t kUart1Poll[] = {
        0xE5, 0xC0,       // MOV A,SCON1
        0x30, 0xE0, 0xFB, // JNB ACC.0,0080h
        0x53, 0xC0, 0xFE, // ANL SCON1,#0FEh
        0x05, 0x35,       // INC 35h
        0x80, 0xF4,       // SJMP 0080h
    };
    // Timer 1 in mode 2 overflowing every count: the baud rate of both UARTs.
    const auto baudTimer = [] {
        Sfr(SfrAddrTMOD) = 0x20;
        Sfr(SfrAddrTH1) = Sfr(SfrAddrTL1) = 0xFF;
        Sfr(SfrAddrTCON) = 0x40;
    };
    const std::vector<Case> cases = {
        {"timer 0 started (TR0)",
         {PI_TIMER0},
         [] {
             Sfr(SfrAddrTMOD) = 0x02;
             Sfr(SfrAddrIE) = 0x82;
         },
         {},
         [this] { Click(Timer0Table(), "TR0"); },
         [] { return Ram(0x30); }},
        {"timer 1 started (TR1)",
         {PI_TIMER1},
         [] {
             Sfr(SfrAddrTMOD) = 0x20;
             Sfr(SfrAddrIE) = 0x88;
         },
         {},
         [this] { Click(Timer1Table(), "TR1"); },
         [] { return Ram(0x31); }},
        {"timer 2 started (TR2)",
         {PI_TIMER2},
         [] {
             Sfr(SfrAddrRCAP2H) = Sfr(SfrAddrTH2) = 0xFF;
             Sfr(SfrAddrIE) = 0xA0;
         },
         {},
         [this] { Click(Timer2Table(), "TR2"); },
         [] { return Ram(0x32); }},
        {"compare timer started (T2I0)",
         {PI_TIMER2CC},
         [] {},
         {},
         [this] { Click(Timer2ccTable(), "T2I0"); },
         [] { return Sfr(SfrAddrTH2) << 8 | Sfr(SfrAddrTL2); }},
        {"UART 0 receiving (REN)",
         {PI_TIMER1, PI_UART0},
         [&] {
             baudTimer();
             Sfr(SfrAddrSCON) = 0x40;
             Sfr(SfrAddrIE) = 0x90;
             TypeBytes(Uart0TypeChar, 100);
         },
         {},
         [this] { Click(Uart0Table(), "REN"); },
         [] { return Ram(0x34); }},
        {"UART 0 terminal's bytes",
         {PI_TIMER1, PI_UART0},
         [&] {
             baudTimer();
             Sfr(SfrAddrSCON) = 0x50;
             Sfr(SfrAddrIE) = 0x90;
         },
         {},
         [] { TypeBytes(Uart0TypeChar, 100); },
         [] { return Ram(0x34); },
         1},
        {"UART 1 receiving (REN1)",
         {PI_TIMER1, PI_UART1},
         [&] {
             baudTimer();
             Sfr(SfrAddrSCON1) = 0x40;
             TypeBytes(Uart1TypeChar, 100);
         },
         {std::begin(kUart1Poll), std::end(kUart1Poll)},
         [this] { Click(Uart1Table(), "REN1"); },
         [] { return Ram(0x35); }},
        {"MDU register",
         {PI_MDU},
         [] {},
         {0x85, SfrAddrMD0, 0x36, 0x80, 0xFB}, // MOV 36h,MD0; SJMP 0080h
         [this] { EditValue(Open<MduWindow>(), "MD0_Edit", "0x5A"); },
         [] { return Ram(0x36); }},
        {"timer 0 counting its pin (T0)",
         {PI_TIMER0},
         [] {
             Sfr(SfrAddrTMOD) = 0x06; // a counter in mode 2, one count from its overflow
             Sfr(SfrAddrTH0) = Sfr(SfrAddrTL0) = 0xFF;
             Sfr(SfrAddrTCON) = 0x10;
             Sfr(SfrAddrIE) = 0x82;
             CpuState.PinLevels[PIN_T0] = 1;
         },
         {},
         [this] {
             TableWindow &window = Open<TableWindow>(Timer0Table());
             window.ClickBox(BoxOf(window, "T0_pin"), false);
         },
         [] { return Ram(0x30); }},
        {"interrupts enabled (EA) with timer 0 started",
         {PI_TIMER0},
         [] {
             Sfr(SfrAddrTMOD) = 0x02;
             Sfr(SfrAddrIE) = 0x02;
         },
         {},
         [this] {
             Click(Timer0Table(), "TR0");
             Open<IntWindow>().ClickBox(IntWindow::EaBox, true);
         },
         [] { return Ram(0x30); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = EditedBeforeTheRun(c);
        EXPECT_GT(before, 0);
        windows_.clear();
        ResetGlobalState();
        EXPECT_EQ(EditedDuringTheRun(c), before);
        windows_.clear();
        ResetGlobalState();
    }
}

// An edit made while no command runs, then a step: the Run after it has the timer running from its
// first instruction, as when the edit came just before the Run.
TEST_F(RunEditScheduleTest, AnEditWrittenBeforeAStepCountsInTheRunAfterIt) {
    const Case timer0 = {"timer 0",
                         {PI_TIMER0},
                         [] {
                             Sfr(SfrAddrTMOD) = 0x02;
                             Sfr(SfrAddrIE) = 0x82;
                         },
                         {},
                         [this] { Click(Timer0Table(), "TR0"); },
                         [] { return Ram(0x30); }};
    const int before = EditedBeforeTheRun(timer0);
    windows_.clear();
    ResetGlobalState();
    LoadUnits(timer0);
    timer0.edit();
    ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
    Finish();
    ASSERT_EQ(CpuState.Pc, 0x80u);
    int end = 0;
    StartRun(Stretch, [&](int) { end = Ram(0x30); });
    Finish();
    EXPECT_EQ(end, before);
}

// The external memory window pages, goes to addresses, shows locations and edits cells beside a Run
// whose program writes every page of the 16 MB memory, each past the memory's end when it first comes
// (so the run lengthens the memory as the window works), and the edits lengthen it too. At every
// moment a cell shows either nothing (its page not read yet) or what the memory held: the byte the
// program writes there (the address's bits 15..8 where its bits 7..0 are 0), the value edited, or 0.
// Every edit is in the memory once the run has ended. Under ThreadSanitizer this is the test that the
// window reads the memory only while it holds the model.
class RunXramEditsTest : public RunEditsTest {
  protected:
    // The byte at an address, the program and the edits done: what the window must show then.
    uint8_t Final(uint32_t address) const {
        const auto edit = edits_.find(address);
        if (edit != edits_.end()) return edit->second;
        return (address & 0xFF) == 0 ? uint8_t(address >> 8) : 0;
    }
    // Whether `text` may be shown for `address` at some moment of the run.
    bool MayShow(uint32_t address, const std::string &text) const {
        if (text.empty()) return true; // the page not read yet
        const std::string final = HexText(Final(address), 2);
        return text == final || text == "0x00";
    }
    static std::pair<int, int> CellOf(const XramWindow &window, uint32_t offset) {
        const int n = window.Geometry().DataColumns;
        return {int(offset) / n, int(offset) % n + 1};
    }
    // Cells around every 256-byte boundary of the page shown.
    void CheckShown(const XramWindow &window, bool mayBeOld) const {
        for (uint32_t offset = 0; offset < 0x10000; offset += 0x100) {
            for (uint32_t at : {offset, offset + 1, offset + 0xFF}) {
                const auto [row, col] = CellOf(window, at);
                const CellView cell = window.Cell(row, col);
                const uint32_t address = (uint32_t(XramPage) << 16) | at;
                if (mayBeOld)
                    ASSERT_TRUE(MayShow(address, cell.Text)) << HexText(address, 6) << " " << cell.Text;
                else
                    ASSERT_EQ(cell.Text, HexText(Final(address), 2)) << HexText(address, 6);
            }
        }
    }
    std::map<uint32_t, uint8_t> edits_;
};

TEST_F(RunXramEditsTest, TheWindowPagesAndEditsBesideARunThatLengthensTheMemory) {
    Load({
        0xE5, 0x83, // MOV A,DPH
        0xF0,       // MOVX @DPTR,A
        0x05, 0x83, // INC DPH
        0xE5, 0x83, // MOV A,DPH
        0x70, 0xF7, // JNZ 0000h
        0x05, 0x93, // INC DPX
        0x80, 0xF3, // SJMP 0000h
    });
    XdataMemory.Data.assign(0x800, 0);
    MemoryWindowHooks.ModelInUse = CommandRunning; // as the main window wires it
    XramWinOpen = true;
    XramWindow window;
    int handOvers = 0;
    // Five instructions per 256 bytes and two per page: every page is written in 33 stretches.
    StartRun(36 * Stretch, [&](int boundary) {
        ++handOvers;
        // The auto refresh every other boundary: the hand-over holds the model. At the others the
        // page the window wanted comes from the run's reading.
        if (boundary % 2 == 0) window.RunUpdate();
        CheckShown(window, true);
    });
    for (int round = 0; CommandRunning(); ++round) {
        // Beside the run: what the last boundary read for the window shows, until the page asked for
        // has been read (at one of the next two boundaries, by when the run took the request).
        // An edit of a cell the program never writes, on the page shown once it has been read.
        const uint32_t offset = 0x0101 + uint32_t(round);
        const auto [row, col] = CellOf(window, offset);
        do {
            pump_.RunOne();
            window.TimerTick();
            CheckShown(window, true);
            window.SelectCell(row, col);
        } while (CommandRunning() && !window.EditorAddress());
        if (const std::optional<uint32_t> address = window.OpenEditor()) {
            ASSERT_EQ(*address, (uint32_t(XramPage) << 16) | offset);
            CellEditor editor(CellKind::Xram);
            // The byte as of the run's next hand-over; the program never writes it.
            while (!editor.ValueShown())
                pump_.RunOne();
            EXPECT_EQ(int(editor.Value.Value()), 0);
            const uint8_t value = uint8_t(0x80 | round);
            TypeAndOk(editor, HexText(value, 2).c_str());
            edits_[*address] = value;
        }
        // The next page.
        const uint8_t page = uint8_t(0xFF - 7 * round);
        switch (round % 3) {
        case 0: {
            XramPageForm dialog;
            dialog.PageEditExit(std::to_string(page));
            dialog.OkButtonClick();
            break;
        }
        case 1: {
            XramGotoForm dialog;
            dialog.ViewAddrEditDblClick();
            dialog.ViewAddrEditExit(HexText((uint32_t(page) << 16) | 0x1234, 6));
            dialog.OkButtonClick();
            break;
        }
        default:
            window.ShowLocation((uint32_t(page) << 16) | 0x4000, 4);
        }
        CheckShown(window, true);
    }
    EXPECT_EQ(handOvers, 36);
    // A round waits four boundaries at the most, two for the page and two for the editor's byte: 36
    // boundaries leave room for 9 edits.
    EXPECT_GE(edits_.size(), 9u);
    EXPECT_EQ(XdataMemory.Data.size(), 0x1000000u);
    for (const auto &[address, value] : edits_)
        EXPECT_EQ(XdataMemory.Data[address], value) << HexText(address, 6);
    // With the model back, every page shows what the memory holds.
    for (uint8_t page : {0x00, 0x01, 0x80, 0xFF}) {
        XramPage = page;
        window.ResetUpdate();
        CheckShown(window, false);
    }
    window.FormClose();
    XramWinOpen = false;
}

// A page asked for beside a Run (Go to, the page dialog, a location shown) is never read on the main
// thread while the run lengthens the memory: its cells show nothing and open no editor until the run has
// read the page at its next boundary; then they show what the memory held there.
TEST_F(RunXramEditsTest, APageAskedForBesideARunShowsNothingUntilTheRunHasReadIt) {
    Load({
        0xE5, 0x83, // MOV A,DPH
        0xF0,       // MOVX @DPTR,A
        0x05, 0x83, // INC DPH
        0xE5, 0x83, // MOV A,DPH
        0x70, 0xF7, // JNZ 0000h
        0x05, 0x93, // INC DPX
        0x80, 0xF3, // SJMP 0000h
    });
    XdataMemory.Data.assign(0x800, 0);
    MemoryWindowHooks.ModelInUse = CommandRunning;
    XramWinOpen = true;
    XramWindow window;
    // The byte at 0x1000 of each page, as the memory held it at each boundary (the page's reading then).
    std::vector<std::map<uint8_t, std::string>> atBoundary(1);
    StartRun(12 * Stretch, [&](int) {
        std::map<uint8_t, std::string> bytes;
        for (uint32_t page = 0; page < 0x100; ++page) {
            const uint32_t address = page << 16 | 0x1000;
            bytes[uint8_t(page)] =
                HexText(address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0, 2);
        }
        atBoundary.push_back(std::move(bytes));
    });
    pump_.RunOne(); // the first boundary: the run goes on beside the test from here
    const auto [row, col] = CellOf(window, 0x1000);
    const std::vector<std::function<void(uint8_t)>> askFor = {
        [&](uint8_t page) { window.GoTo(uint32_t(page) << 16 | 0x1000); },
        [&](uint8_t page) {
            XramPageForm dialog;
            dialog.PageEditExit(std::to_string(page));
            dialog.OkButtonClick();
        },
        [&](uint8_t page) { window.ShowLocation(uint32_t(page) << 16 | 0x1000, 2); },
    };
    for (std::size_t k = 0; k < askFor.size(); ++k) {
        const uint8_t page = uint8_t(0x40 + 0x30 * k);
        askFor[k](page);
        ASSERT_EQ(XramPage, page);
        window.SelectCell(row, col);
        EXPECT_EQ(window.Cell(row, col).Text, "") << "read beside the run, page " << int(page);
        EXPECT_FALSE(window.EditorAddress()) << "page " << int(page);
        const std::size_t asked = atBoundary.size();
        while (CommandRunning() && window.Cell(row, col).Text.empty()) {
            pump_.RunOne();
            window.TimerTick();
        }
        ASSERT_TRUE(CommandRunning()) << "the run ended before it read the page";
        // Read at the boundary the request waited for, whose hand-over came just after the reading.
        ASSERT_GT(atBoundary.size(), asked);
        EXPECT_EQ(window.Cell(row, col).Text, atBoundary.back()[page]) << "page " << int(page);
        EXPECT_TRUE(window.EditorAddress());
    }
    Finish();
    window.FormClose();
    XramWinOpen = false;
}

} // namespace
