/*
 * Translates a channel's TerminalSettingsType for the settings dialog, the status bar, the popup
 * menu and the port configuration. Each field is an index into one of the item tables here, which
 * follow the order of Boxes. The functions that read settings check each index against its table
 * before using it, falling back to -1, to leaving the field out, or to a default. BaudItems and
 * BaudRates run in parallel, so one Baud index names the same rate in the box and in the port
 * configuration.
 */
#include "app/windows/TermSettings.h"

namespace {

constexpr const char *PortItems[] = {"COM1", "COM2"};
constexpr const char *BaudItems[] = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                     "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
constexpr int32_t BaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                 19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr const char *DataBitsItems[] = {"5", "6", "7", "8"};
constexpr const char *StopBitsItems[] = {"1", "1.5", "2"};
constexpr const char *ParityItems[] = {"None", "Odd", "Even", "Mark", "Space"};
constexpr const char *ParityLetters[] = {"N", "O", "E", "M", "S"};
constexpr const char *FlowItems[] = {"Hardware", "Software", "None", "Custom"};

constexpr TermComboBox Boxes[] = {
    {"PortComboBox", "Port", PortItems},
    {"BaudrateComboBox", "Baud rate", BaudItems},
    {"DataBitsComboBox", "Data bits", DataBitsItems},
    {"StopBitsComboBox", "Stop bits", StopBitsItems},
    {"ParityComboBox", "Parity", ParityItems},
    {"FlowCtrlComboBox", "Flow contol", FlowItems},
};
// Positions in Boxes and in the indexes array, in the dialog's order.
enum { kPort, kBaud, kDataBits, kStopBits, kParity, kFlow };

template <std::size_t N> const char *Item(const char *const (&items)[N], uint8_t index) {
    // An index past the table gives nullptr, which TermPortText takes as a field to leave out.
    return index < N ? items[index] : nullptr;
}

} // namespace

std::span<const TermComboBox, 6> TermSettingsBoxes() {
    return Boxes;
}

std::array<int, 6> TermSettingsIndexes(const TerminalSettingsType &s) {
    const uint8_t fields[6] = {s.Port, s.Baud, s.DataBits, s.StopBits, s.Parity, s.FlowCtrl};
    std::array<int, 6> indexes{};
    for (int i = 0; i < 6; ++i)
        indexes[i] = fields[i] < Boxes[i].Items.size() ? fields[i] : -1;
    return indexes;
}

TerminalSettingsType TermSettingsFromIndexes(const std::array<int, 6> &indexes) {
    // A box with nothing selected (-1) stores 0, the first item of its list.
    auto field = [&indexes](int box) { return static_cast<uint8_t>(indexes[box] < 0 ? 0 : indexes[box]); };
    TerminalSettingsType s;
    s.Port = indexes[kPort] != 0 ? 1 : 0;
    s.Baud = field(kBaud);
    s.DataBits = field(kDataBits);
    s.StopBits = field(kStopBits);
    s.Parity = field(kParity);
    s.FlowCtrl = field(kFlow);
    return s;
}

std::string TermPortText(const TerminalSettingsType &s) {
    std::string text = s.Port == 1 ? "COM2 " : "COM1 ";
    if (const char *baud = Item(BaudItems, s.Baud)) text += std::string(baud) + "-";
    if (const char *bits = Item(DataBitsItems, s.DataBits)) text += std::string(bits) + "-";
    if (const char *parity = Item(ParityLetters, s.Parity)) text += std::string(parity) + "-";
    // Stop bits come last and add no dash. Example: Port 0, Baud 6, DataBits 3, Parity 0 and
    // StopBits 0 give "COM1 9600-8-N-1".
    if (const char *stop = Item(StopBitsItems, s.StopBits)) text += stop;
    return text;
}

std::array<std::string, 2> TermStatusTexts(uint8_t targetType, TermPortState state,
                                           const TerminalSettingsType &settings) {
    if (targetType != 1) return {"", ""};
    // "write blocked": a port that takes nothing (no handshake from the far end) shows why keys
    // are refused instead of claiming a working connection.
    const char *status = state == TermPortState::Connected      ? "Status: connected"
                         : state == TermPortState::WriteBlocked ? "Status: write blocked"
                                                                : "Status: disconnected";
    return {status, TermPortText(settings)};
}

TermMenuStates TermMenuPopupStates(uint8_t targetType, bool connected) {
    if (targetType != 1) return {};
    // The values are in the order ClearTerm, Connect, Disconnect, Settings. Connect and Settings
    // are enabled only while disconnected, Disconnect only while connected; a simulator project
    // keeps the defaults, with Clear Term alone enabled.
    return {true, !connected, connected, !connected};
}

bool TermPortTakes(bool connected, std::size_t unsent) {
    // Example: once 4096 bytes wait unsent, the port takes no further key.
    return connected && unsent < TermMaxUnsent;
}

bool TermKeyRefused(uint8_t targetType, bool queued, bool connected, bool written) {
    if (targetType != 1) return !queued;
    return connected && !written;
}

TermPortConfig TermPortConfigFor(int channel, const TerminalSettingsType &s) {
    TermPortConfig config;
    config.Port = s.Port == 0 ? 0 : 1;
    if (s.Baud < std::size(BaudRates)) config.BaudRate = BaudRates[s.Baud];
    // DataBits 0 to 3 stand for 5 to 8 bits; index 2 gives 7.
    if (s.DataBits < 4) config.DataBits = 5 + s.DataBits;
    // Both 1.5 (index 1) and 2 (index 2) become 2 stop bits.
    if (s.StopBits == 1 || s.StopBits == 2) config.StopBits = 2;
    if (s.Parity < 5) config.Parity = s.Parity;
    switch (s.FlowCtrl) {
    case 0:
        config.FlowControl = TermPortConfig::Flow::Hardware;
        break;
    case 1:
        config.FlowControl = TermPortConfig::Flow::Software;
        break;
    case 3:
        // The port objects' own settings: UART 0 hands shakes with CTS and raises DTR, UART 1 none.
        if (channel == 0) {
            config.FlowControl = TermPortConfig::Flow::Hardware;
            config.Dtr = true;
        }
        break;
    // FlowCtrl 2 (None), and any value past 3, keeps Flow::None.
    default:
        break;
    }
    return config;
}
