// The debug-information windows in the running main window: the explorers' pictures per node, no
// source window for a missing source file, the file a Source menu item names, the legacy watch window's popup
// on the current display format and its files without the header, and the default watch window's values as a
// watch file stored them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/SymbolImages.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/ui/MainForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;

QImage Picture(const QIcon &icon) {
    return icon.pixmap(16, 16).toImage();
}

class DebugWindowsTest : public main_test::MainWindowFixture {
  protected:
    std::string ExplorerProject() {
        const main_test::fs::path fixtures = main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug";
        for (const char *name : {"explorer.omf", "explorer.vexo"})
            main_test::fs::copy_file(fixtures / name, scratch_.dir() / name);
        return (scratch_.dir() / "explorer.vexo").string();
    }
    // The popup of a watch grid as it shows for the current row.
    QMenu *Popup(WatchGrid *grid) {
        emit grid->customContextMenuRequested(QPoint(1, 1));
        QMenu *menu = nullptr;
        for (QMenu *m : grid->parentWidget()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
            menu = m;
        return menu;
    }
    static QAction *Item(QMenu *menu, const QString &caption) {
        for (QAction *action : menu->actions()) {
            if (action->text() == caption) return action;
            if (action->menu() != nullptr)
                if (QAction *inner = Item(action->menu(), caption)) return inner;
        }
        return nullptr;
    }
    // Tests answer the file dialog through the chooser; the next test gets the real one back.
    void TearDown() override {
        ChooseWatchFileToLoad = realChooser_;
        main_test::MainWindowFixture::TearDown();
    }

  private:
    const std::function<std::string(QWidget *)> realChooser_ = ChooseWatchFileToLoad;
};

// Each node shows the picture of the image index its tree gives it; nodes of one kind share one.
TEST_F(DebugWindowsTest, TheExplorersShowTheImageOfEachNode) {
    for (const bool legacy : {true, false}) {
        Open(legacy ? scratch_.project() : ExplorerProject());
        ASSERT_EQ(LegacySymbolMode, legacy);
        form_->OpenWindow(WK_SYMBOL);
        ASSERT_NE(SymbolExplorer, nullptr);
        const std::vector<SymbolTreeRow> rows = legacy ? LegacySymbolRows() : DefaultSymbolRows();
        std::size_t row = 0, pictured = 0;
        for (QTreeWidgetItemIterator it(SymbolExplorer->Tree()); *it != nullptr; ++it, ++row) {
            ASSERT_LT(row, rows.size());
            const QIcon icon = (*it)->icon(0);
            EXPECT_EQ(icon.isNull(), rows[row].Image < 0) << rows[row].Text;
            if (icon.isNull()) continue;
            EXPECT_EQ(Picture(icon), Picture(SymbolImage(legacy, rows[row].Image))) << rows[row].Text;
            ++pictured;
        }
        EXPECT_EQ(row, rows.size());
        EXPECT_GT(pictured, 3u);
        CloseProject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Different kinds, different pictures.
    EXPECT_NE(Picture(SymbolImage(false, 4)), Picture(SymbolImage(false, 5))); // signed and unsigned char
    EXPECT_NE(Picture(SymbolImage(true, 1)), Picture(SymbolImage(true, 19)));  // modules with(out) libraries
    EXPECT_TRUE(SymbolImage(true, 20).isNull());
    EXPECT_TRUE(SymbolImage(false, -1).isNull());
}

TEST_F(DebugWindowsTest, AMissingSourceFileMakesNoWindowAndTheMessageStays) {
    Open(scratch_.project());
    ASSERT_FALSE(SourceWinOpen);
    // The file goes after the program was loaded.
    main_test::fs::remove(scratch_.dir() / "demo.c");
    messages_.Clear();
    form_->OpenWindow(WK_SOURCE);
    QApplication::processEvents();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0].rfind("File ", 0), 0u);
    EXPECT_NE(messages_.Texts()[0].find("demo.c not found."), std::string::npos) << messages_.Texts()[0];
    EXPECT_FALSE(SourceWinOpen);
    EXPECT_EQ(form_->Mdi()->findChild<TSourceForm *>(), nullptr);
    // The opener stays usable: the file back, the window opens.
    main_test::fs::copy_file(main_test::SourceDir() / "data/demo/demo.c", scratch_.dir() / "demo.c");
    form_->OpenWindow(WK_SOURCE);
    EXPECT_TRUE(SourceWinOpen);
}

