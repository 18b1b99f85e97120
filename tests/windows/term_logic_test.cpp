// The terminals' logic without windows: the history's write position, the CR/LF sink, the status
// bar, the popup, the settings dialog's mapping, key routing and the port configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/TextStream.h"
#include "app/windows/TermSettings.h"
#include "app/windows/TermSink.h"

namespace {

// --- history ------------------------------------------------------------------------------------

struct HistoryCase {
    const char *name;
    std::vector<std::string> steps; // "<" rewinds, anything else is written
    std::string text;
};

const HistoryCase HistoryCases[] = {
    {"writes append", {"ab", "c"}, "abc"},
    {"a rewind alone keeps the text", {"abc", "<"}, "abc"},
    {"the write after a rewind replaces the text", {"abc", "<", "x"}, "x"},
    {"later writes append again", {"abc", "<", "x", "yz"}, "xyz"},
    {"two rewinds are one", {"abc", "<", "<", "d"}, "d"},
    {"an empty write after a rewind discards", {"abc", "<", ""}, ""},
};

TEST(TermHistory, WritePositionAndRewind) {
    for (const HistoryCase &c : HistoryCases) {
        TextStream history;
        for (const std::string &step : c.steps) {
            if (step == "<") {
                history.Rewind();
            } else if (step.size() == 1) {
                history.Append(step[0]); // the simulation's path
            } else {
                history.Write(step);
            }
        }
        EXPECT_EQ(history.Text(), c.text) << c.name;
    }
}

TEST(TermHistory, KeepsTheNewestTextWithinItsLimit) {
    TextStream history;
    const std::string block(1 << 20, 'a');
    for (int i = 0; i < 20; ++i)
        history.Write(block);
    history.Write("end");
    const std::string text = history.Text();
    EXPECT_LE(text.size(), TextStream::Limit);
    EXPECT_GT(text.size(), TextStream::Limit / 2);
    EXPECT_EQ(text.substr(text.size() - 4), "aend");
    // The position follows the trimmed text: a rewind still discards everything.
    history.Rewind();
    history.Append('z');
    EXPECT_EQ(history.Text(), "z");
}

// --- CR/LF sink ---------------------------------------------------------------------------------

struct SinkCase {
    const char *name;
    std::vector<std::string> batches;
    std::string shown; // UTF-8, '\n' a line break
};

const SinkCase SinkCases[] = {
    {"CR LF in one batch is one break", {"hi\r\n"}, "hi\n"},
    {"CR LF split between batches is one break", {"hi\r", "\nyo"}, "hi\nyo"},
    {"a lone CR is a break", {"a\rb"}, "a\nb"},
    {"a lone LF is a break", {"a\nb"}, "a\nb"},
    {"LF CR is two breaks", {"a\n\rb"}, "a\n\nb"},
    {"CR CR LF is two breaks", {"a\r\r\nb"}, "a\n\nb"},
    {"CR LF LF is two breaks", {"a\r\n\nb"}, "a\n\nb"},
    {"NUL is not shown", {std::string("a\0b", 3)}, "ab"},
    {"NUL between CR and LF does not split the pair", {std::string("a\r\0\nb", 5)}, "a\nb"},
    {"0x80..0xFF are Latin-1", {"\xE9\xFF\x80"}, "\xC3\xA9\xC3\xBF\xC2\x80"},
    {"one byte at a time", {"o", "k", "\r", "\n", "!"}, "ok\n!"},
};

TEST(TermSink, LineBreaksNulAndLatin1) {
    for (const SinkCase &c : SinkCases) {
        TerminalTextSink sink;
        std::string shown;
        for (const std::string &batch : c.batches)
            shown += sink.Feed(batch);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(TermSink, ResetForgetsAPendingCr) {
    TerminalTextSink sink;
    EXPECT_EQ(sink.Feed("a\r"), "a\n");
    sink.Reset();
    EXPECT_EQ(sink.Feed("\n"), "\n");
}

// --- status bar ---------------------------------------------------------------------------------

TerminalSettingsType Settings(uint8_t port, uint8_t baud, uint8_t stop, uint8_t data, uint8_t parity,
                              uint8_t flow = 2) {
    return {port, baud, stop, data, parity, flow};
}

struct StatusCase {
    TerminalSettingsType settings;
    const char *text;
};

const StatusCase StatusCases[] = {
    {Settings(0, 12, 0, 3, 0), "COM1 115200-8-N-1"},
    {Settings(0, 6, 0, 3, 0), "COM1 9600-8-N-1"},
    {Settings(1, 0, 1, 0, 1), "COM2 110-5-O-1.5"},
    {Settings(1, 14, 2, 2, 4), "COM2 256000-7-S-2"},
    {Settings(0, 10, 2, 1, 3, 0), "COM1 56000-6-M-2"},
    {Settings(0, 8, 0, 3, 2, 3), "COM1 19200-8-E-1"},
    // A field outside its list adds nothing; the bar names COM2 only for port 1.
    {Settings(7, 15, 3, 4, 5), "COM1 "},
    {Settings(0, 200, 0, 3, 9), "COM1 8-1"},
};

TEST(TermStatus, PortTextAndPanels) {
    for (const StatusCase &c : StatusCases)
        EXPECT_EQ(TermPortText(c.settings), c.text);
    const TerminalSettingsType s = Settings(0, 6, 0, 3, 0);
    using Texts = std::array<std::string, 2>;
    EXPECT_EQ(TermStatusTexts(0, TermPortState::Connected, s), (Texts{"", ""}));
    EXPECT_EQ(TermStatusTexts(1, TermPortState::Disconnected, s),
              (Texts{"Status: disconnected", "COM1 9600-8-N-1"}));
    EXPECT_EQ(TermStatusTexts(1, TermPortState::Connected, s),
              (Texts{"Status: connected", "COM1 9600-8-N-1"}));
    EXPECT_EQ(TermStatusTexts(1, TermPortState::WriteBlocked, s),
              (Texts{"Status: write blocked", "COM1 9600-8-N-1"}));
}

// --- popup and keys -----------------------------------------------------------------------------

TEST(TermPopup, EnabledItemsByProjectAndPort) {
    struct Case {
        uint8_t target;
        bool connected;
        TermMenuStates states;
    } const cases[] = {
        {0, false, {true, false, false, false}},
        {0, true, {true, false, false, false}},
        {1, false, {true, true, false, true}},
        {1, true, {true, false, true, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TermMenuPopupStates(c.target, c.connected), c.states) << int(c.target) << c.connected;
}

// Every key is queued; a connected port takes it as well while little enough waits unsent. Only a
// full queue in a simulator project or a port that takes nothing counts as a refusal.
TEST(TermKeys, QueuedAlwaysSentWhileConnectedRefusedOnlyWhenLost) {
    EXPECT_FALSE(TermPortTakes(false, 0));
    EXPECT_TRUE(TermPortTakes(true, 0));
    EXPECT_TRUE(TermPortTakes(true, TermMaxUnsent - 1));
    EXPECT_FALSE(TermPortTakes(true, TermMaxUnsent));
    struct Case {
        uint8_t target;
        bool queued, connected, written, refused;
    };
    const Case cases[] = {
        {0, true, false, false, false},  {0, false, false, false, true}, // simulator: the queue decides
        {0, true, true, false, false},   {1, true, false, false, false}, // hardware, not connected: never
        {1, false, false, false, false}, {1, false, true, true, false},  // a full queue is no refusal
        {1, true, true, false, true},                                    // the port took nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(TermKeyRefused(c.target, c.queued, c.connected, c.written), c.refused)
            << int(c.target) << c.queued << c.connected << c.written;
}

// --- settings dialog ----------------------------------------------------------------------------

TEST(TermSettingsDialog, BoxesShowTheFieldsAndOkStoresTheIndexes) {
    const auto boxes = TermSettingsBoxes();
    EXPECT_STREQ(boxes[0].Name, "PortComboBox");
    EXPECT_STREQ(boxes[5].Label, "Flow contol");
    EXPECT_EQ(boxes[1].Items.size(), 15u);
    EXPECT_STREQ(boxes[1].Items[12], "115200");
    EXPECT_STREQ(boxes[3].Items[1], "1.5");
    // Box order: port, baud, data bits, stop bits, parity, flow; fields keep the project's order.
    const TerminalSettingsType s = Settings(1, 12, 1, 3, 4, 3);
    EXPECT_EQ(TermSettingsIndexes(s), (std::array<int, 6>{1, 12, 3, 1, 4, 3}));
    const TerminalSettingsType back = TermSettingsFromIndexes({1, 12, 3, 1, 4, 3});
    EXPECT_EQ(TermPortText(back), "COM2 115200-8-S-1.5");
    EXPECT_EQ(back.FlowCtrl, 3);
    // A field outside its list selects nothing.
    EXPECT_EQ(TermSettingsIndexes(Settings(0, 15, 3, 4, 5, 4)), (std::array<int, 6>{0, -1, -1, -1, -1, -1}));
}

// --- port configuration -------------------------------------------------------------------------

TEST(TermPortConfig, BaudRatesStopBitsAndFlowPresets) {
    const int32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                             19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (uint8_t baud = 0; baud < 15; ++baud)
        EXPECT_EQ(TermPortConfigFor(0, Settings(0, baud, 0, 3, 0)).BaudRate, rates[baud]);

    using Flow = TermPortConfig::Flow;
    struct Case {
        int channel;
        TerminalSettingsType settings;
        TermPortConfig config;
    } const cases[] = {
        {0, Settings(0, 6, 0, 3, 0, 2), {0, 9600, 8, 1, 0, Flow::None, false}},
        {1, Settings(1, 12, 2, 0, 2, 0), {1, 115200, 5, 2, 2, Flow::Hardware, false}},
        // 1.5 stop bits are 2 on Linux.
        {0, Settings(0, 0, 1, 0, 3, 1), {0, 110, 5, 2, 3, Flow::Software, false}},
        // "Custom": UART 0 hardware with DTR, UART 1 none.
        {0, Settings(0, 6, 0, 3, 0, 3), {0, 9600, 8, 1, 0, Flow::Hardware, true}},
        {1, Settings(0, 6, 0, 3, 0, 3), {0, 9600, 8, 1, 0, Flow::None, false}},
        // Fields outside their lists keep 9600-8-N-1 without flow control.
        {0, Settings(9, 99, 9, 9, 9, 9), {1, 9600, 8, 1, 0, Flow::None, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TermPortConfigFor(c.channel, c.settings), c.config) << TermPortText(c.settings);
}

} // namespace
