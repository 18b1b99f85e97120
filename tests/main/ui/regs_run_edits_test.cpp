// The registers panel of the main window while a Run goes on: entries and flag clicks are taken and the
// run writes them at its next boundary (every 10,000 instructions) or at its end, once each; the PC is
// refused with a message. The simulator runs a loop that reads every register edited here, so that a
// write beside the run is a data race ThreadSanitizer sees. The run's boundaries are handed to the test
// on the main thread (bank 3's refresh), where it may read the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/MainHooks.h"
#include "app/main/RegsPanel.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/refresh_clock.h"

namespace {

using main_test::SourceDir;
using main_test::WaitFor;
using testing_support::SecondPerReading;
namespace fs = std::filesystem;

// Eight instructions, so every boundary of a run started at 0 falls at its start (SP as before PUSH).
const std::vector<uint8_t> ReadingLoop = {
    0xE8,       // MOV A,R0     R0 of the selected bank (PSW's RS bits)
    0xE5, 0x0B, // MOV A,0Bh    R3 of bank 1
    0xE5, 0xF0, // MOV A,B
    0xE5, 0x82, // MOV A,DPL
    0xE5, 0x83, // MOV A,DPH
    0xC0, 0xE0, // PUSH ACC     SP
    0xD0, 0xE0, // POP ACC
    0x80, 0xF1, // SJMP 0000h
};
constexpr uint32_t LoopEnd = 0x0F;

const RegField R0Bank0 = RegField(0);
const RegField R3Bank1 = RegField(8 * 1 + 3);

// What the model holds for a field; PSW without its parity bit, which follows A.
int ModelValue(RegField field) {
    const uint32_t value = FieldValue(field);
    return int(field == RF_PSW ? value & 0xFE : value);
}

void SetModelValue(RegField field, int value) {
    switch (field) {
    case RF_SP:
        SfrAt(SfrAddrSP).Value = uint8_t(value);
        break;
    case RF_B:
        SfrAt(SfrAddrB).Value = uint8_t(value);
        break;
    case RF_PSW:
        SfrAt(SfrAddrPSW).Value = uint8_t(value);
        break;
    case RF_DPTR0:
        SfrAt(SfrAddrDPH).Value = uint8_t(value >> 8);
        SfrAt(SfrAddrDPL).Value = uint8_t(value);
        break;
    default:
        CpuState.Iram[field].Value = uint8_t(value);
    }
}

class RegsRunEditsTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
        // Bank 3's refresh is the test's: the panel's own would cancel an edit under way.
        SetRefreshClock(SecondPerReading);
        AutoRefreshBank3 = {true, 0.0};
        MainHooks.AutoRefreshViews[AR_BANK3] = [this] {
            ++boundary_;
            if (atBoundary_) atBoundary_(boundary_);
        };
    }

    // The reading loop at 0 of a reset core, shown in the panel. The model is the main thread's here.
    void LoadLoop() {
        ASSERT_FALSE(CommandRunning());
        SimReset();
        std::copy(ReadingLoop.begin(), ReadingLoop.end(), CodeMemory.data());
        CpuState.Pc = 0;
        form_->RefreshAllWindows();
    }
    // Starts the Run; `atBoundary(n)` runs in the hand-over of its n-th boundary.
    void StartRun(std::function<void(int)> atBoundary = {}) {
        atBoundary_ = std::move(atBoundary);
        boundary_ = 0;
        form_->Action(CTL_RUN)->trigger();
        ASSERT_TRUE(CommandRunning());
    }
    void StartRunUnderWay() {
        ASSERT_NO_FATAL_FAILURE(StartRun());
        ASSERT_TRUE(WaitFor([this] { return boundary_ >= 1; }));
    }
    void StopAndWait() {
        form_->Action(CTL_STOP)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }

    QLineEdit *Field(RegField field) const { return form_->Regs()->Field(field); }
    // A user's double-click and Enter, delivered at once: no event of the run is served in between.
    void DoubleClick(RegField field) {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5),
                          Field(field)->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Field(field), &click);
    }
    void PressEnter(RegField field) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Field(field), &enter);
    }
    // Double-click, the text, Enter; the field must take the edit.
    void TypeInto(RegField field, const std::string &text) {
        DoubleClick(field);
        ASSERT_TRUE(form_->Regs()->Editing(field)) << FieldName(field);
        Field(field)->setText(QString::fromStdString(text));
        PressEnter(field);
        EXPECT_FALSE(form_->Regs()->Editing(field)) << FieldName(field);
    }
    // The panel shows the model, every field and flag box.
    void ExpectPanelShowsTheModel() {
        for (int f = 0; f < RF_COUNT; ++f) {
            if ((f == RF_DPX1 || f == RF_DPTR1) && CpuState.Features[FI_DPTR1].Enabled != 1) continue;
            EXPECT_EQ(Field(RegField(f))->text().toStdString(), CurrentFieldText(RegField(f))) << f;
        }
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(form_->Regs()->FlagBox(bit)->isChecked(), (SfrAt(SfrAddrPSW).Value >> bit & 1) != 0)
                << bit;
    }

    std::function<void(int)> atBoundary_;
    int boundary_ = 0;
};