// The SDCC program of two modules (main.c, Util.c) as a simulator project that runs to main.
std::string TwoModuleProject(const main_test::fs::path &dir) {
    const main_test::fs::path multi = main_test::SourceDir() / "tests/debuginfo/fixtures/multi";
    for (const char *name : {"main.c", "Util.c", "Util.h", "main.cdb", "main.ihx"})
        main_test::fs::copy_file(multi / name, dir / name);
    std::string text = main_test::ReadText(dir / "demo.vexo");
    const std::string path = "FILE_PATH=./demo.cdb";
    text.replace(text.find(path), path.size(), "FILE_PATH=./main.cdb");
    main_test::WriteText(dir / "multi.vexo", text);
    return (dir / "multi.vexo").string();
}

QAction *SourceMenuItem(TMainForm &form, const std::string &file) {
    auto *menu = form.findChild<QMenu *>("SourceMenu");
    for (QAction *item : menu != nullptr ? menu->actions() : QList<QAction *>())
        if (item->text().endsWith(QString::fromStdString(file))) return item;
    return nullptr;
}

// A Source menu item shows its own file, not the PC's, and loads it again when it is on show; a
// jump into a module whose file is missing says so once.
TEST_F(DebugWindowsTest, TheSourceMenuShowsTheFileChosen) {
    Open(TwoModuleProject(scratch_.dir()));
    ASSERT_EQ(LineMap[CpuState.Pc].Module, 0); // stopped at main, in main.c
    ASSERT_FALSE(SourceWinOpen);
    QAction *util = SourceMenuItem(*form_, "Util.c");
    ASSERT_NE(util, nullptr);
    util->trigger();
    ASSERT_TRUE(SourceWinOpen);
    EXPECT_TRUE(SourceForm->ShownFile().ends_with("Util.c")) << SourceForm->ShownFile();
    EXPECT_EQ(ShownModule, 1);
    EXPECT_TRUE(SourceForm->windowTitle().endsWith("Util.c"));

    SourceForm->ClickLine(4);
    EXPECT_EQ(HighlightLine, 4u);
    SourceMenuItem(*form_, "Util.c")->trigger();
    EXPECT_EQ(HighlightLine, 0u);

    messages_.Clear();
    main_test::fs::remove(scratch_.dir() / "main.c");
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/main"));
    SymbolExplorer->JumpToSelected();
    QApplication::processEvents();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_NE(messages_.Texts()[0].find("main.c not found."), std::string::npos) << messages_.Texts()[0];
    EXPECT_TRUE(SourceForm->ShownFile().ends_with("Util.c")); // the file on show stays
}

// Steps into the program until the PC lies on a line of `module`; false when it never does.
bool StepIntoModule(TMainForm &form, int module) {
    for (int step = 0; step < 40; ++step) {
        if (PcSourceLine(CpuState.Pc).Module == module) return true;
        form.Action(CTL_STEP_INTO)->trigger();
        if (!WaitFor([] { return !CommandRunning(); })) return false;
    }
    return PcSourceLine(CpuState.Pc).Module == module;
}

// The software breakpoints set, by address.
std::vector<std::uint32_t> SoftwareBreakpointsSet() {
    std::vector<std::uint32_t> set;
    for (std::uint32_t a = 0; a < SoftwareBreakpoints.size(); ++a)
        if (LoadCodeBreakpointFlag(SoftwareBreakpoints[a]) == 1) set.push_back(a);
    return set;
}

// A double-click on a line of the source window, as the user makes it.
void DoubleClickLine(TSourceForm &source, int line) {
    QPlainTextEdit *memo = source.Memo();
    const QTextCursor at(memo->document()->findBlockByNumber(line - 1));
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, memo->cursorRect(at).center());
}

