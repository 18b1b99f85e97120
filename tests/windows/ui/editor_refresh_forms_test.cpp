// What the user sees right after OK in a cell editor or the hardware breakpoint dialog, with the real
// memory and watch windows open (no recorders): the new value and its corner in the window at once,
// the SFR cell black, the watch window's value, and the corners the dialog changed. Also the bad
// cases: an edit while a run refreshes the windows, and the watch window closed under an open editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/main/AutoRefresh.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectSession.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/ui/BreakForm.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "app/windows/ui/XramForm.h"
#include "tests/support/qt_wait_for.h"
#include "tests/support/refresh_clock.h"
#include "tests/windows/ui/form_helpers.h"
#include "tests/windows/ui/grid_cells.h"

namespace {

using testing_support::SecondPerReading;

using form_test::CellOf;
using form_test::Child;
using form_test::Flush;
using form_test::Shown;
using form_test::Type;

using testing_support::WaitFor;

class EditorRefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        XdataMemory.Data.assign(0x10000, 0);
        area_ = std::make_unique<QMdiArea>();
        area_->resize(1200, 900);
        area_->show();
    }
    void TearDown() override {
        area_->closeAllSubWindows();
        area_.reset();
        Flush();
        ResetGlobalState();
    }
    template <class Form> Form *Show(Form *form) {
        area_->addSubWindow(form)->show();
        QApplication::processEvents();
        return form;
    }
    // The default watch window with one unsigned char of internal RAM at `address`.
    TWatchDebugForm *WatchOfRam(uint8_t address) {
        DebugModules = {{"MAIN", {}}};
        auto *watch = Show(new TWatchDebugForm(""));
        AddWatchDebugSymbol(DebugSymbolType{"v", address, T_UCHAR, 0, MS_DATA, 0, 0, 0}, false);
        watch->WatchDisplay();
        return watch;
    }
    // Types `value` into the editor, ticks its software Write box and presses OK.
    void EditAndOk(CellKind kind, uint32_t address, const char *value, bool softWrite) {
        TCellEditForm *editor = OpenCellEditor(kind, address, area_.get());
        ASSERT_NE(editor, nullptr);
        Type(Child<ValueEditWidget>(editor, "ValueEdit"), value);
        if (softWrite) Child<QCheckBox>(editor, "SoftWrite")->click();
        Child<QPushButton>(editor, "OkButton")->click();
        Flush();
    }
    std::unique_ptr<QMdiArea> area_;
};

TEST_F(EditorRefreshTest, RamEditShowsTheValueTheCornerAndTheWatchAtOnce) {
    auto *ram = Show(new TRamForm);
    TWatchDebugForm *watch = WatchOfRam(0x24);
    ASSERT_EQ(CellOf(ram, 0x24)->Text, "0x00");
    EditAndOk(CellKind::Ram, 0x24, "0x55", true);
    const Shown cell = *CellOf(ram, 0x24);
    EXPECT_EQ(cell.Text, "0x55");
    EXPECT_EQ(cell.Mark, int(BreakMark::Soft));
    EXPECT_EQ(watch->Grid()->item(0, 2)->text(), "85 'U'");
    EXPECT_EQ(watch->Grid()->item(0, 2)->foreground().color(), QColor(Qt::red));
}

TEST_F(EditorRefreshTest, XramEditShowsTheValueAndTheCornerAtOnce) {
    auto *xram = Show(new TXramForm);
    EditAndOk(CellKind::Xram, 0x10, "0x5A", true);
    const Shown cell = *CellOf(xram, 0x10);
    EXPECT_EQ(cell.Text, "0x5A");
    EXPECT_EQ(cell.Mark, int(BreakMark::Soft));
}

TEST_F(EditorRefreshTest, SfrEditPaintsTheEditedCellBlack) {
    // The register views' own refresh follows the SFR window's repaint, as in the program.
    auto *sfr = Show(new TSfrForm);
    EditorHooks.RefreshRegisterViews = [sfr] { sfr->Presenter().RunUpdate(); };
    EditAndOk(CellKind::Sfr, 0x90, "0x3C", true);
    const Shown cell = *CellOf(sfr, 0x90);
    EXPECT_EQ(cell.Text, "0x3C");
    EXPECT_EQ(cell.Colour, QColor(Qt::black));
    EXPECT_EQ(cell.Mark, int(BreakMark::Soft));
}

