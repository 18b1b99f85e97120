// Cell texts, formats and change tracking of the three memory grids.
#include <gtest/gtest.h>

#include <string>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/LocationMarks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"

namespace {

TEST(CellText, FourFormats) {
    struct Case {
        uint8_t value;
        DisplayFormatType format;
        const char *text;
        const char *withBullet;
    };
    const Case cases[] = {
        {0x0A, DF_HEX, "0x0A", "0x0A"},  {0xFF, DF_SIGNED, "-1", "-1"},     {0x80, DF_SIGNED, "-128", "-128"},
        {0x7F, DF_SIGNED, "127", "127"}, {0xFF, DF_UNSIGNED, "255", "255"}, {0x00, DF_UNSIGNED, "0", "0"},
        {0x41, DF_ASCII, "A", "A"},      {0x21, DF_ASCII, "!", "!"},        {0x7E, DF_ASCII, "~", "~"},
        {0x20, DF_ASCII, "", "\u2022"},  {0x7F, DF_ASCII, "", "\u2022"},    {0x05, DF_ASCII, "", "\u2022"},
        {0xC4, DF_ASCII, "", "\u2022"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatCellValue(c.value, c.format, false), c.text) << int(c.value);
        EXPECT_EQ(FormatCellValue(c.value, c.format, true), c.withBullet) << int(c.value);
    }
}

TEST(CellText, AddressesAndHints) {
    EXPECT_EQ(FormatAddressText(0x1F, true, 2), "0x1F");
    EXPECT_EQ(FormatAddressText(0x1F, false, 2), "31");
    EXPECT_EQ(FormatAddressText(0x10020, true, 6), "0x010020");
    EXPECT_EQ(AddressHint(31), "Addr : 0x1F (31)");
    EXPECT_EQ(AddressHint(0x10005), "Addr : 0x10005 (65541)");
}

class Grids : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    static void SetIram(uint8_t address, uint8_t value) { CpuState.Iram[address].Value = value; }
};

TEST_F(Grids, SfrHintNamesTheRegisterAndItsNote) {
    SfrAt(0x80).Name = "P0";
    SfrAt(0x81).Name = "SP";
    SfrAt(0x81).Note = std::string(250, 'n') + "\r\n" + std::string(248, 'm');
    EXPECT_EQ(SfrHint(0x80), "Name : P0\r\nAddr : 0x80 (128)");
    EXPECT_EQ(SfrHint(0xC9), "Addr : 0xC9 (201)");
    const std::string hint = SfrHint(0x81);
    EXPECT_EQ(hint.rfind("Name : SP\r\nAddr : 0x81 (129)\r\nNote : nnn", 0), 0u);
    EXPECT_EQ(hint.size(), std::string("Name : SP\r\nAddr : 0x81 (129)\r\nNote : ").size() + 500);
}

// A value compares with the value the cell shows, not with its text.
TEST_F(Grids, ChangedValuesAreRedUntilTheNextUpdate) {
    RamWindow ram;
    ram.FormResize(569, 400); // 16 data columns
    SetIram(0x00, 0xFF);
    SetIram(0x01, 0x0A);
    ram.RunUpdate();
    EXPECT_EQ(ram.Cell(0, 1).Color, CellColor::Red);
    ram.SelectCell(0, 1);
    ram.PopupMenuPopup();
    ram.MenuClick("SigDecVarFormat");
    ram.SelectCell(0, 2);
    ram.PopupMenuPopup();
    ram.MenuClick("ASCIIVarFormat");
    EXPECT_EQ(ram.Cell(0, 1).Text, "-1");
    EXPECT_EQ(ram.Cell(0, 1).Color, CellColor::Red); // a format keeps the colour
    EXPECT_EQ(ram.Cell(0, 2).Text, "");

    ram.RunUpdate();
    EXPECT_EQ(ram.Cell(0, 1).Color, CellColor::Black);
    EXPECT_EQ(ram.Cell(0, 2).Color, CellColor::Black);
    SetIram(0x01, 0x0B); // still no character to show
    ram.RunUpdate();
    EXPECT_EQ(ram.Cell(0, 1).Color, CellColor::Black);
    EXPECT_EQ(ram.Cell(0, 2).Color, CellColor::Red);
    EXPECT_EQ(RamChanged[1], 1);
    ram.ResetUpdate();
    EXPECT_EQ(ram.Cell(0, 2).Color, CellColor::Black);
    EXPECT_EQ(RamChanged[1], 0);

    SfrWindow sfr;
    sfr.FormResize(569, 400);
    SfrAt(0x80).Value = 0x80;
    sfr.RunUpdate();
    sfr.SelectCell(0, 1);
    sfr.PopupMenuPopup();
    sfr.MenuClick("FieldSigDec");
    EXPECT_EQ(sfr.Cell(0, 1).Text, "-128");
    for (int i = 0; i < 2; ++i) {
        sfr.RunUpdate();
        EXPECT_EQ(sfr.Cell(0, 1).Color, CellColor::Black);
    }
}