// The PC steps into a module whose source file went while the project was open (deleted, renamed,
// or a folder in its place): the box says so once, the window keeps main.c with main.c's own marks
// and no PC line, and a double-click on a line of main.c sets the breakpoint of that line only.
TEST_F(DebugWindowsTest, AModuleWhoseSourceWentLeavesTheFileOnShowWithItsOwnLines) {
    const std::function<void(const main_test::fs::path &)> losses[] = {
        [](const main_test::fs::path &file) { main_test::fs::remove(file); },
        [](const main_test::fs::path &file) { main_test::fs::rename(file, file.parent_path() / "Util.old"); },
        [](const main_test::fs::path &file) {
            main_test::fs::remove(file);
            main_test::fs::create_directory(file);
        },
    };
    int kind = 0;
    for (const auto &lose : losses) {
        SCOPED_TRACE(kind);
        const main_test::fs::path dir = scratch_.dir() / ("case" + std::to_string(kind++));
        main_test::fs::create_directory(dir);
        main_test::fs::copy_file(scratch_.dir() / "demo.vexo", dir / "demo.vexo");
        Open(TwoModuleProject(dir));
        form_->OpenWindow(WK_SOURCE);
        ASSERT_TRUE(SourceWinOpen);
        ASSERT_TRUE(SourceForm->ShownFile().ends_with("main.c"));
        ASSERT_TRUE(SoftwareBreakpointsSet().empty());
        lose(dir / "Util.c");
        messages_.Clear();

        ASSERT_TRUE(StepIntoModule(*form_, 1));
        QApplication::processEvents();
        ASSERT_EQ(messages_.Texts().size(), 1u);
        EXPECT_NE(messages_.Texts()[0].find("Util.c not found."), std::string::npos) << messages_.Texts()[0];
        EXPECT_TRUE(SourceForm->ShownFile().ends_with("main.c")) << SourceForm->ShownFile();
        EXPECT_EQ(ShownModule, 0);
        EXPECT_FALSE(ActiveLineShown()); // no arrow
        for (const LineBack back : SourceForm->Backgrounds())
            EXPECT_NE(back, LineBack::Active);
        // A further step in the same module asks no more.
        const std::uint32_t pc = CpuState.Pc;
        form_->Action(CTL_STEP_INTO)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        ASSERT_NE(CpuState.Pc, pc);
        ASSERT_EQ(PcSourceLine(CpuState.Pc).Module, 1);
        EXPECT_EQ(messages_.Texts().size(), 1u);
        EXPECT_FALSE(ActiveLineShown());

        // main.c line 10 is the call at 0x0064; Util.c's line 10 (0x008D) is not pointed at.
        DoubleClickLine(*SourceForm, 10);
        EXPECT_EQ(SoftwareBreakpointsSet(), (std::vector<std::uint32_t>{0x0064}));
        EXPECT_TRUE(SourceForm->Marks().Has(SourceForm->Marks().Software, 10));

        // Back in main: its arrow again.
        ASSERT_TRUE(StepIntoModule(*form_, 0));
        EXPECT_TRUE(ActiveLineShown());
        EXPECT_EQ(messages_.Texts().size(), 1u);
        CloseProject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Util.c missing when the project opens: the reader makes no module of it, and "Jump to Code" on
// util_add says which file is missing instead of doing nothing.
TEST_F(DebugWindowsTest, JumpToCodeIntoASourceMissingAtOpeningSaysSo) {
    const std::string project = TwoModuleProject(scratch_.dir());
    main_test::fs::remove(scratch_.dir() / "Util.c");
    Open(project);
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_NE(SymbolExplorer, nullptr);
    ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/util_add"));
    messages_.Clear();
    SymbolExplorer->JumpToSelected();
    QApplication::processEvents();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], "File Util.c not found.");
    EXPECT_FALSE(SourceWinOpen);
    // A symbol of main.c still shows its line.
    ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/main"));
    SymbolExplorer->JumpToSelected();
    QApplication::processEvents();
    EXPECT_EQ(messages_.Texts().size(), 1u);
    ASSERT_TRUE(SourceWinOpen);
    EXPECT_TRUE(SourceForm->ShownFile().ends_with("main.c"));
}

