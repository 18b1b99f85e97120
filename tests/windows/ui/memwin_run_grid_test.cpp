// The internal RAM and SFR grids beside a Run: the Run's model changes in a hand-over, the user then
// resizes the windows and changes their formats while the Run goes on. The cells keep the last reading
// (in their new size and format) until the Run's next boundary has handed the model over, and show the
// byte then: a grid reads nothing the command is writing.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <string>

#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "tests/windows/ui/run_project.h"

namespace {

using main_test::WaitFor;
using run_test::Counter;

using MemWinRunGridTest = run_test::RunProjectFixture;

TEST_F(MemWinRunGridTest, AResizeOrAFormatBesideARunShowsTheLastReadingUntilTheNextBoundary) {
    ASSERT_NO_FATAL_FAILURE(OpenProject(false));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    TMemoryForm *ram = OpenWindow<TRamForm>(CTL_RAM);
    TMemoryForm *sfr = OpenWindow<TSfrForm>(CTL_SFR);
    ASSERT_TRUE(ram && sfr);
    struct Cell {
        TMemoryForm *Window;
        uint32_t Address;
        const char *Format; // the memory format chosen beside the run
        std::string Old, New, OldFormatted, NewFormatted;
    };
    const Cell cells[] = {{ram, Counter, "UnsigDecMemFormat", "0x00", "0x42", "0", "66"},
                          {sfr, SfrAddrB, "MemUnsigDec", "0x00", "0x43", "0", "67"}};
    for (const Cell &cell : cells)
        ASSERT_EQ(TextOf(cell.Window, cell.Address), cell.Old);
    // The program waits for ever; the test changes the bytes in the hand-over of the first boundary.
    ASSERT_NO_FATAL_FAILURE(StartRun([](int boundary) {
        if (boundary != 1) return;
        CpuState.Iram[Counter].Value = 0x42;
        SfrAt(SfrAddrB).Value = 0x43;
    }));
    ASSERT_TRUE(WaitFor([this] { return boundary_ >= 1; }));

    // Beside the run, nothing served in between: a new width, then a new format.
    for (const Cell &cell : cells) {
        auto *frame = qobject_cast<QMdiSubWindow *>(cell.Window->parentWidget());
        ASSERT_NE(frame, nullptr);
        const int columns = cell.Window->Grid()->Model()->columnCount();
        frame->resize(frame->width() + 64, frame->height());
        ASSERT_NE(cell.Window->Grid()->Model()->columnCount(), columns) << "resized";
        EXPECT_EQ(TextOf(cell.Window, cell.Address), cell.Old) << "read beside the run";
        cell.Window->MenuClick(cell.Format);
        EXPECT_EQ(TextOf(cell.Window, cell.Address), cell.OldFormatted) << "read beside the run";
    }
    // The boundary after the next one has handed the model over after the changes at the latest.
    const int changed = boundary_;
    ASSERT_TRUE(WaitFor([&] { return boundary_ >= changed + 2; }));
    for (const Cell &cell : cells)
        EXPECT_EQ(TextOf(cell.Window, cell.Address), cell.NewFormatted);
    ASSERT_NO_FATAL_FAILURE(StopAndWait());
    for (const Cell &cell : cells) {
        cell.Window->MenuClick(cell.Window == ram ? "HexMemFormat" : "MemHex");
        EXPECT_EQ(TextOf(cell.Window, cell.Address), cell.New);
    }
}

} // namespace
