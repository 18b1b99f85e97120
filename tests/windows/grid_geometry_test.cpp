// Geometry of the memory grids: columns from the width, rows from the cells, the scroll bar, and
// which address each cell holds.
#include <gtest/gtest.h>

#include "app/model/GlobalReset.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"

namespace {

struct GeometryCase {
    int width;
    bool vScroll;
    uint32_t cells;
    int fixed;
    int colCount;
    int rowCount;
};

TEST(GridGeometry, ColumnsAndRowsFromTheWidth) {
    const GeometryCase cases[] = {
        {300, true, 256, SmallGridFixedWidth, 8, 37},  // 7 data columns
        {300, false, 256, SmallGridFixedWidth, 9, 32}, // the bar's 16 pixels give one more
        {569, true, 128, SmallGridFixedWidth, 17, 8},  // SFRs, 16 data columns
        {281, true, 128, SmallGridFixedWidth, 8, 19},  // SFRs, 7 data columns
        {650, true, 0x10000, XramGridFixedWidth, 18, 3856},
        {4000, true, 256, SmallGridFixedWidth, 124, 3}, // wide: 123 data columns
        {4000, false, 0x10000, XramGridFixedWidth, 123, 538},
    };
    for (const GeometryCase &c : cases) {
        const GridGeometry g = GridGeometryFor(c.width, c.vScroll, c.cells, c.fixed);
        EXPECT_EQ(g.ColCount, c.colCount) << c.width;
        EXPECT_EQ(g.DataColumns, c.colCount - 1) << c.width;
        EXPECT_EQ(g.RowCount, c.rowCount) << c.width;
    }
}

TEST(GridGeometry, NarrowFormsKeepOneDataColumn) {
    for (int width = 0; width <= 100; ++width)
        for (const auto &[cells, fixed] : {std::pair{256u, 25}, {128u, 25}, {0x10000u, 57}})
            for (bool bar : {false, true}) {
                const GridGeometry g = GridGeometryFor(width, bar, cells, fixed);
                EXPECT_GE(g.DataColumns, 1) << width;
                EXPECT_EQ(uint64_t(g.RowCount) * uint64_t(g.DataColumns) >= cells, true) << width;
                EXPECT_LT(uint64_t(g.RowCount - 1) * uint64_t(g.DataColumns), cells) << width;
            }
}

// The scroll bar shows exactly when the rows do not fit, counted with the columns the bar leaves;
// so a second pass over the result never changes it.
TEST(GridGeometry, ScrollBarSettlesInOnePass) {
    for (int width = 0; width <= 700; width += 7)
        for (int height = 0; height <= 900; height += 13) {
            const GridGeometry g = SettleGridGeometry(width, height, 256, SmallGridFixedWidth);
            const bool fits = g.RowCount * GridRowHeight <= height;
            EXPECT_EQ(g.VScroll, !fits) << width << "x" << height;
            if (g.VScroll) {
                const GridGeometry wide = GridGeometryFor(width, false, 256, SmallGridFixedWidth);
                EXPECT_GT(wide.RowCount * GridRowHeight, height) << width << "x" << height;
            }
        }
    // 300 pixels wide: 32 rows of 9 columns fit in 576 pixels, not in 575.
    EXPECT_FALSE(SettleGridGeometry(300, 576, 256, SmallGridFixedWidth).VScroll);
    EXPECT_EQ(SettleGridGeometry(300, 575, 256, SmallGridFixedWidth).ColCount, 8);
}

class GridCells : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(GridCells, TheLastRowHoldsOnlyTheRemainingAddresses) {
    RamWindow ram;
    ram.FormResize(300, 100); // scroll bar: 7 data columns, 37 rows
    ASSERT_EQ(ram.Geometry().RowCount, 37);
    EXPECT_EQ(ram.AddressText(36), "0xFC");
    for (int col = 1; col <= 4; ++col)
        EXPECT_EQ(ram.Cell(36, col).Address, 0xFBu + uint32_t(col));
    for (int col = 5; col <= 7; ++col) {
        EXPECT_FALSE(ram.Cell(36, col).HasAddress);
        EXPECT_EQ(ram.Cell(36, col).Text, "");
        EXPECT_EQ(ram.Hint(36, col), "");
    }
    ram.FormResize(300, 2000); // no scroll bar: 8 data columns, 32 rows
    EXPECT_EQ(ram.Geometry().RowCount, 32);
    EXPECT_EQ(ram.AddressText(31), "0xF8");

    SfrWindow sfr;
    sfr.FormResize(281, 100); // 7 data columns
    ASSERT_EQ(sfr.Geometry().RowCount, 19);
    EXPECT_EQ(sfr.Cell(18, 1).Address, 0xFEu);
    EXPECT_EQ(sfr.Cell(18, 2).Address, 0xFFu);
    EXPECT_FALSE(sfr.Cell(18, 3).HasAddress);
    sfr.FormResize(569, 100);
    EXPECT_EQ(sfr.Geometry().RowCount, 8);
    EXPECT_EQ(sfr.AddressText(3), "0xB0");

    XramWindow xram;
    xram.FormResize(650, 300);
    EXPECT_EQ(xram.Geometry().RowCount, 3856);
    EXPECT_EQ(xram.Cell(3855, 1).Address, 0xFFFFu);
    EXPECT_FALSE(xram.Cell(3855, 2).HasAddress);
}

TEST_F(GridCells, EveryWidthGivesCellsWithinTheMemory) {
    RamWindow ram;
    XramWindow xram;
    for (int width : {0, 1, 17, 56, 57, 88, 89, 100, 4000}) {
        ram.FormResize(width, 50);
        xram.FormResize(width, 50);
        const GridGeometry g = ram.Geometry();
        EXPECT_EQ(ram.Cell(g.RowCount - 1, 1).HasAddress, true) << width;
        EXPECT_FALSE(ram.Cell(g.RowCount, 1).HasAddress) << width;
        EXPECT_FALSE(ram.Cell(0, 0).HasAddress) << width; // the address column is no cell
        EXPECT_FALSE(ram.Cell(0, g.ColCount).HasAddress) << width;
        const GridGeometry x = xram.Geometry();
        EXPECT_TRUE(xram.Cell(x.RowCount - 1, 1).HasAddress) << width;
        EXPECT_FALSE(xram.Cell(x.RowCount, 1).HasAddress) << width;
    }
}

} // namespace
