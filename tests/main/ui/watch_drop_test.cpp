// Symbols dragged from the symbol explorer and dropped on the watch window, in the running main
// window with real programs, through Qt's drag and drop events: the legacy pair (SDCC programs) and
// the default pair (an OMF-51 program); drags of anything else are not taken; and drops that must
// not lose an entry: another module's local, two modules' statics of one name, arrays of structures
// and of two dimensions unfolded, a watch window already holding many rows, a local that keeps its
// function across closing and reopening the project, watches that show their own variables when the
// program is rebuilt or relinked between closing and reopening it, and a watch file without scope.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMimeData>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/ui/MainForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/dragdrop/drag_drop.h"

namespace {

using main_test::WaitFor;
using main_test::fs::path;

class WatchDropTest : public main_test::MainWindowFixture {
  protected:
    // A project over a program of the source tree (copied with its companions), demo's core.
    std::string Project(const path &folder, const std::vector<std::string> &files, const std::string &program,
                        const char *type) {
        for (const std::string &file : files)
            main_test::fs::copy_file(main_test::SourceDir() / folder / file, scratch_.dir() / file);
        std::string text = main_test::ReadText(scratch_.dir() / "demo.vexo");
        text.replace(text.find("FILE_TYPE=CDB"), 13, std::string("FILE_TYPE=") + type);
        text.replace(text.find("./demo.cdb"), 10, "./" + program);
        text.replace(text.find("RUNTOMAIN=TRUE"), 14, "RUNTOMAIN=FALSE");
        const path project = scratch_.dir() / "drop.vexo";
        main_test::WriteText(project, text);
        return project.string();
    }
    // The project open with the symbol explorer and the watch window.
    void Open(const std::string &project) {
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::Open(project));
        form_->OpenWindow(WK_SYMBOL);
        form_->OpenWindow(WK_WATCH);
        ASSERT_NE(SymbolExplorer, nullptr);
        ASSERT_NE(Grid(), nullptr);
    }
    static WatchGrid *Grid() {
        if (WatchForm != nullptr) return WatchForm->Grid();
        return WatchDebugForm != nullptr ? WatchDebugForm->Grid() : nullptr;
    }
    // Selects the explorer's node and drags it onto the watch window.
    static bool Drop(const std::string &node) {
        EXPECT_TRUE(SymbolExplorer->SelectPath(node)) << node;
        return testing_support::DragAndDrop(SymbolExplorer->Tree(), Grid());
    }
    static std::vector<std::string> LegacyNames() {
        std::vector<std::string> names;
        for (const WatchSymbolType &w : LegacyWatches.WatchList)
            names.push_back(w.Name);
        return names;
    }
    static std::string GridText(int row, int column) {
        const QTableWidgetItem *item = Grid()->item(row, column);
        return item ? item->text().trimmed().toStdString() : std::string();
    }
    // regscope.c of tests/debuginfo/fixtures/watch: mix's v and sum's n both live in R7 (mix's line 16
    // at 0x7A, main's line 32 after sum at 0xB9).
    static constexpr std::uint32_t InMix = 0x7A, AfterSum = 0xB9;
    std::string RegscopeProject() {
        return Project("tests/debuginfo/fixtures/watch", {"regscope.cdb", "regscope.ihx", "regscope.c"},
                       "regscope.cdb", "CDB");
    }
    // The name, value and address a row shows.
    static std::vector<std::string> Cells(int row) {
        return {GridText(row, 1), GridText(row, 2), GridText(row, 3)};
    }
    // Runs the program to a software breakpoint at the address.
    void RunTo(std::uint32_t address) {
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
        form_->Action(CTL_RUN)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        ASSERT_EQ(CpuState.Pc, address);
    }
};

TEST_F(WatchDropTest, TheLegacyExplorersSymbolIsAddedAsTheWindowShowsIt) {
    Open(scratch_.project());
    ASSERT_TRUE(LegacySymbolMode);
    EXPECT_TRUE(Drop("Global Symbols/prime_count"));
    EXPECT_TRUE(Drop("demo/find_primes/Block/count"));
    EXPECT_EQ(LegacyNames(), (std::vector<std::string>{"prime_count", "count"}));
    EXPECT_EQ(GridText(0, 1), "prime_count");
    EXPECT_EQ(GridText(1, 1), "count");
    // The legacy window takes any node of the tree; a function adds nothing.
    EXPECT_TRUE(Drop("demo/find_primes"));
    EXPECT_EQ(LegacyWatches.WatchList.size(), 2u);
    // The selection stays where the drag began (only "Add Symbol to Watch..." moves it on).
    EXPECT_EQ(SymbolExplorer->Tree()->currentItem()->text(0), "find_primes");
}

