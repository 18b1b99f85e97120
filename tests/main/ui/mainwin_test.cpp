// The main window under the offscreen platform, driven as a user drives it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/disasm/ui/TraceWin.h"
#include "app/main/RegsPanel.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/MemoryGrid.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;

// The cell that shows `address` in an open memory window.
CellView CellAt(const ByteGrid &grid, uint32_t address) {
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 32; ++col) {
            const CellView cell = grid.Cell(row, col);
            if (cell.HasAddress && cell.Address == address) return cell;
        }
    }
    ADD_FAILURE() << "no cell shows " << address;
    return {false, 0, "", CellColor::Blue, BreakMark::None};
}

CellColor ColorAt(const ByteGrid &grid, uint32_t address) {
    return CellAt(grid, address).Color;
}

class MainWindowTest : public main_test::MainWindowFixture {
  protected:
    // At the size it opens with, active for the keys.
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        form_->activateWindow();
        QApplication::setActiveWindow(form_.get());
    }
    void StepWithF7() {
        QTest::keyClick(form_.get(), Qt::Key_F7);
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // The demo's prime_count in the watch window: internal RAM 0x09 and 0x0A, R1 and R2 of bank 1.
    void WatchPrimeCount() {
        form_->OpenWindow(WK_SYMBOL);
        ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/prime_count"));
        SymbolExplorer->AddSelectedToWatch();
        ASSERT_NE(WatchForm, nullptr);
        ASSERT_EQ(WatchForm->Grid()->item(0, 3)->text(), "0x09");
    }
    static QString WatchedPrimeCount() { return WatchForm->Grid()->item(0, 2)->text(); }
    static QString PrimeCountInMemory() {
        return QString::number(CpuState.Iram[0x09].Value | CpuState.Iram[0x0A].Value << 8);
    }
    // Types `text` into a field as a user does: double-click, the text, Enter.
    void TypeInto(RegField field, const QString &text) {
        QLineEdit *edit = form_->Regs()->Field(field);
        QTest::mouseDClick(edit, Qt::LeftButton);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(MainWindowTest, StartsWithOnlyTheProjectCommands) {
    EXPECT_EQ(form_->windowTitle(), "System on Chip Debugger");
    EXPECT_TRUE(form_->Action(CTL_OPEN_PROJECT)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_NEW_PROJECT)->isEnabled());
    EXPECT_FALSE(form_->Action(CTL_RUN)->isEnabled());
    EXPECT_FALSE(form_->Action(CTL_CLOSE_PROJECT)->isEnabled());
    EXPECT_FALSE(form_->Regs()->Field(RF_PC)->isEnabled());
    EXPECT_EQ(form_->Action(CTL_STEP_INTO)->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(form_->findChild<QAction *>("HardwareBktItem")->text(), "Hadware Breakpoints");
    EXPECT_EQ(form_->Action(CTL_TRACE_ENABLE)->text(), "Enable Software Code Execution Trace");
    EXPECT_EQ(form_->Action(CTL_TRACE_ENABLE)->toolTip(), "Trace Enable");
}

TEST_F(MainWindowTest, OpeningTheDemoEnablesTheDebugCommandsAndRestoresTheTrace) {
    platform::IniFile ini(scratch_.project());
    ini.WriteBool("OpenWindows", "TraceWin", true);
    ASSERT_TRUE(ini.UpdateFile());
    OpenDemo();
    EXPECT_EQ(form_->windowTitle().toStdString(), "System on Chip Debugger   " + scratch_.project());
    EXPECT_TRUE(form_->Action(CTL_RUN)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_STEP_INTO)->isEnabled());
    EXPECT_FALSE(form_->Action(CTL_STOP)->isEnabled());
    EXPECT_TRUE(form_->Regs()->Field(RF_PC)->isEnabled());
    // The project lists the trace window as open.
    EXPECT_TRUE(TraceWinOpen);
    EXPECT_FALSE(form_->Action(CTL_TRACE)->isEnabled());
    // A window not listed opens on demand; one of a peripheral the project leaves out stays disabled.
    EXPECT_TRUE(form_->Action(CTL_PROGRAM)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_RAM)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_SYMBOL)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_WATCH)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_UART0)->isEnabled());
    EXPECT_FALSE(form_->Action(CTL_MDU)->isEnabled());
    EXPECT_EQ(form_->StatusText(0), QString("Instruction cycles: %1").arg(InstructionCycles));
}