// A window opened from the Source menu after steps made while none was open marks no PC line from
// before those steps.
TEST_F(DebugWindowsTest, ANewSourceWindowMarksNoStalePcLine) {
    Open(TwoModuleProject(scratch_.dir()));
    form_->OpenWindow(WK_SOURCE);
    ASSERT_TRUE(SourceWinOpen);
    const std::uint32_t marked = ActiveLine;
    ASSERT_NE(marked, 0u);
    qobject_cast<QMdiSubWindow *>(SourceForm->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(SourceWinOpen);
    const std::uint32_t pc = CpuState.Pc;
    while (CpuState.Pc < LineMap.size() && LineMap[CpuState.Pc].Module == 0 &&
           LineMap[CpuState.Pc].Line == marked) {
        form_->Action(CTL_STEP_INTO)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        ASSERT_NE(CpuState.Pc, pc);
    }
    SourceMenuItem(*form_, "main.c")->trigger();
    ASSERT_TRUE(SourceWinOpen);
    for (const LineBack back : SourceForm->Backgrounds())
        EXPECT_NE(back, LineBack::Active);
}

TEST_F(DebugWindowsTest, TheLegacyPopupChecksTheFormatAndAFileWithoutTheHeaderEmptiesTheList) {
    Open(scratch_.project());
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/prime_count"));
    SymbolExplorer->AddSelectedToWatch();
    ASSERT_NE(WatchForm, nullptr);
    WatchGrid *grid = WatchForm->Grid();
    grid->setCurrentCell(0, 1);
    QMenu *menu = Popup(grid);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Item(menu, "Default")->isChecked());
    Item(menu, "Hex")->trigger();
    menu = Popup(grid);
    EXPECT_TRUE(Item(menu, "Hex")->isChecked());
    EXPECT_FALSE(Item(menu, "Default")->isChecked());

    const std::string other = (scratch_.dir() / "other.wch").string();
    main_test::WriteText(other, std::string("\x05v2.02", 6));
    ChooseWatchFileToLoad = [other](QWidget *) { return other; };
    Item(Popup(grid), "Load from file...")->trigger();
    EXPECT_TRUE(LegacyWatches.WatchList.empty());
    EXPECT_EQ(grid->item(0, 1) ? grid->item(0, 1)->text() : QString(), "");
}

// Reset CPU leaves the legacy watch window as it was; the next command's refresh shows the memory,
// and so does the register views' refresh.
TEST_F(DebugWindowsTest, AResetLeavesTheLegacyWatchWindowUntilTheNextRefresh) {
    Open(scratch_.project());
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("Global Symbols/prime_count"));
    SymbolExplorer->AddSelectedToWatch();
    ASSERT_NE(WatchForm, nullptr);
    WatchGrid *grid = WatchForm->Grid();
    ASSERT_EQ(grid->item(0, 3)->text(), "0x09");
    // The window shows 0x5A5A; then the memory changes again without a refresh.
    CpuState.Iram[0x09].Value = 0x5A;
    CpuState.Iram[0x0A].Value = 0x5A;
    form_->RefreshAllWindows();
    const QString shown = grid->item(0, 2)->text();
    CpuState.Iram[0x09].Value = 0xA5;
    CpuState.Iram[0x0A].Value = 0xA5;
    form_->Action(CTL_RESET)->trigger();
    EXPECT_EQ(grid->item(0, 2)->text(), shown);
    form_->RefreshAllWindows();
    EXPECT_NE(grid->item(0, 2)->text(), shown);
    // The register views' refresh (after an SFR edit) ends with the watch window.
    const QString refreshed = grid->item(0, 2)->text();
    CpuState.Iram[0x09].Value = uint8_t(CpuState.Iram[0x09].Value + 1);
    form_->RefreshRegisterViews();
    EXPECT_NE(grid->item(0, 2)->text(), refreshed);
}

