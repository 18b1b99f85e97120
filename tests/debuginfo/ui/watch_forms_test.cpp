// The watch windows under the offscreen platform: rows as the lists give them, red for changed values,
// unfolding by double-click, the project's watch file read at opening and written at closing, the
// one entry the explorers use, which opens the window of the model first, the board's reads before
// a hardware project's values are shown, and the auto refresh during a run, which shows what the run
// thread read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>

#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/WatchText.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchOpeners.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/AutoRefresh.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProgramFiles.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/TargetOps.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "tests/support/refresh_clock.h"

namespace {

using testing_support::SecondPerReading;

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
        // What the main window's opener does here (the hooks wiring test checks its own).
        OpenWatchWindow = [this] { OpenWatchForm(area_.get()); };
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

// Both windows' save and load dialogs, as the choosers build them (checked unshown: exec() would
// wait for a user): the watch-file filter, the default extension that a name typed without one gets,
// and the question before an existing file is overwritten.
TEST_F(WatchForms, FileDialogsOfferWatchFilesWithTheirExtension) {
    for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
        SCOPED_TRACE(mode == QFileDialog::AcceptSave ? "save" : "load");
        const std::unique_ptr<QFileDialog> dialog = MakeWatchFileDialog(area_.get(), mode);
        EXPECT_EQ(dialog->acceptMode(), mode);
        EXPECT_EQ(dialog->defaultSuffix(), "wch");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Watch Symbol File (*.wch)"});
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->fileMode(),
                  mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        EXPECT_FALSE(dialog->isVisible());
    }
    // A name typed without an extension is saved as a watch file; one with an extension is kept.
    const std::unique_ptr<QFileDialog> save = MakeWatchFileDialog(area_.get(), QFileDialog::AcceptSave);
    save->setDirectory(QString::fromStdString(dir_.string()));
    save->selectFile("Watches");
    ASSERT_EQ(save->selectedFiles().size(), 1);
    EXPECT_EQ(save->selectedFiles().front().toStdString(), (dir_ / "Watches.wch").string());
    save->selectFile("Watches.txt");
    ASSERT_EQ(save->selectedFiles().size(), 1);
    EXPECT_EQ(save->selectedFiles().front().toStdString(), (dir_ / "Watches.txt").string());
}

// An add selects the last row; "Delete" selects the row above and forgets the remembered item; the
// auto refresh rewrites only the value cells of scalar and pointer watches.
TEST_F(WatchForms, LegacyAddSelectsTheLastRowDeleteTheRowAboveAndAutoRefreshWritesValuesOnly) {
    LegacySymbolMode = true;
    ProjectSettings.FileType = FT_CDB;
    DebugModuleType m;
    m.Name = "t";
    ModuleTable = {m};
    for (const char *name : {"a", "b", "c"})
        AddSymbolToWatchWindow(0, LegacySymbolType{name, 0x20, MS_XDATA, T_UCHAR, 0, 0}, nullptr);
    ASSERT_NE(WatchForm, nullptr);
    WatchGrid *grid = WatchForm->Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 2); // each add selects the last row
    grid->setCurrentCell(0, 1);
    AddSymbolToWatchWindow(0, LegacySymbolType{"c", 0x20, MS_XDATA, T_UCHAR, 0, 0}, nullptr);
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(WatchForm->Remembered().Watch, 0u); // the row clicked last is still the one remembered
    grid->DeleteKey();
    ASSERT_EQ(grid->rowCount(), 3);
    grid->setCurrentCell(1, 1);
    grid->setCurrentCell(2, 1);
    EXPECT_EQ(WatchForm->Remembered().Kind, LegacyItemKind::Watch);
    EXPECT_EQ(WatchForm->Remembered().Watch, 2u);
    grid->DeleteKey();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(WatchForm->Remembered().Kind, LegacyItemKind::None);

    XdataMemory.Data[0x20] = 0x41;
    grid->item(0, 1)->setText("kept");
    WatchForm->ShowWatchValues();
    EXPECT_EQ(Cell(grid, 0, 2), " 65 'A'");
    EXPECT_EQ(Cell(grid, 1, 2), " 65 'A'");
    EXPECT_EQ(Cell(grid, 0, 1), "kept"); // nothing but the values is rewritten
}

