// The trace window under the offscreen platform: its grid shows the trace listing, selects the newest
// entry, empties on reset and clears its open flag when closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "app/disasm/ui/TraceWin.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

QApplication &App() {
    static int argc = 1;
    static char name[] = "disasm_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class TraceWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ResetGlobalState();
        SetSoftwareTrace(true);
    }
    void TearDown() override {
        delete form_;
        ResetGlobalState();
    }
    TTraceForm *Open() {
        form_ = new TTraceForm();
        form_->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        form_->show();
        return form_;
    }
    static std::string Cell(QTableWidget *grid, int row, int column) {
        QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    TTraceForm *form_ = nullptr;
};

TEST_F(TraceWinTest, OpensWithOneEmptyRowAndNothingSelected) {
    TTraceForm *form = Open();
    EXPECT_EQ(form->windowTitle(), "Code Execution Trace");
    EXPECT_TRUE(TraceWinOpen);
    EXPECT_EQ(TraceForm, form);
    form->TraceUpdate();
    EXPECT_EQ(form->Grid()->rowCount(), 1);
    EXPECT_EQ(form->Grid()->columnCount(), 4);
    EXPECT_TRUE(form->Grid()->selectedItems().isEmpty());
}

TEST_F(TraceWinTest, ListsTheRingAndSelectsTheNewestEntry) {
    LoadCode({0x02, 0x12, 0x34, 0xB6, 0x12, 0xFE});
    AddTraceEntry(0);
    AddTraceEntry(3);
    TTraceForm *form = Open();
    form->TraceUpdate();
    QTableWidget *grid = form->Grid();
    ASSERT_EQ(grid->rowCount(), 3); // two entries and the empty row after them
    EXPECT_EQ(Cell(grid, 0, 0), "-2");
    EXPECT_EQ(Cell(grid, 0, 1), "0x0000");
    EXPECT_EQ(Cell(grid, 0, 2).substr(0, 20), "021234  LJMP  0x1234");
    EXPECT_EQ(Cell(grid, 1, 0), "-1");
    EXPECT_EQ(Cell(grid, 1, 2).substr(0, 30), "B612FE  CJNE  @R0, #0x12, 0xFE");
    EXPECT_EQ(Cell(grid, 2, 0), "");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->columnWidth(1), 60);

    // A second update lists the ring anew, not after the old rows.
    AddTraceEntry(0);
    form->TraceUpdate();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(Cell(grid, 0, 0), "-3");
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(TraceWinTest, AShorterListingLeavesNoOldTextBehind) {
    LoadCode({0x02, 0x12, 0x34, 0xB6, 0x12, 0xFE});
    for (uint32_t address : {0u, 3u, 0u})
        AddTraceEntry(address);
    TTraceForm *form = Open();
    form->TraceUpdate();
    ResetTrace(); // without the window's reset: the next listing is one entry long
    AddTraceEntry(3);
    form->TraceUpdate();
    QTableWidget *grid = form->Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 0), "-1");
    EXPECT_EQ(Cell(grid, 0, 2).substr(0, 30), "B612FE  CJNE  @R0, #0x12, 0xFE");
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_EQ(Cell(grid, 1, column), "") << column;
    EXPECT_EQ(grid->currentRow(), 0);
}

TEST_F(TraceWinTest, TwentyFourBitCore) {
    UseArchitecture(ARCH_FENWICK);
    LoadCode({0x90, 0x12, 0x34, 0x56});
    AddTraceEntry(0);
    TTraceForm *form = Open();
    form->TraceUpdate();
    EXPECT_EQ(Cell(form->Grid(), 0, 1), "0x000000");
    EXPECT_EQ(Cell(form->Grid(), 0, 2).substr(0, 30), "90123456  MOV   DPTR, 0x123456");
    EXPECT_EQ(form->Grid()->columnWidth(1), 70);
}

TEST_F(TraceWinTest, ResetEmptiesTheGrid) {
    LoadCode({0x00});
    AddTraceEntry(0);
    TTraceForm *form = Open();
    form->TraceUpdate();
    ResetTrace();
    form->TraceReset();
    EXPECT_EQ(form->Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(form->Grid(), 0, 0), "");
}

TEST_F(TraceWinTest, OpenedDuringACommandItListsInTheHandOverOfTheCommandsBoundary) {
    LoadCode({0x02, 0x12, 0x34});
    AddTraceEntry(0);
    BeginCommandEdits();
    TTraceForm *form = Open();
    form->TraceUpdate();
    // The command switches banks and writes the ring: the window decodes nothing meanwhile.
    EXPECT_EQ(form->Grid()->rowCount(), 1);
    {
        const ModelHandOver asTheCommand;
        ApplyPendingEdits(); // the command's next boundary, whose hand-over runs at once here
    }
    ASSERT_EQ(form->Grid()->rowCount(), 2);
    EXPECT_EQ(Cell(form->Grid(), 0, 2).substr(0, 20), "021234  LJMP  0x1234");
    // A reset before the command lists it: the window stays empty.
    form->TraceUpdate();
    form->TraceReset();
    {
        const ModelHandOver asTheCommand;
        ApplyPendingEdits();
    }
    EXPECT_EQ(form->Grid()->rowCount(), 1);
    EndCommandEdits(false);
}

TEST_F(TraceWinTest, CloseClearsTheOpenFlag) {
    TTraceForm *form = Open();
    form->close();
    EXPECT_FALSE(TraceWinOpen);
    EXPECT_EQ(TraceForm, nullptr);
}

} // namespace
