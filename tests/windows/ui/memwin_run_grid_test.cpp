// The internal RAM and SFR grids beside a Run: the Run's model changes in a hand-over, the user then
// resizes the windows and changes their formats while the Run goes on. The cells keep the last reading
// (in their new size and format) until the Run's next boundary has handed the model over, and show the
// byte then: a grid reads nothing the command is writing.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <string>
#include <vector>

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
    };
    const Cell cells[] = {{ram, Counter, "UnsigDecMemFormat"}, {sfr, SfrAddrB, "MemUnsigDec"}};
    const auto texts = [&cells] {
        std::vector<std::string> shown;
        for (const Cell &cell : cells)
            shown.push_back(TextOf(cell.Window, cell.Address));
        return shown;
    };
    ASSERT_EQ(texts(), (std::vector<std::string>{"0x00", "0x00"}));
    // The program waits for ever; the test changes the bytes in the hand-over of the boundary after it
    // asked for the change.
    int change = 0, changed = 0;
    ASSERT_NO_FATAL_FAILURE(StartRun([&](int) {
        if (change == changed) return;
        changed = change;
        CpuState.Iram[Counter].Value = uint8_t(0x40 + change);
        SfrAt(SfrAddrB).Value = uint8_t(0x50 + change);
    }));
    // The boundary after the next one has handed the model over after the user's change at the latest.
    const auto nextBoundaries = [this] {
        const int now = boundary_;
        ASSERT_TRUE(WaitFor([&] { return boundary_ >= now + 2; }));
    };

    // A new width beside the run, nothing served in between.
    change = 1;
    ASSERT_TRUE(WaitFor([&] { return changed == 1; }));
    for (const Cell &cell : cells) {
        auto *frame = qobject_cast<QMdiSubWindow *>(cell.Window->parentWidget());
        ASSERT_NE(frame, nullptr);
        const int columns = cell.Window->Grid()->Model()->columnCount();
        frame->resize(frame->width() + 64, frame->height());
        ASSERT_NE(cell.Window->Grid()->Model()->columnCount(), columns) << "resized";
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"0x00", "0x00"})) << "read beside the run";
    ASSERT_NO_FATAL_FAILURE(nextBoundaries());
    EXPECT_EQ(texts(), (std::vector<std::string>{"0x41", "0x51"}));

    // A new format beside the run.
    change = 2;
    ASSERT_TRUE(WaitFor([&] { return changed == 2; }));
    for (const Cell &cell : cells)
        cell.Window->MenuClick(cell.Format);
    EXPECT_EQ(texts(), (std::vector<std::string>{"65", "81"})) << "read beside the run";
    ASSERT_NO_FATAL_FAILURE(nextBoundaries());
    EXPECT_EQ(texts(), (std::vector<std::string>{"66", "82"}));
    ASSERT_NO_FATAL_FAILURE(StopAndWait());
}

} // namespace