// A stand-in for the target link: each fetch copies the board's external bytes into the image.
struct FakeBoard {
    static inline std::vector<std::uint8_t> Xdata;
    static inline int Fetches = 0;
    static inline std::vector<std::thread::id> FetchThreads;
    static inline std::vector<std::pair<std::uint32_t, std::uint32_t>> Objects;
    static void Fetch() {
        ++Fetches;
        FetchThreads.push_back(std::this_thread::get_id());
        std::copy(Xdata.begin(), Xdata.end(), XdataMemory.Data.begin());
    }
    // One object's read: only its bytes come from the board.
    static void FetchObject(std::uint32_t address, std::uint32_t count) {
        ++Fetches;
        Objects.emplace_back(address, count);
        for (std::uint32_t a = address; a < address + count && a < Xdata.size(); ++a)
            XdataMemory.Data[a] = Xdata[a];
    }
};

class WatchBoardFetchForms : public WatchForms, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        WatchForms::SetUp();
        ProjectSettings.TargetType = GetParam() ? 1 : 0;
        // The program's own wiring to the link, whose table reads the fake board.
        InstallTargetLink();
        TargetOps.FetchWatchDebugMemory = FakeBoard::Fetch;
        TargetOps.ReadXdm = FakeBoard::FetchObject;
        FakeBoard::Xdata.assign(0x100, 0);
        FakeBoard::Objects.clear();
        FakeBoard::Fetches = 0;
        FakeBoard::FetchThreads.clear();
    }
    bool Hardware() const { return GetParam(); }
    // The value the window must show: the board's in a hardware project, the image's in a simulator.
    std::uint8_t Expected(std::uint32_t address) const {
        return Hardware() ? FakeBoard::Xdata[address] : XdataMemory.Data[address];
    }
    // An unsigned char's Default text (printable values only).
    std::string CharText(std::uint32_t address) const {
        return std::to_string(Expected(address)) + " '" + char(Expected(address)) + "'";
    }
};

// Adding, unfolding, each refresh and loading a file read the board once first in a hardware project,
// never in a simulator project; the values shown are the board's.
TEST_P(WatchBoardFetchForms, DefaultWindowShowsTheBoardsValues) {
    FakeBoard::Xdata[0x10] = 0x41;
    FakeBoard::Xdata[0x21] = 0x33;
    XdataMemory.Data[0x10] = 0x61;
    XdataMemory.Data[0x21] = 0x62;
    AddSymbolToWatchWindow(DebugSymbolType{"c", 0x10, T_UCHAR, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_NE(WatchDebugForm, nullptr);
    WatchGrid *grid = WatchDebugForm->Grid();
    EXPECT_EQ(Cell(grid, 0, 2).toStdString(), CharText(0x10));
    AddSymbolToWatchWindow(DebugSymbolType{"arr", 0x20, T_ARRAYS, 0, MS_XDATA, 0, 0, 0}, false);
    grid->setCurrentCell(1, 1);
    const int before = FakeBoard::Fetches;
    grid->Toggle();
    EXPECT_EQ(FakeBoard::Fetches, before + (Hardware() ? 1 : 0));
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(Cell(grid, 3, 2).toStdString(), CharText(0x21));

    FakeBoard::Xdata[0x10] = 0x42;
    for (void (TWatchDebugForm::*update)() : {&TWatchDebugForm::RunUpdate, &TWatchDebugForm::ResetUpdate}) {
        const int fetches = FakeBoard::Fetches;
        (WatchDebugForm->*update)();
        EXPECT_EQ(FakeBoard::Fetches, fetches + (Hardware() ? 1 : 0));
    }
    EXPECT_EQ(Cell(grid, 0, 2).toStdString(), CharText(0x10));

    // Saved, then reopened over a board that has moved on: the window shows what the file stored until
    // the next RunUpdate reads the board and paints the change red.
    const std::string stored = CharText(0x10);
    WatchDebugForm->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(WatchDebugForm, nullptr);
    FakeBoard::Xdata[0x10] = 0x43;
    OpenWatchWindow();
    ASSERT_NE(WatchDebugForm, nullptr);
    EXPECT_EQ(Cell(WatchDebugForm->Grid(), 0, 2).toStdString(), stored);
    EXPECT_NE(WatchDebugForm->Grid()->item(0, 2)->foreground().color(), QColor(Qt::red));
    WatchDebugForm->RunUpdate();
    EXPECT_EQ(Cell(WatchDebugForm->Grid(), 0, 2).toStdString(), CharText(0x10));
    EXPECT_EQ(WatchDebugForm->Grid()->item(0, 2)->foreground().color() == QColor(Qt::red), Hardware());
}

// The legacy model with one module: the byte `g` at external 0x30, `board` on the board and `image` in
// the simulator's memory, added to the legacy watch window.
void WatchLegacyByte(uint8_t board, uint8_t image) {
    LegacySymbolMode = true;
    ProjectSettings.FileType = FT_CDB;
    DebugModuleType m;
    m.Name = "t";
    ModuleTable = {m};
    FakeBoard::Xdata[0x30] = board;
    XdataMemory.Data[0x30] = image;
    AddSymbolToWatchWindow(0, LegacySymbolType{"g", 0x30, MS_XDATA, T_UCHAR, 0, 0}, nullptr);
}

// Each rebuild of the legacy grid reads every watch in external memory on its own, just before it is
// shown; watches elsewhere are not read.
TEST_P(WatchBoardFetchForms, LegacyWindowReadsEachExternalWatchAsItIsShown) {
    WatchLegacyByte(77, 53);
    ASSERT_NE(WatchForm, nullptr);
    EXPECT_TRUE(Cell(WatchForm->Grid(), 0, 2).trimmed().startsWith(QString::number(Expected(0x30))))
        << Cell(WatchForm->Grid(), 0, 2).toStdString();
    AddSymbolToWatchWindow(0, LegacySymbolType{"d", 0x30, MS_DATA, T_UINT, 0, 0}, nullptr);
    AddSymbolToWatchWindow(0, LegacySymbolType{"w", 0x40, MS_XDATA, T_UINT, 0, 0}, nullptr);
    FakeBoard::Xdata[0x30] = 88;
    const int fetches = FakeBoard::Fetches;
    FakeBoard::Objects.clear();
    RefreshWatchWindow();
    EXPECT_EQ(FakeBoard::Fetches, fetches + (Hardware() ? 2 : 0));
    if (Hardware()) {
        EXPECT_EQ(FakeBoard::Objects,
                  (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x30, 1}, {0x40, 2}}));
    }
    EXPECT_TRUE(Cell(WatchForm->Grid(), 0, 2).trimmed().startsWith(QString::number(Expected(0x30))))
        << Cell(WatchForm->Grid(), 0, 2).toStdString();
}

