// The watch windows under the offscreen platform: rows as the lists give them, red for changed values,
// unfolding by double-click, the project's watch file read at opening and written at closing, and the
// one entry the explorers use, which opens the window of the model first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QMdiArea>

#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchOpeners.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

namespace {

QApplication &App() {
    static int argc = 1;
    static char name[] = "watch_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class WatchForms : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        area_ = std::make_unique<QMdiArea>();
        ResetGlobalState();
        dir_ = std::filesystem::temp_directory_path() / ("vexo_watch_ui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ProjectSettings.ProjectFile = (dir_ / "Demo.vexo").string();
        XdataMemory.Data.assign(0x1000, 0);
        DebugModules = {{"MAIN", {}}};
        DebugArrayTypes = {{3, T_UCHAR, 0}};
    }
    void TearDown() override {
        OpenWatchWindow = nullptr;
        area_.reset();
        std::filesystem::remove_all(dir_);
        ResetGlobalState();
    }
    static QString Cell(WatchGrid *grid, int row, int column) {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }
    std::filesystem::path dir_;
    std::unique_ptr<QMdiArea> area_;
};

TEST_F(WatchForms, DefaultWindowShowsMarksRedChangesAndKeepsItsFile) {
    OpenWatchWindow = [this] { OpenWatchForm(area_.get(), [] {}); };
    AddSymbolToWatchWindow(DebugSymbolType{"arr", 0x10, T_ARRAYS, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_NE(WatchDebugForm, nullptr); // the drop opened the window first
    WatchGrid *grid = WatchDebugForm->Grid();
    EXPECT_EQ(Cell(grid, 0, 0), "+");
    EXPECT_EQ(Cell(grid, 0, 1), "arr");
    EXPECT_EQ(Cell(grid, 0, 5), "[3]unsigned char");
    grid->setCurrentCell(0, 1);
    grid->Toggle();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(Cell(grid, 2, 1), "  [1]");
    XdataMemory.Data[0x11] = 0x41;
    WatchDebugForm->RunUpdate();
    EXPECT_EQ(Cell(grid, 2, 2), "65 'A'");
    EXPECT_EQ(grid->item(2, 2)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(grid->item(1, 2)->foreground().color(), QColor(Qt::red));
    WatchDebugForm->RunUpdate();
    EXPECT_NE(grid->item(2, 2)->foreground().color(), QColor(Qt::red));

    WatchDebugForm->close(); // writes the project's watch file, empties the list
    QApplication::processEvents();
    EXPECT_TRUE(WatchDebugList.empty());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Demo.wch"));
    OpenWatchWindow();
    ASSERT_NE(WatchDebugForm, nullptr);
    EXPECT_EQ(WatchDebugForm->Grid()->rowCount(), 4);
    EXPECT_EQ(Cell(WatchDebugForm->Grid(), 2, 2), "65 'A'");
}

TEST_F(WatchForms, LegacyWindowOpensForLegacyProjects) {
    LegacySymbolMode = true;
    ProjectSettings.FileType = FT_CDB;
    DebugModuleType m;
    m.Name = "t";
    ModuleTable = {m};
    OpenWatchWindow = [this] { OpenWatchForm(area_.get(), [] {}); };
    DebugBlockType f{"f", 0, {}, 0x100, 0x1FF};
    CpuState.Pc = 0x300;
    AddSymbolToWatchWindow(0, LegacySymbolType{"r", 0xFFFF0706, MS_REGISTERS, T_UINT, 0, 0}, &f);
    ASSERT_NE(WatchForm, nullptr);
    EXPECT_EQ(WatchDebugForm, nullptr);
    EXPECT_EQ(Cell(WatchForm->Grid(), 0, 2), "not in scope");
    CpuState.Pc = 0x120;
    CpuState.Iram[6].Value = 0x34;
    CpuState.Iram[7].Value = 0x12;
    RefreshWatchWindow();
    EXPECT_EQ(Cell(WatchForm->Grid(), 0, 2), "4660");
    EXPECT_EQ(Cell(WatchForm->Grid(), 0, 3), "R6,R7");
    WatchForm->close();
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "DEMO.WCH"));
}

} // namespace
