// The hooks that the windows, the cell editors and the hardware breakpoint dialog call, as the running
// program fills them: the real main window offscreen with the demo project (legacy symbol model) or an
// OMF-51 project (default model) open and every window open. A window's own hooks go with the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <vector>

#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchLocationMark.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/MainHooks.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/MainForm.h"
#include "app/model/constants.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

struct HookCase {
    const char *Name;
    std::function<bool()> Assigned;
};

template <class Hook> std::function<bool()> Set(const Hook &hook) {
    return [&hook] { return bool(hook); };
}

// Every hook that a window, an editor or the breakpoint dialog calls, one case each.
std::vector<HookCase> WindowHooks() {
    return {
        {"EditorHooks.TargetSetHardBreakpoints", Set(EditorHooks.TargetSetHardBreakpoints)},
        {"EditorHooks.TargetReadBreakStatus", Set(EditorHooks.TargetReadBreakStatus)},
        {"EditorHooks.TargetWriteIdm", Set(EditorHooks.TargetWriteIdm)},
        {"EditorHooks.TargetWriteXdm", Set(EditorHooks.TargetWriteXdm)},
        {"EditorHooks.TargetWriteSfr", Set(EditorHooks.TargetWriteSfr)},
        {"EditorHooks.TargetReadSfrByte", Set(EditorHooks.TargetReadSfrByte)},
        {"EditorHooks.RamWindowResizeUpdate", Set(EditorHooks.RamWindowResizeUpdate)},
        {"EditorHooks.RamWindowBreakUpdate", Set(EditorHooks.RamWindowBreakUpdate)},
        {"EditorHooks.XramWindowResetUpdate", Set(EditorHooks.XramWindowResetUpdate)},
        {"EditorHooks.XramWindowBreakUpdate", Set(EditorHooks.XramWindowBreakUpdate)},
        {"EditorHooks.SfrWindowResizeUpdate", Set(EditorHooks.SfrWindowResizeUpdate)},
        {"EditorHooks.SfrWindowBreakUpdate", Set(EditorHooks.SfrWindowBreakUpdate)},
        {"EditorHooks.WatchRunUpdate", Set(EditorHooks.WatchRunUpdate)},
        {"EditorHooks.ProgramRunUpdate", Set(EditorHooks.ProgramRunUpdate)},
        {"EditorHooks.SourceRunUpdate", Set(EditorHooks.SourceRunUpdate)},
        {"EditorHooks.ProgramRepaint", Set(EditorHooks.ProgramRepaint)},
        {"EditorHooks.SourceRepaint", Set(EditorHooks.SourceRepaint)},
        {"EditorHooks.RegsValueUpdate", Set(EditorHooks.RegsValueUpdate)},
        {"EditorHooks.RefreshRegisterViews", Set(EditorHooks.RefreshRegisterViews)},
        {"MemoryWindowHooks.TargetReadXdm", [] { return MemoryWindowHooks.TargetReadXdm != nullptr; }},
        {"MemoryWindowHooks.TargetSetHardBreakpoints",
         [] { return MemoryWindowHooks.TargetSetHardBreakpoints != nullptr; }},
        {"MemoryWindowHooks.ModelInUse", [] { return MemoryWindowHooks.ModelInUse != nullptr; }},
        {"MemoryViewHooks.OpenCellEditor", Set(MemoryViewHooks.OpenCellEditor)},
        {"MemoryViewHooks.OpenAutoRefreshSettings", Set(MemoryViewHooks.OpenAutoRefreshSettings)},
        {"MainHooks.OpenWindow", Set(MainHooks.OpenWindow)},
        {"MainHooks.ControlsChanged", Set(MainHooks.ControlsChanged)},
        {"MainHooks.SourceBreakpointsChanged", Set(MainHooks.SourceBreakpointsChanged)},
        {"OpenWatchWindow", Set(OpenWatchWindow)},
        {"ShowWatchLocation", Set(ShowWatchLocation)},
        {"ChooseWatchFileToSave", Set(ChooseWatchFileToSave)},
        {"ChooseWatchFileToLoad", Set(ChooseWatchFileToLoad)},
        {"WatchBoardFetch.Debug", [] { return WatchBoardFetch.Debug != nullptr; }},
        {"WatchBoardFetch.Legacy", [] { return WatchBoardFetch.Legacy != nullptr; }},
        {"WatchBoardFetch.CommandRunning", [] { return WatchBoardFetch.CommandRunning != nullptr; }},
        {"Uart0TerminalHooks.SendChar", [] { return Uart0TerminalHooks.SendChar.load() != nullptr; }},
    };
}