struct FieldCase {
    RegField Field;
    const char *Typed;
    int Value; // what the entry stores
    int Other; // what the test then puts into the model
};
const FieldCase FieldCases[] = {
    {R0Bank0, "0x5A", 0x5A, 0x11}, {R3Bank1, "$33", 0x33, 0x44},         {RF_SP, "0x40", 0x40, 0x50},
    {RF_B, "200", 200, 0x22},      {RF_DPTR0, "0x1234", 0x1234, 0x4321}, {RF_PSW, "0x22", 0x22, 0x02},
};

// An edit begun before the Run and ended with Enter in the hand-over of its first boundary: the model
// holds the old value until the run writes the entry at the second boundary, and the run writes it once
// (the value the test puts in at the second boundary stays through the third and the Stop).
TEST_F(RegsRunEditsTest, AnEditBegunBeforeTheRunIsWrittenByTheRunAtItsNextBoundaryOnce) {
    for (const FieldCase &c : FieldCases) {
        SCOPED_TRACE(FieldName(c.Field));
        ASSERT_NO_FATAL_FAILURE(LoadLoop());
        const int before = ModelValue(c.Field);
        ASSERT_NE(before, c.Value);
        DoubleClick(c.Field);
        ASSERT_TRUE(form_->Regs()->Editing(c.Field));
        Field(c.Field)->setText(c.Typed);
        ASSERT_NO_FATAL_FAILURE(StartRun([&](int boundary) {
            if (boundary == 1) {
                PressEnter(c.Field);
                EXPECT_FALSE(form_->Regs()->Editing(c.Field));
                EXPECT_EQ(Field(c.Field)->text().toStdString(), FormatField(c.Field, uint32_t(c.Value)));
                EXPECT_EQ(ModelValue(c.Field), before) << "written beside the run";
            } else if (boundary == 2) {
                EXPECT_EQ(ModelValue(c.Field), c.Value);
                SetModelValue(c.Field, c.Other);
            } else if (boundary == 3) {
                EXPECT_EQ(ModelValue(c.Field), c.Other);
            }
        }));
        ASSERT_TRUE(WaitFor([this] { return boundary_ >= 3; }));
        ASSERT_NO_FATAL_FAILURE(StopAndWait());
        // A Stop after PUSH leaves SP one above.
        const int after =
            ModelValue(c.Field) - (c.Field == RF_SP && ModelValue(c.Field) == c.Other + 1 ? 1 : 0);
        EXPECT_EQ(after, c.Other) << "written again";
        EXPECT_FALSE(EditsWaitForCommand());
        ExpectPanelShowsTheModel();
    }
}