TEST_F(WatchDropTest, TheDefaultExplorersWatchableSymbolsAreAddedAndOthersRefused) {
    Open(Project("tests/debuginfo/fixtures/symboldebug", {"explorer.omf"}, "explorer.omf", "OMF"));
    ASSERT_FALSE(LegacySymbolMode);
    EXPECT_TRUE(Drop("EXPLORER/ticks"));
    EXPECT_TRUE(Drop("EXPLORER/count/n"));
    EXPECT_TRUE(Drop("Global Symbols/P1"));
    // A function and a module are no watch: the drop is not taken.
    EXPECT_FALSE(Drop("EXPLORER/main"));
    EXPECT_FALSE(Drop("EXPLORER"));
    ASSERT_EQ(WatchDebugList.size(), 3u);
    EXPECT_EQ(WatchDebugList[0].Name, "ticks");
    EXPECT_EQ(WatchDebugList[1].Name, "n");
    EXPECT_EQ(WatchDebugList[2].Name, "P1");
    EXPECT_EQ(GridText(2, 1), "P1");
}

// Data that is no node of the explorer: text, the watch grid's own element rows.
TEST_F(WatchDropTest, DragsFromAnywhereElseAreNotTaken) {
    for (const bool legacy : {true, false}) {
        Open(legacy
                 ? scratch_.project()
                 : Project("tests/debuginfo/fixtures/symboldebug", {"explorer.omf"}, "explorer.omf", "OMF"));
        ASSERT_TRUE(Drop(legacy ? "Global Symbols/primes" : "EXPLORER/table"));
        Grid()->setCurrentCell(0, 1);
        Grid()->Toggle(); // unfolds the array: element rows
        QMimeData text;
        text.setText("primes");
        EXPECT_FALSE(testing_support::DropOnto(&text, Grid()->viewport()));
        Grid()->setCurrentCell(1, 1);
        EXPECT_FALSE(testing_support::DragAndDrop(Grid(), Grid())) << "an element row of the grid itself";
        EXPECT_EQ(legacy ? LegacyWatches.WatchList.size() : WatchDebugList.size(), legacy ? 1u : 9u);
        CloseProject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WatchDropTest, AnotherModulesLocalIsWatchedInItsModule) {
    Open(Project("tests/debuginfo/fixtures/multi", {"main.cdb", "main.ihx", "main.c", "Util.c"}, "main.cdb",
                 "CDB"));
    EXPECT_TRUE(Drop("Global Symbols/total"));
    EXPECT_TRUE(Drop("Util/util_add/Block/calls"));
    EXPECT_EQ(LegacyNames(), (std::vector<std::string>{"total", "calls"}));
    form_->Action(CTL_STEP_INTO)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_EQ(GridText(1, 1), "calls");
    EXPECT_NE(GridText(1, 3), "");
}

// Modules a and b each have a static "count" and a static function "init" with a static local "calls"
// (a_run sets a's count to 4 + a's calls 1, b_run b's to 9 + b's calls 7): "Global Symbols" holds a
// node for each count, and each count and each local is watched at its own module's address, with its
// own value once the program has run to its closing loop.
TEST_F(WatchDropTest, EachModulesStaticIsWatchedAtItsOwnAddress) {
    Open(Project("tests/debuginfo/fixtures/names",
                 {"main.cdb", "main.ihx", "main.c", "a.c", "b.c", "Util.c", "util.c"}, "main.cdb", "CDB"));
    QTreeWidget *tree = SymbolExplorer->Tree();
    QTreeWidgetItem *globals = tree->topLevelItem(0);
    ASSERT_EQ(globals->text(0), "Global Symbols");
    std::vector<QTreeWidgetItem *> counts;
    for (int i = 0; i < globals->childCount(); ++i)
        if (globals->child(i)->text(0) == "count") counts.push_back(globals->child(i));
    ASSERT_EQ(counts.size(), 2u);
    for (QTreeWidgetItem *count : counts) {
        tree->setCurrentItem(count);
        EXPECT_TRUE(testing_support::DragAndDrop(tree, Grid()));
    }
    EXPECT_TRUE(Drop("a/init/Block/calls"));
    EXPECT_TRUE(Drop("b/init/Block/calls"));
    ASSERT_NO_FATAL_FAILURE(RunTo(0x7A));
    const std::vector<std::vector<std::string>> expected = {{"count", "5 '.'", "0x09"},
                                                            {"count", "16 '.'", "0x0B"},
                                                            {"calls", "1 '.'", "0x0A"},
                                                            {"calls", "7 '.'", "0x0C"}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cells(row), expected[std::size_t(row)]);
    }
}

