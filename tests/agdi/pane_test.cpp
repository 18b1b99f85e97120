// The register pane the host shows: texts by core, the highlight and redraw flags over refreshes, and
// which writes it takes.

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"

using agditest::BoardServer;
using agditest::LoadedHost;

// Both cores give the host the same PC, 0xFF000123. Only the pane's text width depends on the
// device.
TEST(DriverPane, PcTextHasFourDigitsOnAn8051AndSixOtherwise) {
    for (const auto &[device, text] : {std::pair{"8051FX", "0x0123"}, std::pair{"80390", "0x000123"}}) {
        BoardServer server;
        auto host = LoadedHost(device, "-U1");
        ASSERT_EQ(host->connect(), 0u);
        server.target().setPc(0x123);
        host->refreshPane();
        EXPECT_STREQ(host->paneItem(20)->value, text) << device;
        EXPECT_EQ(host->pc(), 0xFF000123u);
        host->end();
    }
}

// B changed before the first refresh, so it is highlighted. On the next refresh the highlight
// clears but redraw stays 1 so the plain text is drawn. Redraw drops only on the third. A is
// unchanged and redraws on the first refresh alone.
TEST(DriverPane, HighlightAndRedrawFollowTheValue) {
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    server.target().writeSfr(0xF0, 0x12); // B
    host->refreshPane();
    AgRegisterItem *b = host->paneItem(17), *a = host->paneItem(16);
    EXPECT_STREQ(b->value, "0x12");
    EXPECT_EQ(b->highlight, 1);
    EXPECT_EQ(b->redraw, 1);
    EXPECT_EQ(a->redraw, 1) << "a first text is drawn";
    host->refreshPane();
    EXPECT_EQ(b->highlight, 0);
    EXPECT_EQ(b->redraw, 1);
    EXPECT_EQ(a->redraw, 0);
    host->refreshPane();
    EXPECT_EQ(b->highlight, 0);
    EXPECT_EQ(b->redraw, 0);
    host->end();
}

// Item 263 sets PSW bit 7 (0x80 at SFR 0xD0). A 16-bit DPTR write lands low byte 0xEF at 0x82 and
// high byte 0xBE at 0x83. Items 21 and 264 are refused on this core. After end, any set answers 0.
TEST(DriverPane, SetsChangeTheTargetAndRefuseWhatTheCoreLacks) {
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    host->refreshPane();
    AgPaneRecord *pane = host->pane();
    uint8_t one = 1;
    EXPECT_EQ(pane->set(host->paneItem(263), &one), 1); // cy
    EXPECT_EQ(server.target().readSfr(0xD0) & 0x80, 0x80);
    uint16_t dptr = 0xBEEF;
    EXPECT_EQ(pane->set(host->paneItem(23), &dptr), 1);
    EXPECT_EQ(server.target().readSfr(0x82), 0xEF);
    EXPECT_EQ(server.target().readSfr(0x83), 0xBE);
    EXPECT_EQ(pane->set(host->paneItem(21), &one), 0) << "acon exists on extended cores only";
    EXPECT_EQ(pane->set(host->paneItem(264), &one), 0);
    host->end();
    EXPECT_EQ(pane->set(host->paneItem(17), &one), 0) << "no writes after the end";
}
