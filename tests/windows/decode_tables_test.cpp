// The combo boxes and the status label of the timer 2, compare/capture and MDU windows: which item
// a register value shows and what picking an item writes, as tables of register values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/windows/CcunitDecode.h"
#include "app/windows/MduStatus.h"
#include "app/windows/Timer2Decode.h"

namespace {

// Maps a null result to "(none)", because a std::string cannot be built from a null pointer; a
// missing text then shows up readably in the failure message.
std::string Text(const char *text) {
    return text ? text : "(none)";
}

// Every value of RCLK, TCLK, TR2 and CP/RL2; the other T2CON bits must not matter.
TEST(Timer2Decode, ModeBoxShowsEveryValueOfItsFourBits) {
    // The four bits are 0x20 RCLK, 0x10 TCLK, 0x04 TR2 and 0x01 CP/RL2, as in the 8052 T2CON. With
    // TR2 clear every mix reads as disabled. With TR2 set, RCLK and TCLK decide first. CP/RL2
    // picks reload or capture only when both are clear, so 0x15 is transmit clock whatever CP/RL2
    // holds.
    const struct {
        uint8_t bits;
        const char *item;
    } cases[] = {
        {0x00, "Timer 2 disabled"},        {0x01, "Timer 2 disabled"},
        {0x10, "Timer 2 disabled"},        {0x11, "Timer 2 disabled"},
        {0x20, "Timer 2 disabled"},        {0x21, "Timer 2 disabled"},
        {0x30, "Timer 2 disabled"},        {0x31, "Timer 2 disabled"},
        {0x04, "16 bit Auto Reload Mode"}, {0x05, "16 bit Capture Mode"},
        {0x14, "Transmit clock enabled"},  {0x15, "Transmit clock enabled"},
        {0x24, "Receive clock enabled"},   {0x25, "Receive clock enabled"},
        {0x34, "Baud Rate Gen.  enabled"}, {0x35, "Baud Rate Gen.  enabled"},
    };
    for (const auto &c : cases)
        for (uint8_t others : {0x00, 0xCA}) {
            // 0xCA is exactly the complement of the four bits' mask 0x35, so each case runs once
            // with all other bits clear and once with all set. at() throws on an index past the
            // items instead of reading past the end.
            const uint8_t t2con = c.bits | others;
            EXPECT_STREQ(kTimer2ModeItems.at(Timer2ModeIndex(t2con)), c.item) << "T2CON " << int(t2con);
        }
}

// Starting from 0xFF shows what a choice clears. Disabled clears only TR2 (0xFB). Auto reload
// clears RCLK, TCLK and CP/RL2 (0xFF & ~0x31 = 0xCE). The 0xCA bits are kept by every choice.
TEST(Timer2Decode, EveryModeChoiceWritesItsT2conFromClearAndFromSet) {
    const struct {
        const char *item;
        uint8_t from00;
        uint8_t fromFF;
    } cases[] = {
        {"Timer 2 disabled", 0x00, 0xFB},      {"16 bit Auto Reload Mode", 0x04, 0xCE},
        {"16 bit Capture Mode", 0x05, 0xCF},   {"Transmit clock enabled", 0x14, 0xDE},
        {"Receive clock enabled", 0x24, 0xEE}, {"Baud Rate Gen.  enabled", 0x34, 0xFE},
    };
    // Keeps cases[index] in range below: one row per item, in the box's order.
    ASSERT_EQ(kTimer2ModeItems.size(), std::size(cases));
    for (unsigned index = 0; index < kTimer2ModeItems.size(); ++index) {
        const auto &c = cases[index];
        EXPECT_STREQ(kTimer2ModeItems[index], c.item);
        EXPECT_EQ(Timer2ModeWrite(0x00, index), c.from00) << c.item;
        EXPECT_EQ(Timer2ModeWrite(0xFF, index), c.fromFF) << c.item;
        // What a choice writes, the box shows again.
        EXPECT_EQ(Timer2ModeIndex(c.from00), index) << c.item;
        EXPECT_EQ(Timer2ModeIndex(c.fromFF), index) << c.item;
    }
    // Indexes past the six items, here 6 and 1000, leave the register as it was.
    EXPECT_EQ(Timer2ModeWrite(0x5A, 6), 0x5A);
    EXPECT_EQ(Timer2ModeWrite(0x5A, 1000), 0x5A);
}

// Only C/T2 at 0x02 is read and written: 0xFD has it clear and 0x02 set. Item 2 is past the two
// items and returns 0x35 unchanged.
TEST(Timer2Decode, FunctionBoxIsCT2) {
    EXPECT_STREQ(kTimer2FunctionItems[Timer2FunctionIndex(0xFD)], "Timer function");
    EXPECT_STREQ(kTimer2FunctionItems[Timer2FunctionIndex(0x02)], "Counter function");
    EXPECT_EQ(Timer2FunctionWrite(0xFF, 0), 0xFD);
    EXPECT_EQ(Timer2FunctionWrite(0x00, 1), 0x02);
    EXPECT_EQ(Timer2FunctionWrite(0x35, 2), 0x35);
}

// On this timer the input box is the low two bits (0x09 gives 01, 0xF2 gives 10, 0x1B gives 11).
// The reload box is T2R at bits 4 and 3: 00 and 01 both show the first item, 10 overflow, and 11
// the T2EX pin.
TEST(Timer2Decode, CompareCaptureTimerInputAndReloadBoxes) {
    const struct {
        uint8_t t2con;
        const char *mode;
        const char *reload;
    } shown[] = {
        {0x00, "Timer 2 disabled", "Relaod disabled"},
        {0x09, "Timer function", "Relaod disabled"}, // T2R = 01 shows the first item too
        {0xF2, "Counter function", "Reload upon overflow"},
        {0x1B, "Geted timer function", "Reload upon T2EX pin event"},
    };
    for (const auto &c : shown) {
        EXPECT_STREQ(kTimer2ccModeItems.at(Timer2ccModeIndex(c.t2con)), c.mode) << int(c.t2con);
        EXPECT_STREQ(kTimer2ccReloadItems.at(Timer2ccReloadIndex(c.t2con)), c.reload) << int(c.t2con);
    }
    // Reload item i writes 00, 10 or 11 into bits 4 and 3; for example, 0xFF with item 1 gives
    // (0xFF & ~0x18) | 0x10 = 0xF7. Reload index 3 is past its three items and changes nothing,
    // while the input box has four items, so there index 3 writes 11.
    const struct {
        uint8_t from;
        unsigned index;
        uint8_t mode;   // after picking input item `index`
        uint8_t reload; // after picking reload item `index` (none for 3)
    } writes[] = {
        {0xFF, 0, 0xFC, 0xE7}, {0xFF, 1, 0xFD, 0xF7}, {0xFF, 2, 0xFE, 0xFF}, {0xFF, 3, 0xFF, 0xFF},
        {0x00, 0, 0x00, 0x00}, {0x00, 1, 0x01, 0x10}, {0x00, 2, 0x02, 0x18}, {0x00, 3, 0x03, 0x00},
        {0x08, 0, 0x08, 0x00}, // "Relaod disabled" over T2R = 01 clears bit 3
    };
    for (const auto &c : writes) {
        EXPECT_EQ(Timer2ccModeWrite(c.from, c.index), c.mode) << int(c.from) << " item " << c.index;
        EXPECT_EQ(Timer2ccReloadWrite(c.from, c.index), c.reload) << int(c.from) << " item " << c.index;
    }
    // Index 4 is past the four input items and leaves the value unchanged.
    EXPECT_EQ(Timer2ccModeWrite(0x5A, 4), 0x5A);
}

// CCEN holds two bits per channel, channel n at bits 2n+1 and 2n: 00 disabled, 01 pin capture, 10
// compare, 11 write capture. Between them, 0x1B and 0xE4 give every channel two different fields.
TEST(CcunitDecode, ChannelsNameTheirRegistersAndCcenField) {
    const struct {
        unsigned channel;
        const char *item;
        uint8_t high, low;
        const char *highLabel, *lowLabel;
        const char *modeIn1B; // CCEN 0x1B = 00 01 10 11 from channel 3 down to 0
        const char *modeInE4; // CCEN 0xE4 = 11 10 01 00
    } cases[] = {
        {0, "Channel 0 mode for CRC reg.", 0xCB, 0xCA, "CRCH", "CRCL", "Capture on write operation",
         "Compare/Capture disabled"},
        {1, "Channel 1 mode for CC1 reg.", 0xC3, 0xC2, "CCH1", "CCL1", "Compare enabled",
         "Capture on pin event"},
        {2, "Channel 2 mode for CC2 reg.", 0xC5, 0xC4, "CCH2", "CCL2", "Capture on pin event",
         "Compare enabled"},
        {3, "Channel 3 mode for CC3 reg.", 0xC7, 0xC6, "CCH3", "CCL3", "Compare/Capture disabled",
         "Capture on write operation"},
    };
    for (const auto &c : cases) {
        const CcChannel &channel = CcChannelOf(c.channel);
        EXPECT_STREQ(kCcChannelItems[c.channel], c.item);
        EXPECT_EQ(channel.HighSfr, c.high) << c.item;
        EXPECT_EQ(channel.LowSfr, c.low) << c.item;
        EXPECT_STREQ(channel.HighLabel, c.highLabel);
        EXPECT_STREQ(channel.LowLabel, c.lowLabel);
        EXPECT_STREQ(kCcModeItems[CcModeIndex(0x1B, c.channel)], c.modeIn1B) << c.item;
        EXPECT_STREQ(kCcModeItems[CcModeIndex(0xE4, c.channel)], c.modeInE4) << c.item;
    }
    // 0x10 and 0x20 set one bit of channel 2's field (bits 5 and 4) and nothing else, so the index
    // must come from that channel's own bits.
    EXPECT_STREQ(kCcModeItems[CcModeIndex(0x10, 2)], "Capture on pin event");
    EXPECT_STREQ(kCcModeItems[CcModeIndex(0x20, 2)], "Compare enabled");
    EXPECT_EQ(CcChannelOf(4).LowSfr, 0xCA); // out of range: channel 0
}

// The write clears the channel's two bits and ORs in the item; for example, 0xFF, channel 1, item
// 2 gives (0xFF & ~0x0C) | 0x08 = 0xFB. Other channels' bits stay, and an item past the four
// leaves CCEN as it was.
TEST(CcunitDecode, ModeChoiceWritesOnlyTheChannelsField) {
    const struct {
        uint8_t ccen;
        unsigned channel, index;
        uint8_t after;
    } cases[] = {
        {0xFF, 0, 0, 0xFC}, {0xFF, 1, 2, 0xFB}, {0xFF, 2, 1, 0xDF}, {0xFF, 3, 0, 0x3F}, {0x00, 0, 3, 0x03},
        {0x00, 1, 1, 0x04}, {0x00, 2, 2, 0x20}, {0x00, 3, 1, 0x40}, {0xA5, 1, 4, 0xA5}, // no such item
    };
    for (const auto &c : cases)
        EXPECT_EQ(CcModeWrite(c.ccen, c.channel, c.index), c.after)
            << "CCEN " << int(c.ccen) << " channel " << c.channel << " item " << c.index;
}

// States 0 to 12 each have a text in this order; from 13 on the function returns null rather than
// a fallback string.
TEST(MduStatus, TextPerStateAndNoneForOthers) {
    const char *expected[] = {
        "No Operation",          "DIV 32/16 (pending)", "DIV 16/16 (pending)", "MUL 16x16 (pending)",
        "DIV 32/16 (done)",      "DIV 16/16 (done)",    "MUL 16x16 (done)",    "Shift left (pending)",
        "Shift right (pending)", "Shift left (done)",   "Shift right (done)",  "Normalization (pending)",
        "Normalization (done)",
    };
    for (uint8_t state = 0; state < std::size(expected); ++state)
        EXPECT_EQ(Text(MduStatusText(state)), expected[state]) << "state " << int(state);
    for (uint8_t state : {13, 14, 128, 255})
        EXPECT_EQ(MduStatusText(state), nullptr) << "state " << int(state);
}

} // namespace