// Opened without the run to main, the panel shows the loaded state at once and nothing red.
TEST_F(MainWindowTest, AnOpeningShowsThePanelBlack) {
    platform::IniFile ini(scratch_.project());
    ini.WriteTrueFalse("PROGRAM", "RUNTOMAIN", false);
    ASSERT_TRUE(ini.UpdateFile());
    OpenDemo();
    EXPECT_EQ(form_->Regs()->Field(RF_SP)->text().toStdString(), CurrentFieldText(RF_SP));
    EXPECT_EQ(form_->Regs()->Field(RF_SP)->text(), "0x07");
    for (int f = 0; f < RF_COUNT; ++f)
        EXPECT_FALSE(form_->Regs()->MarkedRed(RegField(f))) << f;
}

// The source files are the drop-down of the Source button, captioned with their paths; the menu bar
// has no menu of them.
TEST_F(MainWindowTest, TheSourceButtonDropsDownTheSourceFiles) {
    OpenDemo();
    for (QAction *menu : form_->menuBar()->actions())
        EXPECT_NE(menu->text(), "&Source");
    auto *button = form_->findChild<QToolButton *>("SourceButton");
    ASSERT_NE(button, nullptr);
    QMenu *files = button->menu();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->objectName(), "SourceMenu");
    ASSERT_EQ(files->actions().size(), 1);
    EXPECT_TRUE(
        main_test::fs::equivalent(files->actions()[0]->text().toStdString(), scratch_.dir() / "demo.c"));
    files->actions()[0]->trigger();
    EXPECT_TRUE(SourceWinOpen);
}