TEST_F(Grids, FormatMenusFollowTheSelectedCell) {
    RamWindow ram;
    ram.FormResize(300, 100); // 7 data columns, the last row ends at 0xFF in column 4
    ram.PopupMenuPopup();
    EXPECT_FALSE(FindMenuItem(ram.PopupMenu(), "FieldFormat")->Enabled); // nothing selected yet
    EXPECT_EQ(ram.MenuClick("ASCIIVarFormat"), GridAction::None);

    ram.SelectCell(36, 6); // past 0xFF
    ram.PopupMenuPopup();
    EXPECT_TRUE(FindMenuItem(ram.PopupMenu(), "FieldFormat")->Enabled);
    EXPECT_EQ(ram.MenuClick("ASCIIVarFormat"), GridAction::None);
    EXPECT_EQ(ram.OpenEditor(), std::nullopt);

    ram.SelectCell(1, 3); // 0x09
    ram.PopupMenuPopup();
    EXPECT_EQ(ram.MenuClick(MenuItemIdByCaption(ram.PopupMenu(), "Field display format>Unsigned Decimal")),
              GridAction::Repaint);
    EXPECT_EQ(RamFormats[0x09], DF_UNSIGNED);
    EXPECT_EQ(ram.MenuClick("UnsigDecVarFormat"), GridAction::None); // already checked

    ram.MenuClick("ASCIIMemFormat");
    EXPECT_EQ(RamFormats[0x09], DF_ASCII);
    EXPECT_TRUE(FindMenuItem(ram.PopupMenu(), "ASCIIMemFormat")->Checked);
    ram.MenuClick("DecimalFormat");
    EXPECT_EQ(ram.AddressText(1), "7");
    EXPECT_EQ(ram.AddressAlignment(), AddressAlign::None);

    SetRamDefaultDisplay(); // the window is not flagged open: only the formats
    EXPECT_EQ(RamFormats[0x09], DF_HEX);
    RamWinOpen = true;
    int repaints = 0;
    ram.Repaint = [&] { ++repaints; };
    SetRamDefaultDisplay();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(FindMenuItem(ram.PopupMenu(), "HexMemFormat")->Checked);

    // "Auto refresh..." waits for the settings dialog's page.
    EXPECT_FALSE(FindMenuItem(ram.PopupMenu(), "AutoRefreshItem")->Enabled);
    EXPECT_EQ(ram.MenuClick("AutoRefreshItem"), GridAction::None);
    MemoryWindowHooks.AutoRefreshPage = true;
    EXPECT_EQ(ram.MenuClick(MenuItemIdByCaption(ram.PopupMenu(), "Auto refresh...")),
              GridAction::OpenAutoRefresh);

    SfrWindow sfr;
    sfr.MenuClick("DecimalFormat");
    EXPECT_EQ(sfr.AddressAlignment(), AddressAlign::Right);
    sfr.MenuClick("HexFormat");
    EXPECT_EQ(sfr.AddressAlignment(), AddressAlign::Left);
}