// While a command runs, the command thread owns the link (a run to an address holds it until the stop):
// the window shows the images and reads nothing, so the main thread never waits for the run; the
// command's end reads again.
TEST_P(WatchBoardFetchForms, NothingIsReadWhileACommandRuns) {
    static bool running;
    running = true;
    WatchBoardFetch.CommandRunning = [] { return running; };
    FakeBoard::Xdata[0x10] = 0x41;
    XdataMemory.Data[0x10] = 0x61;
    AddSymbolToWatchWindow(DebugSymbolType{"c", 0x10, T_UCHAR, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_NE(WatchDebugForm, nullptr);
    WatchDebugForm->RunUpdate();
    EXPECT_EQ(FakeBoard::Fetches, 0);
    EXPECT_EQ(Cell(WatchDebugForm->Grid(), 0, 2).toStdString(), "97 'a'");
    running = false;
    WatchDebugForm->RunUpdate();
    EXPECT_EQ(FakeBoard::Fetches, Hardware() ? 1 : 0);
    EXPECT_EQ(Cell(WatchDebugForm->Grid(), 0, 2).toStdString(), CharText(0x10));
}

// One auto refresh of the watch window on a command thread while the test serves the main thread.
// Returns the thread that ran it.
std::thread::id AutoRefreshOnACommandThread() {
    platform::MainThreadPump pump;
    std::thread command(RunRefresh);
    const std::thread::id id = command.get_id();
    pump.RunOne();
    command.join();
    return id;
}

// During a run the window shows, changes red, what the run thread read from the board, and the main
// thread reads nothing: it serves the run thread, which waits for it. A simulator project reads nothing.
TEST_P(WatchBoardFetchForms, AutoRefreshShowsWhatTheRunThreadRead) {
    TargetOps.FetchWatchDebugMemory = FakeBoard::Fetch;
    TargetOps.FetchWatchMemory = FakeBoard::Fetch;
    MainHooks.AutoRefreshViews[AR_WATCH] = ShowAutoRefreshedWatches;
    AutoRefreshWatch = {true, 0.0};
    SetRefreshClock(SecondPerReading);
    FakeBoard::Xdata[0x10] = 0x41;
    XdataMemory.Data[0x10] = 0x41;
    AddSymbolToWatchWindow(DebugSymbolType{"c", 0x10, T_UCHAR, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_NE(WatchDebugForm, nullptr);
    const int before = FakeBoard::Fetches;
    const std::size_t threadsBefore = FakeBoard::FetchThreads.size();
    FakeBoard::Xdata[0x10] = 0x42;                     // the board's program moved on
    XdataMemory.Data[0x10] = Hardware() ? 0x41 : 0x43; // the simulator's did too
    const std::thread::id runThread = AutoRefreshOnACommandThread();
    EXPECT_EQ(FakeBoard::Fetches, before + (Hardware() ? 1 : 0));
    for (std::size_t k = threadsBefore; k < FakeBoard::FetchThreads.size(); ++k)
        EXPECT_EQ(FakeBoard::FetchThreads[k], runThread);
    WatchGrid *grid = WatchDebugForm->Grid();
    EXPECT_EQ(Cell(grid, 0, 2).toStdString(), Hardware() ? "66 'B'" : "67 'C'");
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), QColor(Qt::red));

    // The legacy window the same way, over its own list.
    WatchDebugForm->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WatchLegacyByte(77, 77);
    ASSERT_NE(WatchForm, nullptr);
    const int legacyBefore = FakeBoard::Fetches;
    const std::size_t legacyThreads = FakeBoard::FetchThreads.size();
    FakeBoard::Xdata[0x30] = 88;
    XdataMemory.Data[0x30] = Hardware() ? 77 : 99;
    const std::thread::id legacyRun = AutoRefreshOnACommandThread();
    EXPECT_EQ(FakeBoard::Fetches, legacyBefore + (Hardware() ? 1 : 0));
    for (std::size_t k = legacyThreads; k < FakeBoard::FetchThreads.size(); ++k)
        EXPECT_EQ(FakeBoard::FetchThreads[k], legacyRun);
    EXPECT_TRUE(Cell(WatchForm->Grid(), 0, 2).trimmed().startsWith(Hardware() ? "88" : "99"))
        << Cell(WatchForm->Grid(), 0, 2).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProjectType, WatchBoardFetchForms, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Hardware" : "Simulator"; });

// The watch windows beside a Run whose program writes every 64 KB page of external memory, each past the
// memory's end when it first comes, so that the run lengthens (moves) the memory as the windows work. The
// main thread reads nothing then: what the user adds, unfolds or rebuilds shows no value until the run
// hands the model over for it at its next boundary, and then the value the memory held there.
class WatchesBesideARun : public WatchForms {
  protected:
    static constexpr std::uint64_t Stretch = 10000; // instructions between two boundaries of a run

    void SetUp() override {
        WatchForms::SetUp();
        const std::vector<std::uint8_t> program = {
            0xE5, 0x83, // MOV A,DPH
            0xF0,       // MOVX @DPTR,A
            0x05, 0x83, // INC DPH
            0xE5, 0x83, // MOV A,DPH
            0x70, 0xF7, // JNZ 0000h
            0x05, 0x93, // INC DPX
            0x80, 0xF3, // SJMP 0000h
        };
        CodeMemory = PrgMemType();
        CodeMemory.resize(0x100);
        SizeCodeArrays(CodeMemory.size());
        std::copy(program.begin(), program.end(), CodeMemory.data());
        SimReset();
        XdataMemory.Data.assign(0x800, 0);
        ProjectSettings.ProjectOpen = 1;
        SetProjectReady(true);
    }
    void TearDown() override {
        StopAndJoinCommands();
        WatchForms::TearDown();
    }
    // Starts a Run of `stretches` stretches; each boundary hands `atBoundary` to the main thread.
    void StartRun(std::uint64_t stretches, std::function<void()> atBoundary) {
        SetRefreshClock(SecondPerReading);
        AutoRefreshBank0 = {true, 0.0};
        atBoundary_ = std::move(atBoundary);
        MainHooks.AutoRefreshViews[AR_BANK0] = [this] { atBoundary_(); };
        SetSimRunBound(stretches * Stretch);
        ASSERT_TRUE(StartDebugCommand(DC_RUN));
    }
    // Serves the run's hand-overs until `shown` holds; false when the run ended first.
    bool ServeUntil(const std::function<bool()> &shown) {
        while (CommandRunning() && !shown())
            pump_.RunOne();
        return shown();
    }
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }
    // The value text of a default-model row as the memory gives it now (the main thread has the model).
    static std::string ValueNow(const WatchType &row) {
        WatchType probe = row;
        ReadWatchValue(probe);
        return WatchDebugCells(probe).Value;
    }

    platform::MainThreadPump pump_;
    std::function<void()> atBoundary_;
};

// Symbol Explorer's Add (the one entry of the drop and the explorers) and the unfolding of an array.
TEST_F(WatchesBesideARun, AddedAndUnfoldedRowsShowTheValuesOfTheRunsNextHandOver) {
    ProjectSettings.FileType = FT_OMF2;
    AddSymbolToWatchWindow(DebugSymbolType{"arr", 0x201000, T_ARRAYS, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_NE(WatchDebugForm, nullptr);
    WatchGrid *grid = WatchDebugForm->Grid();
    // At each boundary, in its hand-over: what every row's value is in the memory then, and what it shows.
    std::vector<std::string> now, shown;
    StartRun(20, [&] {
        now.clear();
        shown.clear();
        for (std::size_t i = 0; i < WatchDebugList.size(); ++i) {
            now.push_back(ValueNow(WatchDebugList[i]));
            shown.push_back(Cell(grid, int(i), 2).toStdString());
        }
    });
    pump_.RunOne(); // the first boundary: the run goes on beside the test from here

    // A row not read yet has no value ("?").
    AddSymbolToWatchWindow(DebugSymbolType{"c", 0x0F1000, T_UCHAR, 0, MS_XDATA, 0, 0, 0}, false);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 1, 2).toStdString(), "?") << "read beside the run";
    grid->setCurrentCell(0, 1);
    grid->Toggle();
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(Cell(grid, 1, 1).toStdString(), "  [0]");
    for (int row : {1, 2, 3, 4})
        EXPECT_EQ(Cell(grid, row, 2).toStdString(), "?") << "row " << row << " read beside the run";

    // The run's next boundary hands the model over for them, then for its refresh, where they show what
    // the memory holds (the run has not moved on in between).
    ASSERT_TRUE(ServeUntil([&] { return Cell(grid, 4, 2) != "?"; }));
    now.clear();
    ASSERT_TRUE(ServeUntil([&] { return !now.empty(); }));
    EXPECT_EQ(shown, now);
    Finish();
}

// The legacy window rebuilds its grid after an add, a format change, a Delete and at its opening: beside
// the run its values are empty until the run's next boundary, which rebuilds it with the memory's values.
TEST_F(WatchesBesideARun, TheLegacyWindowsRebuildsShowTheValuesOfTheRunsNextHandOver) {
    LegacySymbolMode = true;
    ProjectSettings.FileType = FT_CDB;
    DebugModuleType m;
    m.Name = "t";
    ModuleTable = {m};
    AddSymbolToWatchWindow(0, LegacySymbolType{"g", 0x1000, MS_XDATA, T_UCHAR, 0, 0}, nullptr);
    AddSymbolToWatchWindow(0, LegacySymbolType{"h", 0x2000, MS_XDATA, T_UINT, 0, 0}, nullptr);
    ASSERT_NE(WatchForm, nullptr);
    const auto grid = [] { return WatchForm->Grid(); };
    std::vector<std::string> now;
    StartRun(20, [&] {
        now.clear();
        for (const LegacyWatchRow &row : BuildLegacyWatchRows())
            now.push_back(row.Value);
    });
    pump_.RunOne(); // the first boundary: the run goes on beside the test from here
    const auto values = [&] {
        std::vector<std::string> texts;
        for (int row = 0; row < grid()->rowCount(); ++row)
            texts.push_back(Cell(grid(), row, 2).toStdString());
        return texts;
    };
    const auto empty = [&] {
        const std::vector<std::string> texts = values();
        return std::all_of(texts.begin(), texts.end(), [](const std::string &t) { return t.empty(); });
    };
    const std::vector<std::pair<std::string, std::function<void()>>> rebuilds = {
        {"add",
         [] {
             AddSymbolToWatchWindow(0, LegacySymbolType{"k", 0x3000, MS_XDATA, T_UCHAR, 0, 0}, nullptr);
         }},
        {"format",
         [&] {
             grid()->setCurrentCell(0, 1);
             grid()->CycleKey();
         }},
        {"delete",
         [&] {
             grid()->setCurrentCell(1, 1);
             grid()->DeleteKey();
         }},
        {"opening",
         [&] {
             WatchForm->close();
             QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             OpenWatchWindow();
             ASSERT_NE(WatchForm, nullptr);
         }},
    };
    for (const auto &[name, rebuild] : rebuilds) {
        rebuild();
        ASSERT_GT(grid()->rowCount(), 0) << name;
        EXPECT_TRUE(empty()) << name << ": read beside the run";
        ASSERT_TRUE(ServeUntil([&] { return !empty(); })) << name;
        now.clear();
        ASSERT_TRUE(ServeUntil([&] { return !now.empty(); })) << name;
        EXPECT_EQ(values(), now) << name;
    }
    Finish();
}

} // namespace