TEST_F(MainWindowTest, F7StepsAndTheStatusBarCounts) {
    OpenDemo();
    const uint64_t cycles = InstructionCycles;
    auto shown = [](uint64_t n) { return QString("Instruction cycles: %1").arg(n); };
    // With the demo's line map F7 steps by source line: into find_primes, one call away, then its
    // next line.
    StepWithF7();
    EXPECT_EQ(InstructionCycles, cycles + 1);
    EXPECT_EQ(form_->StatusText(0), shown(cycles + 1));
    StepWithF7();
    EXPECT_GT(InstructionCycles, cycles + 1);
    EXPECT_EQ(form_->StatusText(0), shown(InstructionCycles));
    // The PC field shows the new PC, marked as changed.
    EXPECT_EQ(form_->Regs()->Field(RF_PC)->text().toStdString(), CurrentFieldText(RF_PC));
    EXPECT_EQ(form_->Regs()->Field(RF_PC)->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(form_->Action(CTL_STEP_INTO)->isEnabled());
}

// A HEX program has no line information: with the program window closed and a memory window the
// current one, F7 executes one instruction and F4 skips one.
TEST_F(MainWindowTest, AHexProgramStepsAndSkipsOneInstructionWithAMemoryWindowOpen) {
    std::string project = main_test::ReadText(scratch_.project());
    project.replace(project.find("FILE_TYPE=CDB"), 13, "FILE_TYPE=HEX");
    project.replace(project.find("FILE_PATH=./demo.cdb"), 20, "FILE_PATH=./demo.ihx");
    main_test::WriteText(scratch_.dir() / "hex.vexo", project);
    Open((scratch_.dir() / "hex.vexo").string());
    // A step that runs on (by source line, where no line starts) is stopped as a user stops it.
    auto press = [this](Qt::Key key) {
        const uint64_t start = InstructionCycles;
        QTest::keyClick(form_.get(), key);
        ASSERT_TRUE(WaitFor([&] {
            if (CommandRunning() && InstructionCycles - start > 100000)
                QTest::keyClick(form_.get(), Qt::Key_F9);
            return !CommandRunning();
        }));
    };
    form_->OpenWindow(WK_RAM);
    ASSERT_TRUE(RamWinOpen);
    ASSERT_FALSE(PrgWinOpen);
    // From reset: the LJMP to the start-up code.
    ASSERT_EQ(CpuState.Pc, 0u);
    ASSERT_EQ(CodeMemory[0], 0x02);
    const uint64_t cycles = InstructionCycles;
    press(Qt::Key_F7);
    EXPECT_EQ(CpuState.Pc, uint32_t(CodeMemory[1] << 8 | CodeMemory[2]));
    EXPECT_EQ(InstructionCycles, cycles + 1);
    EXPECT_EQ(form_->StatusText(0), QString("Instruction cycles: %1").arg(cycles + 1));
    const uint32_t pc = CpuState.Pc;
    press(Qt::Key_F4);
    EXPECT_EQ(CpuState.Pc, pc + InstrLength16[CodeMemory[pc]]);
    EXPECT_EQ(InstructionCycles, cycles + 1);
}

TEST_F(MainWindowTest, RunThenStopReturnsToTheStoppedState) {
    OpenDemo();
    form_->Action(CTL_RUN)->trigger();
    EXPECT_TRUE(CommandRunning());
    EXPECT_FALSE(form_->Action(CTL_RUN)->isEnabled());
    EXPECT_TRUE(form_->Action(CTL_STOP)->isEnabled());
    form_->Action(CTL_STOP)->trigger();
    form_->Action(CTL_STOP)->trigger(); // pressed twice
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_TRUE(form_->Action(CTL_RUN)->isEnabled());
    EXPECT_FALSE(form_->Action(CTL_STOP)->isEnabled());
}

TEST_F(MainWindowTest, FieldsTheRunChangedStayRedThroughTheStopsRefresh) {
    OpenDemo();
    const uint32_t before = CpuState.Pc;
    const uint64_t cycles = InstructionCycles;
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([cycles] { return InstructionCycles != cycles; })); // the run has run
    form_->Action(CTL_STOP)->trigger();
    // The run and the stop each end with a refresh.
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    ASSERT_NE(CpuState.Pc, before);
    QLineEdit *pc = form_->Regs()->Field(RF_PC);
    EXPECT_TRUE(form_->Regs()->MarkedRed(RF_PC));
    EXPECT_EQ(pc->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    // Nothing ran since: another refresh finds no change and paints black.
    form_->RefreshAllWindows();
    EXPECT_FALSE(form_->Regs()->MarkedRed(RF_PC));
    EXPECT_EQ(pc->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    // The next command starts a new comparison: red is exactly what the step changed.
    uint32_t shown[RF_COUNT];
    for (int f = 0; f < RF_COUNT; ++f)
        shown[f] = FieldValue(RegField(f));
    StepWithF7();
    for (int f = 0; f < RF_COUNT; ++f) {
        if ((f == RF_DPX1 || f == RF_DPTR1) && CpuState.Features[FI_DPTR1].Enabled != 1)
            continue; // not shown
        EXPECT_EQ(form_->Regs()->MarkedRed(RegField(f)), FieldValue(RegField(f)) != shown[f]) << f;
    }
}

TEST_F(MainWindowTest, DisabledFieldsNeverEnterTheEditLookAndStayGrey) {
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // No project: every field is disabled, and a double-click on any of them changes nothing.
    for (int f = 0; f < RF_COUNT; ++f) {
        QLineEdit *field = form_->Regs()->Field(RegField(f));
        ASSERT_FALSE(field->isEnabled()) << f;
        QTest::mouseDClick(field, Qt::LeftButton);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &click); // even an event that reaches it
        EXPECT_FALSE(form_->Regs()->Editing(RegField(f))) << f;
        EXPECT_FALSE(field->font().bold()) << f;
        EXPECT_TRUE(field->isReadOnly()) << f;
    }
    QLineEdit *acc = form_->Regs()->Field(RF_ACC);

    // An edit under way when the project closes: the field ends disabled and grey.
    OpenDemo();
    QTest::mouseDClick(acc, Qt::LeftButton);
    ASSERT_TRUE(form_->Regs()->Editing(RF_ACC));
    form_->Action(CTL_CLOSE_PROJECT)->trigger();
    EXPECT_FALSE(acc->isEnabled());
    EXPECT_FALSE(form_->Regs()->Editing(RF_ACC));
    EXPECT_FALSE(acc->font().bold());
    EXPECT_EQ(acc->palette().color(QPalette::Disabled, QPalette::Text), grey);
}

TEST_F(MainWindowTest, RegistersPanelScrollsOnALowScreen) {
    form_->showNormal();
    form_->resize(1024, 600);
    QTest::qWait(10);
    QScrollArea *scroll = form_->RegsScrollArea();
    ASSERT_EQ(scroll->widget(), form_->Regs());
    EXPECT_LT(scroll->viewport()->height(), form_->Regs()->height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The whole panel width stays visible beside the scroll bar.
    EXPECT_GE(scroll->width(), form_->Regs()->width() + scroll->verticalScrollBar()->width());
}

TEST_F(MainWindowTest, TraceWindowOpensAtItsSizeAndShowsItsOperands) {
    OpenDemo();
    form_->Action(CTL_TRACE_ENABLE)->trigger();
    EXPECT_EQ(form_->Action(CTL_TRACE_ENABLE)->text(), "Disable Software Code Execution Trace");
    EXPECT_EQ(form_->Action(CTL_TRACE_ENABLE)->toolTip(), "Disable Software Code Execution Trace");
    StepWithF7();
    StepWithF7();
    form_->Action(CTL_TRACE)->trigger();
    ASSERT_EQ(form_->Mdi()->subWindowList().size(), 1);
    QMdiSubWindow *window = form_->Mdi()->subWindowList()[0];
    // Its given size, grown as wide as its columns need.
    EXPECT_GE(window->width(), 280);
    EXPECT_EQ(window->height(), 500);
    QTableWidget *grid = TraceForm->Grid();
    ASSERT_GE(grid->rowCount(), 3);
    QTest::qWait(10);
    // Every instruction text fits its column...
    for (int row = 0; row + 1 < grid->rowCount(); ++row) {
        const QString text = grid->item(row, 2)->text().trimmed();
        EXPECT_GE(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
    // ... and the window shows the columns whole, operands included: nothing to scroll sideways to.
    const int columns = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    EXPECT_LE(columns, grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, RegisterEditByDoubleClickAndEnter) {
    OpenDemo();
    QLineEdit *acc = form_->Regs()->Field(RF_ACC);
    QTest::mouseDClick(acc, Qt::LeftButton);
    ASSERT_TRUE(form_->Regs()->Editing(RF_ACC));
    EXPECT_FALSE(acc->isReadOnly());
    acc->setText("$A5");
    QTest::keyClick(acc, Qt::Key_Return);
    EXPECT_FALSE(form_->Regs()->Editing(RF_ACC));
    EXPECT_EQ(SfrAt(SfrAddrACC).Value, 0xA5);
    EXPECT_EQ(acc->text(), "0xA5");
    EXPECT_TRUE(acc->isReadOnly());

    // A refused entry brings back what was shown when the edit began.
    QLineEdit *r3 = form_->Regs()->Field(RegField(8 * 2 + 3));
    const QString shown = r3->text();
    const uint8_t cell = CpuState.Iram[0x13].Value;
    QTest::mouseDClick(r3, Qt::LeftButton);
    r3->setText("256");
    QTest::keyClick(r3, Qt::Key_Return);
    EXPECT_EQ(r3->text(), shown);
    EXPECT_EQ(CpuState.Iram[0x13].Value, cell);

    // Setting RS0 by its box makes bank 1 the bold one.
    SfrAt(SfrAddrPSW).Value = 0;
    form_->Regs()->ResetUpdate();
    form_->Regs()->FlagBox(3)->click();
    EXPECT_TRUE(form_->Regs()->BankLabel(1)->font().bold());
    EXPECT_FALSE(form_->Regs()->BankLabel(0)->font().bold());
}

// An edit in the registers panel refreshes the windows that show the same value: an R field the
// internal RAM and watch windows, a flag box the SFR and watch windows, the PC the program and
// source windows.
TEST_F(MainWindowTest, PanelEditsRefreshTheWindowsThatShowTheValue) {
    OpenDemo();
    form_->OpenWindow(WK_RAM);
    form_->OpenWindow(WK_SFR);
    ASSERT_NO_FATAL_FAILURE(WatchPrimeCount());
    ASSERT_NE(RamWindow::Open(), nullptr);
    ASSERT_NE(SfrWindow::Open(), nullptr);
    EXPECT_EQ(ColorAt(*RamWindow::Open(), 0x09), CellColor::Black);
    const uint8_t value = uint8_t(CpuState.Iram[0x09].Value ^ 0x55);
    TypeInto(RegField(8 * 1 + 1), QString::number(value));
    EXPECT_EQ(CpuState.Iram[0x09].Value, value);
    EXPECT_EQ(ColorAt(*RamWindow::Open(), 0x09), CellColor::Red);
    EXPECT_EQ(WatchedPrimeCount(), PrimeCountInMemory());

    // The watched memory changes without a refresh; the flag box's refresh shows it.
    CpuState.Iram[0x0A].Value ^= 0x01;
    ASSERT_NE(WatchedPrimeCount(), PrimeCountInMemory());
    EXPECT_EQ(ColorAt(*SfrWindow::Open(), SfrAddrPSW), CellColor::Black);
    form_->Regs()->FlagBox(7)->click();
    EXPECT_EQ(ColorAt(*SfrWindow::Open(), SfrAddrPSW), CellColor::Red);
    EXPECT_EQ(WatchedPrimeCount(), PrimeCountInMemory());

    // A PC on another source line: the program window marks its instruction, the source window
    // moves its arrow and grey line there.
    form_->OpenWindow(WK_PROGRAM);
    form_->OpenWindow(WK_SOURCE);
    ASSERT_NE(PrgWindow, nullptr);
    ASSERT_NE(SourceForm, nullptr);
    ASSERT_NE(ActiveLine, 0u);
    SourceLocation other;
    uint32_t target = 0;
    for (uint32_t a = 0; a < CodeMemory.size() && !other.Valid(); ++a) {
        const SourceLocation at = LineOfLineStart(a);
        if (at.Valid() && at.Module == ShownModule && at.Line != ActiveLine) other = at, target = a;
    }
    ASSERT_TRUE(other.Valid());
    TypeInto(RF_PC, QString::number(target));
    ASSERT_EQ(CpuState.Pc, target);
    EXPECT_EQ(PrgWindow->Listing().LineAddress(PrgPcLine), target);
    EXPECT_EQ(ActiveLine, other.Line);
    const std::vector<LineBack> lines = SourceForm->Backgrounds();
    ASSERT_GT(lines.size(), other.Line);
    EXPECT_EQ(lines[other.Line], LineBack::Active);
}

// While a run goes on, a flag box click is taken and the run writes it; a double-click begins an edit,
// except on the PC, which is refused with a message. After the Stop the panel and the open windows show
// where the run ended.
TEST_F(MainWindowTest, PanelEditsDuringARunAreTakenAndTheStopShowsTheRunsEnd) {
    OpenDemo();
    form_->OpenWindow(WK_RAM);
    form_->OpenWindow(WK_SFR);
    ASSERT_NO_FATAL_FAILURE(WatchPrimeCount());
    // F1, a flag the demo never touches.
    ASSERT_EQ(SfrAt(SfrAddrPSW).Value & 0x02, 0);
    QCheckBox *f1 = form_->Regs()->FlagBox(1);
    ASSERT_FALSE(f1->isChecked());
    const uint64_t cycles = InstructionCycles;
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([cycles] { return InstructionCycles != cycles; })); // the run has run
    ASSERT_TRUE(CommandRunning());
    f1->click();
    EXPECT_TRUE(f1->isChecked());
    for (const RegField field : {RegField(0), RF_ACC}) {
        QTest::mouseDClick(form_->Regs()->Field(field), Qt::LeftButton);
        EXPECT_TRUE(form_->Regs()->Editing(field)) << field;
    }
    QTest::mouseDClick(form_->Regs()->Field(RF_PC), Qt::LeftButton);
    EXPECT_FALSE(form_->Regs()->Editing(RF_PC));
    EXPECT_TRUE(form_->Regs()->Field(RF_PC)->isReadOnly());
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{PcBusyText});
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_EQ(SfrAt(SfrAddrPSW).Value & 0x02, 0x02);

    for (int f = 0; f < RF_COUNT; ++f) {
        if ((f == RF_DPX1 || f == RF_DPTR1) && CpuState.Features[FI_DPTR1].Enabled != 1) continue;
        EXPECT_EQ(form_->Regs()->Field(RegField(f))->text().toStdString(), CurrentFieldText(RegField(f)))
            << f;
    }
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(form_->Regs()->FlagBox(bit)->isChecked(), (SfrAt(SfrAddrPSW).Value >> bit & 1) != 0) << bit;
    for (uint32_t a = 0; a < 256; ++a)
        EXPECT_EQ(CellAt(*RamWindow::Open(), a).Text, FormatCellValue(CpuState.Iram[a].Value, DF_HEX, false))
            << a;
    for (const uint8_t sfr : {SfrAddrPSW, SfrAddrSP, SfrAddrACC, SfrAddrDPL, SfrAddrDPH})
        EXPECT_EQ(CellAt(*SfrWindow::Open(), sfr).Text, FormatCellValue(SfrAt(sfr).Value, DF_HEX, false))
            << sfr;
    EXPECT_EQ(WatchedPrimeCount(), PrimeCountInMemory());
}

TEST_F(MainWindowTest, ClosingTheWindowDuringARunEndsTheRunAndTheProject) {
    OpenDemo();
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    form_->close();
    EXPECT_FALSE(CommandRunning());
    EXPECT_FALSE(ProjectReady());
    EXPECT_EQ(form_->windowTitle(), "System on Chip Debugger");
    // Nothing of the ended run arrives later: its thread was joined at the close, so whatever it handed
    // over is queued now.
    QApplication::processEvents();
    EXPECT_FALSE(form_->Action(CTL_RUN)->isEnabled());
}

} // namespace

// The application lives on main's stack, so that it ends before the test device of QTest.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