// Fields typed into and flag boxes clicked while the run goes on, with the Stop before, between or after
// them, or the run's end awaited before the last ones: every value is in the model when the run has
// ended, and the panel shows it.
TEST_F(RegsRunEditsTest, EditsAndFlagClicksDuringARunAreInTheModelWhenItStops) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(LoadLoop());
        ASSERT_NO_FATAL_FAILURE(StartRunUnderWay());
        const int stopAt = round % 4;
        const auto stop = [&](int at) {
            if (at != stopAt) return;
            form_->Action(CTL_STOP)->trigger();
            if (round >= 4) {
                ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
            }
        };
        QCheckBox *f0 = form_->Regs()->FlagBox(5);
        QCheckBox *f1 = form_->Regs()->FlagBox(1);
        stop(0);
        ASSERT_NO_FATAL_FAILURE(TypeInto(R0Bank0, std::to_string(0x40 + round)));
        ASSERT_NO_FATAL_FAILURE(TypeInto(R3Bank1, std::to_string(0x50 + round)));
        stop(1);
        f0->click();
        ASSERT_NO_FATAL_FAILURE(TypeInto(RF_B, std::to_string(0x60 + round)));
        ASSERT_NO_FATAL_FAILURE(TypeInto(RF_DPTR0, std::to_string(0x1200 + round)));
        f1->click();
        stop(2);
        ASSERT_NO_FATAL_FAILURE(TypeInto(RF_SP, std::to_string(0x30 + round)));
        stop(3);
        EXPECT_TRUE(f0->isChecked());
        EXPECT_TRUE(f1->isChecked());
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        EXPECT_FALSE(EditsWaitForCommand());
        EXPECT_EQ(CpuState.Iram[0x00].Value, 0x40 + round);
        EXPECT_EQ(CpuState.Iram[0x0B].Value, 0x50 + round);
        EXPECT_EQ(SfrAt(SfrAddrB).Value, 0x60 + round);
        EXPECT_EQ(FieldValue(RF_DPTR0), uint32_t(0x1200 + round));
        EXPECT_EQ(SfrAt(SfrAddrPSW).Value & 0xFE, 0x22);
        // A Stop after PUSH leaves SP one above what the boundary wrote, when the run wrote it.
        EXPECT_GE(SfrAt(SfrAddrSP).Value, 0x30 + round);
        EXPECT_LE(SfrAt(SfrAddrSP).Value, 0x31 + round);
        ExpectPanelShowsTheModel();
    }
}