// In the default explorer the popup disables "Add" on a node that cannot be watched; a click on that
// node, already the current one, enables it again.
TEST_F(DebugWindowsTest, AClickOnTheCurrentNodeEnablesAddAgain) {
    Open(ExplorerProject());
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("EXPLORER"));
    QAction *add = SymbolExplorer->findChild<QAction *>("AddItem");
    auto *popup = SymbolExplorer->findChild<QMenu *>("PopupMenu");
    ASSERT_TRUE(add != nullptr && popup != nullptr);
    emit popup->aboutToShow();
    ASSERT_FALSE(add->isEnabled());
    QTreeWidget *tree = SymbolExplorer->Tree();
    const QRect node = tree->visualItemRect(tree->currentItem());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node.center());
    EXPECT_EQ(tree->currentItem()->text(0), "EXPLORER");
    EXPECT_TRUE(add->isEnabled());
}

// In the default explorer a click on the tree's empty area and the window's activation enable "Add"
// as a click on a node does; the selection stays.
TEST_F(DebugWindowsTest, AClickBelowTheNodesAndTheActivationEnableAdd) {
    Open(ExplorerProject());
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("EXPLORER"));
    QAction *add = SymbolExplorer->findChild<QAction *>("AddItem");
    auto *popup = SymbolExplorer->findChild<QMenu *>("PopupMenu");
    ASSERT_TRUE(add != nullptr && popup != nullptr);
    QTreeWidget *tree = SymbolExplorer->Tree();
    const QPoint empty(10, tree->viewport()->height() - 4);
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    emit popup->aboutToShow();
    ASSERT_FALSE(add->isEnabled());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(tree->currentItem()->text(0), "EXPLORER");

    auto *explorer = qobject_cast<QMdiSubWindow *>(SymbolExplorer->parentWidget());
    ASSERT_NE(explorer, nullptr);
    form_->OpenWindow(WK_RAM); // another window comes to the front
    ASSERT_NE(form_->Mdi()->activeSubWindow(), explorer);
    emit popup->aboutToShow();
    ASSERT_FALSE(add->isEnabled());
    form_->Mdi()->setActiveSubWindow(explorer);
    EXPECT_TRUE(add->isEnabled());
}

// A watch file's rows show the values it stored until the next command reads them (and paints red
// those that differ).
TEST_F(DebugWindowsTest, TheDefaultWindowShowsTheStoredValuesUntilTheNextCommand) {
    Open(ExplorerProject());
    form_->OpenWindow(WK_SYMBOL);
    ASSERT_TRUE(SymbolExplorer->SelectPath("EXPLORER/ticks"));
    SymbolExplorer->AddSelectedToWatch(); // the watch window is closed: nothing is added
    EXPECT_EQ(WatchDebugForm, nullptr);
    EXPECT_TRUE(WatchDebugList.empty());
    form_->OpenWindow(WK_WATCH);
    // Insert on a node that cannot be watched (the module) adds nothing and moves on to the next node.
    ASSERT_TRUE(SymbolExplorer->SelectPath("EXPLORER"));
    QAction *add = SymbolExplorer->findChild<QAction *>("AddItem");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    QTreeWidgetItem *module = SymbolExplorer->Tree()->currentItem();
    add->trigger();
    EXPECT_TRUE(WatchDebugList.empty());
    EXPECT_NE(SymbolExplorer->Tree()->currentItem(), module);
    ASSERT_TRUE(SymbolExplorer->SelectPath("EXPLORER/ticks"));
    SymbolExplorer->AddSelectedToWatch();
    ASSERT_NE(WatchDebugForm, nullptr);
    ASSERT_EQ(WatchDebugList.size(), 1u);
    // A file whose row holds 0x42 while the memory holds 0x05.
    CpuState.Iram[0x30].Value = 0x05;
    WatchDebugList[0].Value = WatchValue{WV_BYTE, 0x42};
    const std::string file = (scratch_.dir() / "stored.wch").string();
    ASSERT_TRUE(SaveWatchDebugList(file));
    WatchDebugList.clear();
    ChooseWatchFileToLoad = [file](QWidget *) { return file; };
    Item(Popup(WatchDebugForm->Grid()), "Load from file..")->trigger();
    WatchGrid *grid = WatchDebugForm->Grid();
    EXPECT_EQ(grid->item(0, 2)->text(), "66 'B'");
    form_->Action(CTL_STEP_INTO)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_NE(grid->item(0, 2)->text(), "66 'B'");
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), QColor(Qt::red));
}

} // namespace