TEST_F(EditorRefreshTest, BreakpointDialogOkRedrawsTheCornersOfTheThreeWindows) {
    ProjectSettings.TargetType = 1; // the hardware corners
    auto *ram = Show(new TRamForm);
    auto *xram = Show(new TXramForm);
    auto *sfr = Show(new TSfrForm);
    IdmHardBreakpoint.Address = 0x30;
    SfrHardBreakpoint.Address = 0x90;
    XdmHardBreakpoint.Address = 0x20;
    TBreakForm *dialog = ShowBreakForm(area_.get());
    ASSERT_NE(dialog, nullptr);
    for (const char *box : {"IdmWrite", "SfrWrite", "XdmWrite"})
        Child<QCheckBox>(dialog, box)->click();
    Child<QPushButton>(dialog, "OkButton")->click();
    Flush();
    EXPECT_EQ(CellOf(ram, 0x30)->Mark, int(BreakMark::Hard));
    EXPECT_EQ(CellOf(sfr, 0x90)->Mark, int(BreakMark::Hard));
    EXPECT_EQ(CellOf(xram, 0x20)->Mark, int(BreakMark::Hard));
}

// The watch window closes while the editor is open: OK still stores the value and calls nothing
// of the closed window.
TEST_F(EditorRefreshTest, ClosingTheWatchWindowUnderAnOpenEditor) {
    TWatchDebugForm *watch = WatchOfRam(0x24);
    TCellEditForm *editor = OpenCellEditor(CellKind::Ram, 0x24, area_.get());
    ASSERT_NE(editor, nullptr);
    qobject_cast<QMdiSubWindow *>(watch->parentWidget())->close();
    Flush();
    ASSERT_EQ(WatchDebugForm, nullptr);
    Type(Child<ValueEditWidget>(editor, "ValueEdit"), "0x66");
    Child<QPushButton>(editor, "OkButton")->click();
    Flush();
    EXPECT_EQ(CpuState.Iram[0x24].Value, 0x66);
    EXPECT_FALSE(EditorHooks.WatchRunUpdate);
}

// An edit while a run refreshes the windows: the command thread's run hands its refreshes of the
// memory and watch windows over to the main thread, where the editor's OK runs too; the edited value
// is in the windows when the run has refreshed them again.
TEST_F(EditorRefreshTest, EditingWhileARunRefreshesTheWindows) {
    auto *ram = Show(new TRamForm);
    TWatchDebugForm *watch = WatchOfRam(0x24);
    TCellEditForm *editor = OpenCellEditor(CellKind::Ram, 0x24, area_.get());
    ASSERT_NE(editor, nullptr);
    Type(Child<ValueEditWidget>(editor, "ValueEdit"), "0x77");
    // A program that never ends (SJMP $), refreshed at every offer of the run loop.
    CodeMemory.resize(0x100);
    CodeMemory[0] = 0x80;
    CodeMemory[1] = 0xFE;
    SimReset();
    ProjectSettings.ProjectOpen = 1;
    SetProjectReady(true);
    SetRefreshClock(SecondPerReading);
    AutoRefreshIdm = {true, 0.0};
    AutoRefreshWatch = {true, 0.0};
    static std::atomic<int> refreshes;
    refreshes = 0;
    MainHooks.AutoRefreshViews[AR_IDM] = [ram] {
        ram->Presenter().RunUpdate();
        ++refreshes;
    };
    MainHooks.AutoRefreshViews[AR_WATCH] = [watch] { watch->RunUpdate(); };

    ASSERT_TRUE(StartDebugCommand(DC_RUN));
    // OK lands between two of the run's refreshes.
    const bool before = WaitFor([] { return refreshes >= 20; });
    Child<QPushButton>(editor, "OkButton")->click();
    const int atOk = refreshes;
    const bool after = WaitFor([atOk] { return refreshes >= atOk + 20; });
    StopCommand();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); })) << "the run did not stop";
    ASSERT_TRUE(before && after) << "the run's refreshes stopped coming";
    Flush();
    EXPECT_EQ(CpuState.Iram[0x24].Value, 0x77);
    EXPECT_EQ(CellOf(ram, 0x24)->Text, "0x77");
    EXPECT_EQ(watch->Grid()->item(0, 2)->text(), "119 'w'");
    EXPECT_EQ(WatchDebugList.size(), 1u);
}

} // namespace