// The PC is refused while the run goes on, with a message: a double-click begins no edit, and an edit
// begun before the run shows the value it began with again at Enter. The PC stays the run's.
TEST_F(RegsRunEditsTest, ThePcIsRefusedDuringARunWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(LoadLoop());
    ASSERT_NO_FATAL_FAILURE(StartRunUnderWay());
    DoubleClick(RF_PC);
    EXPECT_FALSE(form_->Regs()->Editing(RF_PC));
    EXPECT_TRUE(Field(RF_PC)->isReadOnly());
    ASSERT_EQ(messages_.Texts(), std::vector<std::string>{PcBusyText});
    EXPECT_EQ(messages_.Messages()[0].caption, PcBusyCaption);
    ASSERT_NO_FATAL_FAILURE(StopAndWait());

    ASSERT_NO_FATAL_FAILURE(LoadLoop());
    const QString shown = Field(RF_PC)->text();
    DoubleClick(RF_PC);
    ASSERT_TRUE(form_->Regs()->Editing(RF_PC));
    Field(RF_PC)->setText("0x100");
    ASSERT_NO_FATAL_FAILURE(StartRunUnderWay());
    PressEnter(RF_PC);
    EXPECT_FALSE(form_->Regs()->Editing(RF_PC));
    EXPECT_TRUE(Field(RF_PC)->isReadOnly());
    EXPECT_EQ(Field(RF_PC)->text(), shown);
    EXPECT_EQ(messages_.Texts().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(StopAndWait());
    EXPECT_LT(CpuState.Pc, LoopEnd);
    EXPECT_FALSE(EditsWaitForCommand());

    // Stopped, the PC is taken at once.
    ASSERT_NO_FATAL_FAILURE(TypeInto(RF_PC, "0x100"));
    EXPECT_EQ(CpuState.Pc, 0x100u);
    EXPECT_EQ(messages_.Texts().size(), 2u);
}

// The project closes while an entry waits for the run: the entry goes with the project, and the project
// opened next holds none of it.
TEST_F(RegsRunEditsTest, AnEntryWaitingWhenTheProjectClosesIsNotWritten) {
    const uint8_t loaded = SfrAt(SfrAddrB).Value;
    ASSERT_NO_FATAL_FAILURE(LoadLoop());
    ASSERT_NO_FATAL_FAILURE(StartRunUnderWay());
    ASSERT_NO_FATAL_FAILURE(TypeInto(RF_B, std::to_string(loaded ^ 0xFF)));
    CloseProject(); // as a lost link closes it; the menu's Close waits for the Stop
    EXPECT_FALSE(CommandRunning());
    EXPECT_FALSE(EditsWaitForCommand());
    EXPECT_FALSE(Field(RF_B)->isEnabled());
    ASSERT_NO_FATAL_FAILURE(OpenDemo());
    EXPECT_EQ(SfrAt(SfrAddrB).Value, loaded);
}

// One Intel HEX line: the bytes at `address`, or the end record.
std::string HexRecord(uint16_t address, const std::vector<uint8_t> &data, uint8_t type = 0) {
    std::vector<uint8_t> bytes = {uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    std::string line = ":";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum = uint8_t(sum + b);
    }
    std::snprintf(hex, sizeof hex, "%02X", uint8_t(-sum));
    return line + hex + "\n";
}

// A board project (qlbsim over USB) whose program sets F1 once and then loops reading B.
class BoardRegsRunEditsTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        const fs::path dir = scratch_.dir();
        std::ofstream(dir / "flag.ihx") << HexRecord(0, {0xD2, 0xD1, 0xE5, 0xF0, 0x80, 0xFC}) // SETB F1; loop
                                        << HexRecord(0, {}, 1);
        std::string project = main_test::ReadText(SourceDir() / "data/demo/demo-board.vexo");
        const auto replace = [&project](const std::string &from, const std::string &to) {
            const size_t at = project.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            project.replace(at, from.size(), to);
        };
        replace("FILE_TYPE=CDB", "FILE_TYPE=HEX");
        replace("FILE_PATH=./demo.cdb", "FILE_PATH=./flag.ihx");
        replace("RUNTOMAIN=TRUE", "RUNTOMAIN=FALSE");
        project_ = (dir / "flag-board.vexo").string();
        main_test::WriteText(project_, project);
        board_ = std::make_unique<qlbsim::QlbsimProcess>(std::vector<std::string>{
            "--project", project_, "--core-dir", (SourceDir() / "data/INI").string()});
        ASSERT_TRUE(board_->started());
        setenv("VEXO_QLB_SOCKET", board_->socketPath().c_str(), 1);
        InstallTargetLink();
    }
    void TearDown() override {
        CloseProject();
        MainWindowFixture::TearDown();
        board_.reset();
        unsetenv("VEXO_QLB_SOCKET");
    }

    std::string project_;
    std::unique_ptr<qlbsim::QlbsimProcess> board_;
};

// A flag click and an entry during a run on the board reach the board when the run writes them; the
// click keeps the flag the program set during the run, which the panel's copy from before lacks.
TEST_F(BoardRegsRunEditsTest, AFlagClickAndAnEntryDuringARunReachTheBoardAndKeepTheProgramsFlags) {
    ASSERT_NO_FATAL_FAILURE(Open(project_));
    ASSERT_EQ(ProjectSettings.TargetType, 1);
    ASSERT_EQ(CpuState.Pc, 0u);
    ASSERT_EQ(SfrAt(SfrAddrPSW).Value & 0x22, 0);
    TRegsFrame *regs = form_->Regs();
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    regs->FlagBox(5)->click(); // F0
    EXPECT_TRUE(regs->FlagBox(5)->isChecked());
    QLineEdit *b = regs->Field(RF_B);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &click);
    ASSERT_TRUE(regs->Editing(RF_B));
    b->setText("0x5A");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b, &enter);
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    // The end of the command has read the board back.
    EXPECT_EQ(SfrAt(SfrAddrPSW).Value & 0x22, 0x22);
    EXPECT_EQ(SfrAt(SfrAddrB).Value, 0x5A);
    EXPECT_TRUE(regs->FlagBox(5)->isChecked());
    EXPECT_TRUE(regs->FlagBox(1)->isChecked());
}

} // namespace