// The open watch window's grid.
WatchGrid *WatchWindowGrid() {
    if (WatchForm != nullptr) return WatchForm->Grid();
    return WatchDebugForm != nullptr ? WatchDebugForm->Grid() : nullptr;
}

class HooksWiringTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        // As the program starts: the target link's table, then the main window.
        InstallTargetLink();
        MainWindowFixture::SetUp();
    }
    // Every window the project's core has, the hardware breakpoint dialog and the three editors.
    void OpenEveryWindow() {
        for (int kind = 0; kind < WK_SETTINGS; ++kind)
            form_->OpenWindow(WindowKind(kind));
        OpenCellEditor(CellKind::Ram, 0x24, form_.get());
        OpenCellEditor(CellKind::Xram, 0x10, form_.get());
        OpenCellEditor(CellKind::Sfr, 0x90, form_.get());
        QApplication::processEvents();
    }
    void ExpectEveryHookAssigned() {
        for (const HookCase &c : WindowHooks())
            EXPECT_TRUE(c.Assigned()) << c.Name;
        WatchGrid *grid = WatchWindowGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->CanDrop) << "the watch grid's CanDrop";
        EXPECT_TRUE(grid->Dropped) << "the watch grid's Dropped";
    }
    void CloseMdiWindows() {
        form_->Mdi()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

TEST_F(HooksWiringTest, EveryHookIsAssignedWithTheLegacyModelsWindowsOpen) {
    Open(scratch_.project());
    ASSERT_TRUE(LegacySymbolMode);
    OpenEveryWindow();
    ASSERT_TRUE(RamWinOpen && XramWinOpen && SfrWinOpen && WatchWinOpen && SymbolWinOpen);
    ASSERT_NE(WatchForm, nullptr);
    ExpectEveryHookAssigned();
}

TEST_F(HooksWiringTest, EveryHookIsAssignedWithTheDefaultModelsWindowsOpen) {
    const main_test::fs::path fixtures = main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug";
    for (const char *name : {"explorer.omf", "explorer.vexo"})
        main_test::fs::copy_file(fixtures / name, scratch_.dir() / name);
    Open((scratch_.dir() / "explorer.vexo").string());
    ASSERT_FALSE(LegacySymbolMode);
    OpenEveryWindow();
    ASSERT_NE(WatchDebugForm, nullptr);
    ExpectEveryHookAssigned();
}

// A window's refresh hooks go with it: the editors' calls then do nothing.
TEST_F(HooksWiringTest, ClosedWindowsTakeTheirRefreshHooksAlong) {
    Open(scratch_.project());
    OpenEveryWindow();
    CloseMdiWindows();
    ASSERT_FALSE(RamWinOpen || XramWinOpen || SfrWinOpen || WatchWinOpen);
    for (const auto *hook :
         {&EditorHooks.RamWindowResizeUpdate, &EditorHooks.RamWindowBreakUpdate,
          &EditorHooks.XramWindowResetUpdate, &EditorHooks.XramWindowBreakUpdate,
          &EditorHooks.SfrWindowResizeUpdate, &EditorHooks.SfrWindowBreakUpdate, &EditorHooks.WatchRunUpdate})
        EXPECT_FALSE(*hook);
}

} // namespace