// The blue range of the watch window: painted by ResizeUpdate, gone from RunUpdate; the internal
// RAM's is cleared before a command, the SFR window's stays.
TEST_F(Grids, LocationMarks) {
    RamWindow ram;
    ram.FormResize(569, 126); // 16 data columns
    ram.SetViewport({0, 7, 16});
    EXPECT_EQ(ram.ShowLocation(0x10, 2), std::nullopt); // 0x00..0x6F in view
    EXPECT_EQ(ram.Cell(1, 1).Color, CellColor::Blue);
    EXPECT_EQ(ram.Cell(1, 2).Color, CellColor::Blue);
    EXPECT_EQ(ram.Cell(1, 3).Color, CellColor::Black);
    ram.RunUpdate();
    EXPECT_EQ(ram.Cell(1, 1).Color, CellColor::Black);
    ClearLocationMarks();
    ram.ResizeUpdate();
    EXPECT_EQ(ram.Cell(1, 1).Color, CellColor::Black);

    // Scrolled past the range: it is brought back into view.
    int scrolled = -1;
    ram.ScrollToRow = [&](int row) { scrolled = row; };
    ram.SetViewport({5, 7, 16});
    EXPECT_EQ(ram.ShowLocation(0x10, 2), 1);
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(ram.Viewport().TopRow, 1);
    // Past the first screen, a range partly in view is scrolled to its start.
    EXPECT_EQ(ram.ShowLocation(0x70, 0x20), 7);
    // Past the first screen, a range in view goes to the top all the same.
    ram.SetViewport({5, 7, 16}); // 0x50..0xBF in view
    EXPECT_EQ(ram.ShowLocation(0x80, 1), 8);
    EXPECT_EQ(scrolled, 8);
    // Within the first screen and in view: no scroll, also for a range that runs out of view.
    ram.SetViewport({0, 7, 16});
    scrolled = -1;
    EXPECT_EQ(ram.ShowLocation(0x60, 0x20), std::nullopt);
    EXPECT_EQ(scrolled, -1);

    SfrWindow sfr;
    sfr.FormResize(569, 126);
    sfr.SetViewport({0, 7, 16});
    EXPECT_EQ(sfr.ShowLocation(0xA8, 1), std::nullopt);
    EXPECT_EQ(sfr.Cell(2, 9).Color, CellColor::Blue);
    ClearLocationMarks();
    sfr.RunUpdate();
    EXPECT_EQ(sfr.Cell(2, 9).Color, CellColor::Black);
    sfr.FormResize(600, 126);
    EXPECT_EQ(sfr.Cell(2, 9).Color, CellColor::Blue);
    sfr.SetViewport({0, 2, 16});
    EXPECT_EQ(sfr.ShowLocation(0xF0, 1), 7);
    sfr.SetViewport({0, 2, 16});
    EXPECT_EQ(sfr.ShowLocation(0x20, 1), 7); // a byte address below the SFRs: the last row
    sfr.FormClose();
    EXPECT_FALSE(SfrLocation.Active);
}

TEST_F(Grids, OneEditorAtATime) {
    RamWindow ram;
    ram.FormResize(569, 400);
    EXPECT_EQ(ram.OpenEditor(), std::nullopt); // nothing selected
    ram.SelectCell(2, 4);
    EXPECT_EQ(ram.OpenEditor(), 0x23u);
    EXPECT_TRUE(RamEditActive);
    EXPECT_EQ(RamEditAddress, 0x23);
    ram.SelectCell(0, 1);
    EXPECT_EQ(ram.MenuClick("EditItem"), GridAction::None);
    RamEditActive = false; // the editor closed
    EXPECT_EQ(ram.MenuClick("EditItem"), GridAction::OpenEditor);
    EXPECT_EQ(RamEditAddress, 0x00);

    SfrWindow sfr;
    sfr.FormResize(569, 400);
    sfr.SelectCell(7, 16);
    EXPECT_EQ(sfr.OpenEditor(), 0xFFu);
    EXPECT_EQ(SfrEditAddress, 0xFF);
}

