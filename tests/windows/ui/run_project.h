#pragma once
// The main window over a project whose program waits until internal RAM 0x31 is not zero, then
// increments internal RAM 0x30, B and external RAM 0x0030 once each and loops, in the simulator or on
// a board (qlbsim over USB). The Run's boundaries (every 10,000 instructions in the simulator, every
// 500 ms on a board) are handed to the test on the main thread through bank 3's refresh, where it may
// touch the model: a simulator's Run waits there until the test serves it.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/MainHooks.h"
#include "app/main/TargetLinkWiring.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/ui/MemoryForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/refresh_clock.h"

namespace run_test {

namespace fs = std::filesystem;

constexpr uint8_t Counter = 0x30; // internal RAM, and external RAM 0x0030
constexpr uint8_t Release = 0x31; // internal RAM: the program goes on once it is not zero

const std::vector<uint8_t> CountOnce = {
    0xE5, 0x31,       // MOV A,31h        Release
    0x60, 0xFC,       // JZ 0000h
    0x05, 0x30,       // INC 30h          Counter
    0x05, 0xF0,       // INC B
    0x90, 0x00, 0x30, // MOV DPTR,#0030h  Counter
    0xE0,             // MOVX A,@DPTR
    0x04,             // INC A
    0xF0,             // MOVX @DPTR,A
    0x80, 0xFE,       // SJMP $
};

class RunProjectFixture : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetRefreshClock(testing_support::SecondPerReading);
        AutoRefreshBank3 = {true, 0.0};
        MainHooks.AutoRefreshViews[AR_BANK3] = [this] {
            ++boundary_;
            if (atBoundary_) atBoundary_(boundary_);
        };
    }
    void TearDown() override {
        CloseProject();
        MainWindowFixture::TearDown();
        board_.reset();
        unsetenv("VEXO_QLB_SOCKET");
    }

    // Opens the program as a simulator project, or as a board project on qlbsim.
    void OpenProject(bool board) {
        board_project_ = board;
        const fs::path dir = scratch_.dir();
        main_test::WriteText(dir / "count.bin", std::string(CountOnce.begin(), CountOnce.end()));
        std::string project = main_test::ReadText(
            main_test::SourceDir() / (board ? "data/demo/demo-board.vexo" : "data/demo/demo.vexo"));
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"FILE_TYPE=CDB", "FILE_TYPE=BIN"},
                                       {"FILE_PATH=./demo.cdb", "FILE_PATH=./count.bin"},
                                       {"RUNTOMAIN=TRUE", "RUNTOMAIN=FALSE"}}) {
            const size_t at = project.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            project.replace(at, from.size(), to);
        }
        const std::string file = (dir / "count.vexo").string();
        main_test::WriteText(file, project);
        if (board) {
            board_ = std::make_unique<qlbsim::QlbsimProcess>(std::vector<std::string>{
                "--project", file, "--core-dir", (main_test::SourceDir() / "data/INI").string()});
            ASSERT_TRUE(board_->started());
            setenv("VEXO_QLB_SOCKET", board_->socketPath().c_str(), 1);
            InstallTargetLink();
        }
        ASSERT_NO_FATAL_FAILURE(Open(file));
        ASSERT_EQ(ProjectSettings.TargetType, board ? 1 : 0);
    }

    // No command runs: the counted bytes are 0 in the model (and on the board), the program waits in
    // the simulator and goes on at once on a board, and the CPU is reset.
    void Prepare() {
        ASSERT_FALSE(CommandRunning());
        CpuState.Iram[Counter].Value = 0;
        CpuState.Iram[Release].Value = board_project_ ? 1 : 0;
        SfrAt(SfrAddrB).Value = 0;
        if (XdataMemory.Data.size() <= Counter) XdataMemory.Data.resize(Counter + 1);
        XdataMemory.Data[Counter] = 0;
        if (board_project_) {
            RunEditorHook(EditorHooks.TargetWriteIdm, Counter);
            RunEditorHook(EditorHooks.TargetWriteIdm, Release);
            RunEditorHook(EditorHooks.TargetWriteSfr, SfrAddrB);
            RunEditorHook(EditorHooks.TargetWriteXdm, uint32_t(Counter));
        }
        form_->Action(CTL_RESET)->trigger();
        ASSERT_EQ(CpuState.Pc, 0u);
    }

    // Starts the Run; `atBoundary(n)` runs in the hand-over of its n-th boundary.
    void StartRun(std::function<void(int)> atBoundary = {}) {
        atBoundary_ = std::move(atBoundary);
        boundary_ = 0;
        form_->Action(CTL_RUN)->trigger();
        ASSERT_TRUE(CommandRunning());
    }
    void StopAndWait() {
        form_->Action(CTL_STOP)->trigger();
        ASSERT_TRUE(main_test::WaitFor([] { return !CommandRunning(); }));
    }

    // The memory window an opener shows.
    template <class Form> Form *OpenWindow(ControlId opener) {
        form_->Action(opener)->trigger();
        QApplication::processEvents();
        auto *window = form_->findChild<Form *>();
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The grid cell of `address` in a memory window (on the page shown).
    static QModelIndex IndexOf(TMemoryForm *window, uint32_t address) {
        const QAbstractItemModel *model = window->Grid()->Model();
        const uint32_t offset = address - model->index(0, 0).data(AddressRole).toUInt();
        const int n = model->columnCount();
        const QModelIndex index = model->index(int(offset) / n, int(offset) % n);
        EXPECT_EQ(index.data(AddressRole).toUInt(), address);
        return index;
    }
    static std::string TextOf(TMemoryForm *window, uint32_t address) {
        return IndexOf(window, address).data(Qt::DisplayRole).toString().toStdString();
    }

    std::function<void(int)> atBoundary_;
    int boundary_ = 0;
    bool board_project_ = false;
    std::unique_ptr<qlbsim::QlbsimProcess> board_;
};

} // namespace run_test
