// Breakpoint corners of the three grids over project kind, software trace and the hardware
// records, and "Clear all breakpoints".
#include <gtest/gtest.h>

#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/trace.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"

namespace {

// Counts calls to the hook that sends hardware breakpoint records to the target.
int HardwareSends = 0;

class Marks : public ::testing::Test {
  protected:
    // Each test starts with the counter at zero and the hook installed.
    void SetUp() override {
        ResetGlobalState();
        HardwareSends = 0;
        MemoryWindowHooks.TargetSetHardBreakpoints = [] { ++HardwareSends; };
    }
};

// Each case gives the project kind, the trace switch, whether software breakpoints are set, the
// hardware record's read and write flags, and the mark expected on the tested cell.
struct MarkCase {
    uint8_t targetType;
    bool trace;
    bool soft;
    uint8_t hardRead;
    uint8_t hardWrite;
    bool hardHere; // the hardware record names this cell
    BreakMark mark;
};

// In a kind 0 project software breakpoints always show. In a kind 1 project they show only while
// the software trace is on. A hardware record naming the cell with read or write set shows Hard,
// even over a software mark. A record naming the cell with neither flag shows nothing, and a
// record naming another cell leaves the software mark.
const MarkCase MarkCases[] = {
    {0, false, false, 0, 0, false, BreakMark::None}, {0, false, true, 0, 0, false, BreakMark::Soft},
    {1, false, true, 0, 0, false, BreakMark::None},  {1, true, true, 0, 0, false, BreakMark::Soft},
    {0, false, false, 1, 0, true, BreakMark::Hard},  {0, false, false, 0, 1, true, BreakMark::Hard},
    {1, false, false, 1, 1, true, BreakMark::Hard},  {0, false, true, 1, 0, true, BreakMark::Hard},
    {1, false, true, 0, 1, true, BreakMark::Hard},   {0, false, false, 0, 0, true, BreakMark::None},
    {0, false, true, 1, 0, false, BreakMark::Soft},
};

TEST_F(Marks, CornersByProjectTraceAndRecords) {
    for (const MarkCase &c : MarkCases) {
        ResetGlobalState();
        ProjectSettings.TargetType = c.targetType;
        SetSoftwareTrace(c.trace);
        if (c.soft) {
            // 0x21 in IRAM, SFR 0x90 (index 0x10) and 0x10021 on XRAM page 1 are the cells checked
            // below with 16 data columns: IRAM row 2 column 2, SFR row 1 column 1 and XRAM row 2
            // column 2.
            ASSERT_TRUE(SetRamBreakpoint({0x21, 0, 1, 0, 0, 0}));
            ASSERT_TRUE(SetSfrBreakpoint({0x90, 0, 0, 1, 0, 0}));
            ASSERT_TRUE(SetXramBreakpoint({0x10021, 0, 1, 0, 0, 0}));
        }
        IdmHardBreakpoint = {uint8_t(c.hardHere ? 0x21 : 0x22), 0, c.hardRead, c.hardWrite, 0, 0};
        SfrHardBreakpoint = {uint8_t(c.hardHere ? 0x90 : 0x91), 0, c.hardRead, c.hardWrite, 0, 0};
        XdmHardBreakpoint = {c.hardHere ? 0x10021u : 0x21u, 0, c.hardRead, c.hardWrite, 0, 0};

        RamWindow ram;
        ram.FormResize(569, 400); // 16 data columns
        EXPECT_EQ(ram.Cell(2, 2).Mark, c.mark) << int(c.targetType) << c.trace << c.soft << c.hardHere;
        const bool hardNextDoor = !c.hardHere && (c.hardRead || c.hardWrite);
        EXPECT_EQ(ram.Cell(2, 3).Mark, hardNextDoor ? BreakMark::Hard : BreakMark::None);
        SfrWindow sfr;
        sfr.FormResize(569, 400);
        EXPECT_EQ(sfr.Cell(1, 1).Mark, c.mark);
        // The page is set before the window is built, so the window shows page 1.
        XramPage = 1;
        XramWindow xram;
        xram.FormResize(601, 300);
        EXPECT_EQ(xram.Cell(2, 2).Mark, c.mark);
    }
}

// Marks follow the tables at a repaint: turning the trace on shows the teal corner after it.
TEST_F(Marks, RepaintPicksUpTheTrace) {
    ProjectSettings.TargetType = 1;
    ASSERT_TRUE(SetRamBreakpoint({0x05, 0, 0, 1, 0, 0}));
    RamWindow ram;
    ram.FormResize(569, 400);
    EXPECT_EQ(ram.Cell(0, 6).Mark, BreakMark::None);
    SetSoftwareTrace(true);
    // Cell reports marks as of the last repaint, so turning the trace on shows nothing until
    // BreakUpdate.
    EXPECT_EQ(ram.Cell(0, 6).Mark, BreakMark::None);
    ram.BreakUpdate();
    EXPECT_EQ(ram.Cell(0, 6).Mark, BreakMark::Soft);
}

// Every corner shown can be removed, in both kinds of project; a hardware project sends the
// records once.
TEST_F(Marks, ClearAllBreakpointsRemovesEveryCorner) {
    // The same clearing is checked in a kind 0 and a kind 1 project.
    for (uint8_t targetType : {0, 1}) {
        ResetGlobalState();
        HardwareSends = 0;
        MemoryWindowHooks.TargetSetHardBreakpoints = [] { ++HardwareSends; };
        ProjectSettings.TargetType = targetType;
        SetSoftwareTrace(true);
        SetRamBreakpoint({0x21, 0, 1, 0, 0, 0});
        SetSfrBreakpoint({0x90, 0, 1, 0, 0, 0});
        SetXramBreakpoint({0x21, 0, 1, 0, 0, 0});
        IdmHardBreakpoint = {0x22, 0x44, 1, 1, 1, 0};
        SfrHardBreakpoint = {0x91, 0, 1, 0, 0, 0};
        XdmHardBreakpoint = {0x22, 0, 0, 1, 0, 0};

        RamWindow ram;
        ram.FormResize(569, 400);
        // Before clearing, the IRAM hardware record at 0x22 shows as Hard at row 2, column 3.
        ASSERT_EQ(ram.Cell(2, 3).Mark, BreakMark::Hard);
        // The RAM menu item is found by its caption "Clear all Breakpoints..", the XRAM one by
        // "Clear all breakpoints", and the SFR one by its item name.
        EXPECT_EQ(ram.MenuClick(MenuItemIdByCaption(ram.PopupMenu(), "Clear all Breakpoints..")),
                  GridAction::Repaint);
        EXPECT_EQ(ram.Cell(2, 2).Mark, BreakMark::None);
        EXPECT_EQ(ram.Cell(2, 3).Mark, BreakMark::None);
        EXPECT_TRUE(RamBreakpoints.empty());
        EXPECT_EQ(IdmHardBreakpoint.Address, 0x22); // only Read and Write go
        EXPECT_EQ(IdmHardBreakpoint.DataRead, 1);

        SfrWindow sfr;
        sfr.FormResize(569, 400);
        sfr.MenuClick("ClearBreakItem");
        EXPECT_EQ(sfr.Cell(1, 1).Mark, BreakMark::None);
        EXPECT_EQ(sfr.Cell(1, 2).Mark, BreakMark::None);

        XramWindow xram;
        xram.FormResize(601, 300);
        EXPECT_EQ(xram.Cell(2, 3).Mark, BreakMark::Hard);
        xram.MenuClick(MenuItemIdByCaption(xram.PopupMenu(), "Clear all breakpoints"));
        EXPECT_EQ(xram.Cell(2, 2).Mark, BreakMark::None);
        EXPECT_EQ(xram.Cell(2, 3).Mark, BreakMark::None);
        // A kind 1 project sends the records once for each of the three clears. A kind 0 project
        // never sends them.
        EXPECT_EQ(HardwareSends, targetType == 1 ? 3 : 0);
    }
}

} // namespace