// Arrays of structures and of two dimensions, unfolded down to members and elements after the drop,
// then another drop: every row stays.
TEST_F(WatchDropTest, StructureMembersAndArrayElementsKeepEveryEntry) {
    Open(
        Project("tests/debuginfo/fixtures/watch", {"wprog.cdb", "wprog.ihx", "wprog.c"}, "wprog.cdb", "CDB"));
    EXPECT_TRUE(Drop("Global Symbols/nodes"));
    EXPECT_TRUE(Drop("Global Symbols/grid"));
    const auto unfold = [](int row) {
        Grid()->setCurrentCell(row, 1);
        Grid()->Toggle();
    };
    unfold(0); // nodes: [0] [1] [2]
    unfold(1); // nodes[0]: its members
    ASSERT_EQ(GridText(2, 1), "|--> v");
    const int gridRow = Grid()->rowCount() - 1;
    unfold(gridRow);     // grid: [0] [1]
    unfold(gridRow + 1); // grid[0]: its three elements
    const int rows = Grid()->rowCount();
    EXPECT_TRUE(Drop("Global Symbols/dbyte"));
    EXPECT_EQ(LegacyNames(), (std::vector<std::string>{"nodes", "grid", "dbyte"}));
    EXPECT_EQ(Grid()->rowCount(), rows + 1);
    EXPECT_EQ(GridText(rows, 1), "dbyte");
}

// mix's v and sum's n both live in R7 (regscope.c). v dropped on the window shows "not in scope" outside mix
// and its own value inside; closed with the project (which writes the watch file) and opened again, it keeps
// its scope: after sum it shows "not in scope" again, never sum's 21.
TEST_F(WatchDropTest, ALocalKeepsItsFunctionAcrossClosingAndReopeningTheProject) {
    const std::string project = RegscopeProject();
    Open(project);
    EXPECT_TRUE(Drop("regscope/mix/Block/v"));
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "dropped");
        if (reopened) {
            CloseProject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(LegacyWatches.WatchList.empty());
            Open(project);
        }
        ASSERT_EQ(LegacyNames(), std::vector<std::string>{"v"});
        ASSERT_EQ(CpuState.Pc, 0u);
        EXPECT_EQ(GridText(0, 2), "not in scope");
        ASSERT_NO_FATAL_FAILURE(RunTo(InMix));
        EXPECT_EQ(GridText(0, 2), "89 'Y'");
        ASSERT_NO_FATAL_FAILURE(RunTo(AfterSum));
        EXPECT_EQ(CpuState.Iram[7].Value, 21);
        EXPECT_EQ(GridText(0, 2), "not in scope");
    }
}

TEST_F(WatchDropTest, AWindowFullOfRowsTakesOneMore) {
    Open(Project("tests/debuginfo/fixtures/symboldebug", {"explorer.omf"}, "explorer.omf", "OMF"));
    ASSERT_TRUE(Drop("EXPLORER/table"));
    Grid()->setCurrentCell(0, 1);
    Grid()->Toggle(); // eight element rows
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Drop("EXPLORER/ticks"));
    ASSERT_GT(Grid()->rowCount() * Grid()->rowHeight(0), Grid()->viewport()->height())
        << "the window is full";
    EXPECT_TRUE(Drop("EXPLORER/cursor"));
    ASSERT_EQ(WatchDebugList.size(), 1u + 8u + 300u + 1u);
    EXPECT_EQ(WatchDebugList.front().Name, "table");
    EXPECT_EQ(WatchDebugList.back().Name, "cursor");
    EXPECT_EQ(GridText(Grid()->rowCount() - 1, 1), "cursor");
}

