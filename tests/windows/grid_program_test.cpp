// The grids over a compiled program that works in every memory: after each single step, the red
// cells of the three windows are exactly the bytes the step changed, by a snapshot taken before it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"

namespace {

// The fixture is found next to this source file through __FILE__, so the test does not depend on
// the working directory. The path is cut at the last '/'.
std::string ProgramPath() {
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/../fixtures/sdcc/memory.ihx";
}

// Collects the addresses of red cells row by row, left to right, skipping column 0 and cells past
// the end of memory. This gives ascending addresses, the same order as the expected lists built
// below.
template <class Grid> std::vector<uint32_t> RedAddresses(const Grid &grid, int rows) {
    std::vector<uint32_t> red;
    for (int row = 0; row < rows; ++row)
        for (int col = 1; col <= grid.Geometry().DataColumns; ++col) {
            const CellView cell = grid.Cell(row, col);
            if (cell.HasAddress && cell.Color == CellColor::Red) red.push_back(cell.Address);
        }
    return red;
}

TEST(GridsOverAProgram, RedCellsAreTheBytesEachStepChanged) {
    ResetGlobalState();
    // The program image must load before the execution marks and software breakpoint tables are
    // sized to it and the core is reset.
    ASSERT_TRUE(ReadHexImage(ProgramPath(), CodeMemory).Ok);
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    SimReset();

    RamWindow ram;
    ram.FormResize(300, 100); // 7 data columns: rows do not line up with 16-byte blocks
    SfrWindow sfr;
    sfr.FormResize(300, 100);
    XramWindow xram;
    xram.FormResize(650, 300);

    int ramChanges = 0, sfrChanges = 0, xramChanges = 0;
    for (int step = 0; step < 800; ++step) {
        // The bytes are copied before the step so that the windows' red cells can be compared with
        // what the step actually changed.
        std::array<uint8_t, 256> iram{};
        std::array<uint8_t, 128> sfrs{};
        for (int a = 0; a < 256; ++a)
            iram[a] = CpuState.Iram[a].Value;
        for (int k = 0; k < 128; ++k)
            sfrs[k] = CpuState.Sfr[k].Value;
        const std::vector<uint8_t> xdata(XdataMemory.Data.begin(), XdataMemory.Data.begin() + 0x10000);

        SimStep();
        // RunUpdate paints red the cells whose values differ from those shown before this step.
        ram.RunUpdate();
        sfr.RunUpdate();
        xram.RunUpdate();

        std::vector<uint32_t> expected;
        for (uint32_t a = 0; a < 256; ++a)
            if (CpuState.Iram[a].Value != iram[a]) expected.push_back(a);
        ramChanges += int(expected.size());
        ASSERT_EQ(RedAddresses(ram, ram.Geometry().RowCount), expected) << "step " << step;
        expected.clear();
        for (uint32_t k = 0; k < 128; ++k)
            if (CpuState.Sfr[k].Value != sfrs[k]) expected.push_back(0x80 + k);
        sfrChanges += int(expected.size());
        ASSERT_EQ(RedAddresses(sfr, sfr.Geometry().RowCount), expected) << "step " << step;
        expected.clear();
        for (uint32_t a = 0; a < 0x10000; ++a)
            if (XdataMemory.Data[a] != xdata[a]) expected.push_back(a);
        xramChanges += int(expected.size());
        // 650 pixels give 17 data columns, so 8 rows cover 0x00 to 0x87. A change above that would
        // be expected but not found red.
        ASSERT_EQ(RedAddresses(xram, 8), expected) << "step " << step; // the program's XDATA is low
    }
    // The program wrote every memory.
    EXPECT_GT(ramChanges, 0);
    EXPECT_GT(sfrChanges, 0);
    EXPECT_GT(xramChanges, 0);
}

} // namespace
