// The external window's published address range: its rule, the timer that reads the target
// only when the range or the columns changed, and the range read from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/XramDialogs.h"
#include "app/windows/XramWindow.h"

namespace {

TEST(XramRange, FromTheVisibleRows) {
    struct Case {
        uint8_t page;
        int n;
        int top;
        int visible;
        uint32_t low;
        uint32_t high;
    };
    const Case cases[] = {
        {0, 16, 0, 10, 0x000000, 0x000100},        {0, 16, 1, 10, 0x000000, 0x000100},
        {0, 16, 5, 10, 0x000000, 0x000200},        {0, 16, 16, 10, 0x000100, 0x000200},
        {0xFF, 16, 4090, 10, 0xFFFF00, 0x1000000}, {0xFF, 17, 3850, 12, 0xFFFF00, 0x1000000},
        {1, 17, 0, 0, 0x010000, 0x010100},         {3, 16, 4095, 1, 0x03FF00, 0x040100}, // into the next page
        {0, 1, 0, 0, 0x000000, 0x000100},          {2, 122, 100, 30, 0x022F00, 0x023F00},
    };
    for (const Case &c : cases) {
        const XramRangeType r = XramRangeFor(c.page, c.n, c.top, c.visible);
        EXPECT_EQ(r.XramLowAddr, c.low) << int(c.page) << " " << c.top;
        EXPECT_EQ(r.XramHighAddr, c.high) << int(c.page) << " " << c.top;
    }
}

int TargetReads = 0;

class XramTimer : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        TargetReads = 0;
        MemoryWindowHooks.TargetReadXdm = [] { ++TargetReads; };
        ProjectSettings.TargetType = 1;
    }
};

TEST_F(XramTimer, ReadsOnlyWhenTheRangeOrTheColumnsChanged) {
    XramWindow xram;
    XramWinOpen = true;
    EXPECT_EQ(TargetReads, 0); // the view has no size yet
    xram.FormResize(601, 180);
    xram.SetViewport({0, 10, 16});
    xram.Opened();
    EXPECT_EQ(TargetReads, 1);
    // The first tick sees no column count yet: it reads and reloads.
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 2);
    // From then on, only a new range or column count reads.
    EXPECT_FALSE(xram.TimerTick());
    xram.SetViewport({1, 10, 16}); // same range
    EXPECT_FALSE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 2);
    xram.SetViewport({5, 10, 16});
    EXPECT_EQ(LoadXramRange().XramHighAddr, 0x200u); // published by the scroll itself
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 3);
    EXPECT_EQ(XramReadRange()->XramLowAddr, 0u);

    // "Change page.." in a hardware project only waits for the timer, which reads the new page.
    XramPageForm page;
    page.PageEditExit("2");
    page.OkButtonClick();
    EXPECT_EQ(TargetReads, 3);
    EXPECT_EQ(LoadXramRange().XramLowAddr, 0x20000u);
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 4);
    EXPECT_EQ(LoadXramRange().XramLowAddr, 0x20000u);

    xram.FormResize(650, 180); // one column more
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 5);
    EXPECT_FALSE(xram.TimerTick());

    xram.FormClose();
    EXPECT_FALSE(XramWinOpen);
    EXPECT_EQ(XramReadRange(), std::nullopt);
}

// Opening a hardware project's window: the image shown before stays until the first tick, which
// reads the target again and paints red what the target changed.
TEST_F(XramTimer, TheFirstTickPaintsRedWhatTheTargetChanged) {
    XdataMemory.Data.assign(0x10000, 0);
    MemoryWindowHooks.TargetReadXdm = [] {
        ++TargetReads;
        XdataMemory.Data[0x21] = 0x5A;
    };
    XramWindow xram;
    xram.FormResize(601, 180); // 16 data columns
    xram.SetViewport({0, 10, 16});
    xram.Opened();
    EXPECT_EQ(TargetReads, 1);
    EXPECT_EQ(xram.Cell(2, 2).Text, "0x00");
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 2);
    EXPECT_EQ(xram.Cell(2, 2).Text, "0x5A");
    EXPECT_EQ(xram.Cell(2, 2).Color, CellColor::Red);
    EXPECT_EQ(xram.Cell(2, 3).Color, CellColor::Black);
    xram.RunUpdate();
    EXPECT_EQ(xram.Cell(2, 2).Color, CellColor::Black);
}

// While a run has the model the window neither reads at opening nor at a tick; the first tick
// after the run reads.
TEST_F(XramTimer, WaitsWhileARunHasTheModel) {
    static bool running = true;
    MemoryWindowHooks.ModelInUse = [] { return running; };
    XramWindow xram;
    xram.FormResize(601, 180);
    xram.SetViewport({5, 10, 16});
    xram.Opened();
    EXPECT_FALSE(xram.TimerTick());
    EXPECT_FALSE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 0);
    EXPECT_EQ(LoadXramRange().XramHighAddr, 0x200u);
    running = false;
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(TargetReads, 1);
    EXPECT_FALSE(xram.TimerTick());
}

// A page shown while a run has the model is read where memory holds it and as 0 past its end, but the
// memory is not lengthened: the run's step may be writing it. Once the run is over the page grows it.
TEST_F(XramTimer, APageShownWhileARunHasTheModelLeavesTheMemoryItsLength) {
    static bool running = true;
    MemoryWindowHooks.ModelInUse = [] { return running; };
    XdataMemory.Data.assign(0x100, 0x11);
    XramWindow xram;
    xram.FormResize(601, 180);
    EXPECT_EQ(xram.Cell(0, 1).Text, "0x11");
    EXPECT_EQ(xram.Cell(16, 1).Text, "0x00");
    xram.GoTo(0x50000);
    EXPECT_EQ(xram.Cell(0, 1).Text, "0x00");
    EXPECT_EQ(XdataMemory.Data.size(), 0x100u);
    running = false;
    xram.GoTo(0x50000);
    EXPECT_EQ(XdataMemory.Data.size(), 0x60000u);
}

TEST_F(XramTimer, SimulatorProjectsNeverRead) {
    ProjectSettings.TargetType = 0;
    XramWindow xram;
    xram.FormResize(601, 180);
    xram.SetViewport({0, 10, 16});
    xram.Opened();
    EXPECT_TRUE(xram.TimerTick()); // no column count seen yet
    EXPECT_FALSE(xram.TimerTick());
    xram.SetViewport({40, 10, 16});
    EXPECT_TRUE(xram.TimerTick());
    EXPECT_EQ(xram.MenuClick("RefreshItem"), GridAction::Repaint);
    EXPECT_EQ(TargetReads, 0);
}

// Another thread reads the range while the GUI thread republishes it: every pair read is one
// that was published, never the low end of one and the high end of another.
TEST_F(XramTimer, PublishedRangeIsReadWhole) {
    XramWindow xram;
    XramWinOpen = true;
    xram.FormResize(601, 180);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            if (const std::optional<XramRangeType> r = XramReadRange()) {
                const bool first = r->XramLowAddr == 0x000000 && r->XramHighAddr == 0x000100;
                const bool second = r->XramLowAddr == 0x7F0000 && r->XramHighAddr == 0x7F1100;
                if (!first && !second) ++torn;
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        XramPage = i % 2 ? 0x7F : 0;
        xram.SetViewport({0, i % 2 ? 256 : 10, 16});
        xram.GetLowHighAddr();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