// memlocal.c (tests/debuginfo/fixtures/watch) is rebuilt while its project is closed: g moves from 0x08
// to 0x09, and one and two change places, two taking one's code range and the place of one's v. g and
// one's v, dropped on the window, written with the project's close and read back as it opens again,
// show inside two g's 33 at its new place and "not in scope" for v, never two's 19 that lies where v
// was.
TEST_F(WatchDropTest, LegacyWatchesShowTheirOwnVariablesInAProgramRebuiltWhileTheProjectWasClosed) {
    const path fixtures = "tests/debuginfo/fixtures/watch";
    const std::string project = Project(
        fixtures, {"memlocal.c", "memlocal.cdb", "memlocal.ihx", "memlocal.map"}, "memlocal.cdb", "CDB");
    Open(project);
    EXPECT_TRUE(Drop("Global Symbols/g"));
    EXPECT_TRUE(Drop("memlocal/one/Block/v"));
    ASSERT_EQ(LegacyNames(), (std::vector<std::string>{"g", "v"}));
    CloseProject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char *ext : {".cdb", ".ihx", ".map"})
        main_test::fs::copy_file(main_test::SourceDir() / fixtures / (std::string("memlocal_rebuilt") + ext),
                                 scratch_.dir() / (std::string("memlocal") + ext),
                                 main_test::fs::copy_options::overwrite_existing);
    Open(project);
    ASSERT_EQ(LegacyNames(), (std::vector<std::string>{"g", "v"}));
    // The first address of two's return line, "STOP:two".
    const std::string source = main_test::ReadText(scratch_.dir() / "memlocal.c");
    const auto line = std::uint32_t(
        std::count(source.begin(), source.begin() + std::ptrdiff_t(source.find("STOP:two ")), '\n') + 1);
    std::uint32_t inTwo = UINT32_MAX;
    for (const auto &record : LineRecords)
        if (record.Line == line) inTwo = std::min(inTwo, record.Address);
    ASSERT_NE(inTwo, UINT32_MAX);
    ASSERT_NO_FATAL_FAILURE(RunTo(inTwo));
    ASSERT_EQ(CpuState.Iram[0x0F].Value, 19); // two's v, where one's was
    EXPECT_EQ(Cells(0), (std::vector<std::string>{"g", "33 '!'", "0x09"}));
    EXPECT_EQ(Cells(1), (std::vector<std::string>{"v", "not in scope", "0x0F"}));
}

// tests/debuginfo/fixtures/watch/statics linked as main and s1 (main's public cnt 99 at 0x08, s1's static
// cnt 11 at 0x09), then relinked while its project is closed with s2 before s1 (s2's static cnt 22 at
// 0x09, s1's at 0x0A). Both cnt of "Global Symbols", dropped on the window, written with the project's
// close and read back as it opens again, show each its own once the program has run to main: s1's 11
// at its new place, never s2's 22 that lies where it was.
TEST_F(WatchDropTest, AStaticShowsItsOwnModulesStaticInAProgramRelinkedWhileTheProjectWasClosed) {
    const path fixtures = "tests/debuginfo/fixtures/watch/statics";
    const auto link = [&](const char *order) {
        for (const char *ext : {".cdb", ".ihx"})
            main_test::fs::copy_file(main_test::SourceDir() / fixtures / (std::string("link_") + order + ext),
                                     scratch_.dir() / (std::string("prog") + ext),
                                     main_test::fs::copy_options::overwrite_existing);
    };
    link("m1");
    const std::string project = Project(fixtures, {"main.c", "s1.c", "s2.c"}, "prog.cdb", "CDB");
    Open(project);
    QTreeWidget *tree = SymbolExplorer->Tree();
    QTreeWidgetItem *globals = tree->topLevelItem(0);
    ASSERT_EQ(globals->text(0), "Global Symbols");
    for (int i = 0; i < globals->childCount(); ++i) {
        if (globals->child(i)->text(0) != "cnt") continue;
        tree->setCurrentItem(globals->child(i));
        EXPECT_TRUE(testing_support::DragAndDrop(tree, Grid()));
    }
    ASSERT_EQ(LegacyNames(), (std::vector<std::string>{"cnt", "cnt"}));
    CloseProject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    link("m21");
    Open(project);
    ASSERT_EQ(LegacyNames(), (std::vector<std::string>{"cnt", "cnt"}));
    std::uint32_t main = UINT32_MAX;
    for (const DebugModuleType &m : ModuleTable)
        for (const DebugBlockType &b : m.Blocks)
            if (b.Name == "main") main = b.CodeStart;
    ASSERT_NE(main, UINT32_MAX);
    ASSERT_NO_FATAL_FAILURE(RunTo(main));
    ASSERT_EQ(CpuState.Iram[0x09].Value, 22); // s2's cnt, where s1's was
    const std::vector<std::vector<std::string>> expected = {{"cnt", "99 'c'", "0x08"},
                                                            {"cnt", "11 '.'", "0x0A"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cells(row), expected[std::size_t(row)]);
    }
}

