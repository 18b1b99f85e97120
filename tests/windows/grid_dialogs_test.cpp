// The external window's page and go-to dialogs: what they accept, what they refuse, and a window
// closed while they are open.
#include <gtest/gtest.h>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/XramDialogs.h"
#include "app/windows/XramWindow.h"

namespace {

class XramDialogs : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(XramDialogs, GotoAcceptsAddressesUpTo16MB) {
    struct Case {
        const char *typed;
        const char *shown; // after leaving the edit; the previous value was 0x000010
    };
    const Case cases[] = {
        {"0x12345", "0x012345"},     {"$FFFFFF", "0xFFFFFF"},   {"16777215", "0xFFFFFF"},
        {"x1f", "0x00001F"},         {"0X00ab", "0x0000AB"},    {" 12", "0x00000C"},
        {"+7", "0x000007"},          {"0x1000000", "0x000010"}, {"1e3", "0x000010"},
        {"-1", "0x000010"},          {"12 ", "0x000010"},       {"", "0x000010"},
        {"0x", "0x000010"},          {"abc", "0x000010"},       {"$", "0x000010"},
        {"99999999999", "0x000010"},
    };
    for (const Case &c : cases) {
        // A new form is made for each case, so each one starts at 0x000000 and read-only.
        XramGotoForm form;
        EXPECT_EQ(form.Text(), "0x000000");
        EXPECT_FALSE(form.Editable());
        form.ViewAddrEditExit("0x40"); // read-only: ignored
        EXPECT_EQ(form.Text(), "0x000000");
        // A double-click makes the edit writable, and leaving it commits the text and makes it
        // read-only again. That is why a second double-click comes before the case's own text.
        form.ViewAddrEditDblClick();
        form.ViewAddrEditExit("16");
        form.ViewAddrEditDblClick();
        EXPECT_TRUE(form.Editable());
        form.ViewAddrEditExit(c.typed);
        EXPECT_EQ(form.Text(), c.shown) << c.typed;
        EXPECT_FALSE(form.Editable());
    }
}

TEST_F(XramDialogs, GotoShowsThePageAndRow) {
    XramWindow xram;
    XramWinOpen = true;
    xram.FormResize(601, 300); // 16 data columns
    int scrolled = -1;
    xram.ScrollToRow = [&](int row) { scrolled = row; };
    XramGotoForm form;
    form.ViewAddrEditDblClick();
    form.ViewAddrEditExit("0x12345");
    // 0x12345 splits into page 0x01 and offset 0x2345. With 16 data columns the row is 0x2345 / 16
    // = 0x234, whose first address is 0x012340. OkButtonClick returns that row and passes it to
    // ScrollToRow.
    EXPECT_EQ(form.OkButtonClick(), 0x2345 / 16);
    EXPECT_EQ(scrolled, 0x2345 / 16);
    EXPECT_EQ(XramPage, 0x01);
    EXPECT_EQ(xram.AddressText(scrolled), "0x012340");
    EXPECT_EQ(xram.Viewport().TopRow, scrolled);
}

TEST_F(XramDialogs, PageEntries) {
    XramPage = 9;
    XramPageForm form;
    // The form opens on the current XramPage.
    EXPECT_EQ(form.PageEdit(), 9);
    // Values above 255 are clamped to 255, and unreadable or negative text gives 0. Hex text is
    // read too: "0x10" gives 16.
    const std::pair<const char *, int> cases[] = {{"999", 255}, {"abc", 0}, {"-1", 0},   {"7", 7},
                                                  {"255", 255}, {"", 0},    {"0x10", 16}};
    for (const auto &[text, page] : cases) {
        form.PageEditExit(text);
        EXPECT_EQ(form.PageEdit(), page) << text;
    }
}

TEST_F(XramDialogs, PageOfASimulatorProjectRepaintsTheWindow) {
    // 0x40000 bytes hold pages 0 to 3. Byte 0x30001 is offset 1 of page 3, so with 16 data columns
    // it is row 0, column 2, because column 0 holds the addresses.
    XdataMemory.Data.assign(0x40000, 0);
    XdataMemory.Data[0x30001] = 0x5A;
    XramWindow xram;
    XramWinOpen = true;
    xram.FormResize(601, 300);
    int repaints = 0;
    xram.Repaint = [&] { ++repaints; };
    XramPageForm form;
    form.PageEditExit("3");
    form.OkButtonClick();
    EXPECT_EQ(XramPage, 3);
    // Only that at least one repaint happened is checked, not how many.
    EXPECT_GE(repaints, 1);
    EXPECT_EQ(xram.Cell(0, 2).Text, "0x5A");
    // Showing another page paints the byte black, not red as a changed byte.
    EXPECT_EQ(xram.Cell(0, 2).Color, CellColor::Black);
}

// The window closed while a dialog was open: the page is set, nothing is repainted.
TEST_F(XramDialogs, WindowClosedMeanwhile) {
    // Both dialogs are created before the window and outlive it.
    XramPageForm page;
    XramGotoForm go;
    {
        XramWindow xram;
        XramWinOpen = true;
        xram.FormClose();
    }
    page.PageEditExit("4");
    page.OkButtonClick();
    EXPECT_EQ(XramPage, 4);
    go.ViewAddrEditDblClick();
    go.ViewAddrEditExit("0x0A1234");
    // With no open window, go-to returns -1 instead of a row. It still takes the page, 0x0A, from
    // the address's high byte.
    EXPECT_EQ(go.OkButtonClick(), -1);
    EXPECT_EQ(XramPage, 0x0A);
    EXPECT_EQ(XramWindow::Open(), nullptr);
    // The project closes: a new window shows page 0.
    XramProjectClosed();
    // Row 1's address carries page 0 again, not the 0x0A set above.
    XramWindow xram;
    EXPECT_EQ(xram.AddressText(1), "0x000011");
}

} // namespace