TEST_F(Grids, ExternalFormatsBelongToFullAddresses) {
    XdataMemory.Data.assign(0x20000, 0);
    XdataMemory.Data[0x10020] = 0x05;
    XdataMemory.Data[0x00020] = 0x05;
    XramWindow xram;
    xram.FormResize(601, 300); // 16 data columns
    XramPage = 1;
    xram.ResetUpdate();
    xram.SelectCell(2, 1); // 0x010020
    xram.PopupMenuPopup();
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "EditItem")->Enabled);
    EXPECT_EQ(xram.MenuClick("FieldASCII"), GridAction::Repaint);
    EXPECT_EQ(xram.Cell(2, 1).Text, ""); // right after the command
    xram.RunUpdate();
    EXPECT_EQ(xram.Cell(2, 1).Text, "\u2022"); // after a repaint

    // The selection is the cell: on another page it holds that page's address.
    XramPage = 0;
    xram.ResetUpdate();
    EXPECT_EQ(xram.Cell(2, 1).Text, "0x05");
    xram.PopupMenuPopup();
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "EditItem")->Enabled);
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "FieldFormat")->Enabled);
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "FieldHex")->Checked);
    EXPECT_EQ(xram.OpenEditor(), 0x20u);
    EXPECT_EQ(XramEditAddress, 0x20u);
    XramEditActive = false; // the editor closed

    // A resize keeps the selected cell, so it selects another address.
    XramPage = 1;
    xram.FormResize(650, 300); // 17 data columns
    EXPECT_EQ(xram.SelectedAddress(), 0x10022u);
    xram.SelectCell(1, 16); // 0x010020
    xram.PopupMenuPopup();
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "FieldASCII")->Checked);
    xram.MenuClick("FieldSigDec");
    EXPECT_EQ(XramFormatOf(0x10020), DF_SIGNED);
    EXPECT_EQ(XramFieldFormats.size(), 1u);

    xram.MenuClick("MemUnSigDec");
    EXPECT_EQ(XramFormatOf(0x10021), DF_UNSIGNED);
    EXPECT_EQ(XramFormatOf(0x10020), DF_SIGNED);
    EXPECT_EQ(xram.Hint(0, 6), "Addr : 0x10005 (65541)");
    EXPECT_EQ(xram.MenuClick(MenuItemIdByCaption(xram.PopupMenu(), "Address display format>Decimal")),
              GridAction::Repaint);
    EXPECT_EQ(xram.AddressText(1), "65553");
    EXPECT_EQ(xram.AddressAlignment(), AddressAlign::Right);
    EXPECT_EQ(xram.MenuClick("AddrDec"), GridAction::None);
    xram.MenuClick("SetDefaultFormat");
    EXPECT_EQ(XramFormatOf(0x10020), DF_UNSIGNED);
    EXPECT_EQ(xram.OpenEditor(), 0x10020u);
    EXPECT_EQ(XramEditAddress, 0x10020u);
    XramEditActive = false;

    // The tail of the last row: the commands stay enabled but act on nothing.
    xram.SelectCell(3855, 2); // past 0xFFFF with 17 data columns
    xram.PopupMenuPopup();
    EXPECT_TRUE(FindMenuItem(xram.PopupMenu(), "EditItem")->Enabled);
    EXPECT_EQ(xram.OpenEditor(), std::nullopt);
    EXPECT_EQ(xram.MenuClick("FieldHex"), GridAction::None);
    EXPECT_EQ(XramFieldFormats.size(), 0u);
}

TEST_F(Grids, ExternalChangesAgainstTheShadow) {
    XramWindow xram;
    xram.FormResize(601, 300);
    ASSERT_EQ(XdataMemory.Data.size(), 0x10000u); // lengthened to the page's end
    XdataMemory.Data[0x0011] = 7;
    xram.RunUpdate();
    EXPECT_EQ(xram.Cell(1, 2).Color, CellColor::Red);
    EXPECT_EQ(xram.Cell(1, 2).Text, "0x07");
    xram.RunUpdate();
    EXPECT_EQ(xram.Cell(1, 2).Color, CellColor::Black);

    // A page switch shows red what differs from the old page at the same offset.
    XdataMemory.Data.resize(0x30000);
    XdataMemory.Data[0x20011] = 7;
    XdataMemory.Data[0x20012] = 9;
    xram.ShowLocation(0x20040, 1);
    EXPECT_EQ(XramPage, 2);
    EXPECT_EQ(xram.Cell(1, 2).Color, CellColor::Black);
    EXPECT_EQ(xram.Cell(1, 3).Color, CellColor::Red);
    EXPECT_EQ(xram.Cell(4, 1).Color, CellColor::Blue);
    xram.RunUpdate();
    EXPECT_EQ(xram.Cell(1, 3).Color, CellColor::Black);
    EXPECT_EQ(xram.Cell(4, 1).Color, CellColor::Black);

    // The editor at the top of memory with XdataMemory empty.
    XdataMemory.Data.clear();
    XramPage = 0xFF;
    xram.ResetUpdate();
    EXPECT_EQ(XdataMemory.Data.size(), 0x1000000u);
    EXPECT_EQ(xram.Cell(4095, 16).Address, 0xFFFFFFu); // 16 data columns
}

} // namespace