// The project's watch file as another program (or an earlier version) leaves it: a watch of mix's v
// (regscope.c, in R7) whose spare fields name no function. Opened with the project, it shows mix's v
// inside mix and "not in scope" in main after sum, where R7 holds sum's n.
TEST_F(WatchDropTest, ALocalOfAWatchFileWithoutScopeShowsWhereThePcIsInItsFunction) {
    const std::string project = RegscopeProject();
    Open(project);
    WatchSymbolType v;
    for (const DebugBlockType &b : ModuleTable.at(0).Blocks)
        for (const LegacySymbolType &s : b.Symbols)
            if (s.Name == "v") {
                v.Name = s.Name;
                v.Address = s.Address;
                v.Space = s.Space;
                v.TypeCode = s.TypeCode;
                v.Local = 1;
            }
    ASSERT_EQ(v.Name, "v");
    ASSERT_EQ(v.Space, MS_REGISTERS);
    CloseProject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LegacyWatchLists other;
    other.WatchList.push_back(v);
    const std::vector<std::uint8_t> file = EncodeLegacyWatches(other);
    main_test::WriteText(scratch_.dir() / "DROP.WCH", std::string(file.begin(), file.end()));
    Open(project);
    ASSERT_EQ(LegacyNames(), std::vector<std::string>{"v"});
    for (const std::uint32_t stop : {InMix, AfterSum}) {
        ASSERT_NO_FATAL_FAILURE(RunTo(stop));
        EXPECT_EQ(GridText(0, 2), stop == InMix ? "89 'Y'" : "not in scope");
    }
}

// The OMF-51 program of tests/debuginfo/fixtures/watch (omfwatch.omf) is rebuilt while its project is
// closed: g moves from 0x30 to 0x31, the statics count of modules A and B change places, main's i moves
// from 0x08 to 0x09. Watches of g, B's count and main's i, dropped on the window, written with the
// project's close and read back as it opens again, show each its own variable at its new place.
TEST_F(WatchDropTest, DefaultWatchesShowTheirOwnVariablesInAProgramRebuiltWhileTheProjectWasClosed) {
    const path fixtures = "tests/debuginfo/fixtures/watch";
    const std::string project = Project(fixtures, {"omfwatch.omf"}, "omfwatch.omf", "OMF");
    Open(project);
    ASSERT_FALSE(LegacySymbolMode);
    EXPECT_TRUE(Drop("MAIN/g"));
    EXPECT_TRUE(Drop("B/count"));
    EXPECT_TRUE(Drop("MAIN/main/i"));
    ASSERT_EQ(WatchDebugList.size(), 3u);
    CloseProject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main_test::fs::copy_file(main_test::SourceDir() / fixtures / "omfwatch_rebuilt.omf",
                             scratch_.dir() / "omfwatch.omf",
                             main_test::fs::copy_options::overwrite_existing);
    Open(project);
    ASSERT_EQ(WatchDebugList.size(), 3u);
    constexpr std::uint32_t Stop = 0x2D; // SJMP $ after the moves that set every variable
    ASSERT_NO_FATAL_FAILURE(RunTo(Stop));
    const std::vector<std::vector<std::string>> expected = {
        {"g", "33 '!'", "0x31"}, {"count", "9 '.'", "0x40"}, {"i", "7 '.'", "0x09"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cells(row), expected[std::size_t(row)]);
    }
}

} // namespace
