#pragma once
// The terminals' port settings as the windows show them: the settings dialog's combo boxes, the
// status bar, the popup's enabled items, where a typed key goes, and the serial port configuration
// that Connect applies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/model/VexoTypes.h"

// Help topic of both terminals.
inline constexpr int UartTermHelpContext = 4900;

// The six combo boxes of the settings dialog, in the dialog's order; item index = field value.
struct TermComboBox {
    const char *Name;  // component name
    const char *Label; // the label beside it
    std::span<const char *const> Items;
};
std::span<const TermComboBox, 6> TermSettingsBoxes();

// The boxes' item indexes for a channel's settings (-1 for a field outside its list) ...
std::array<int, 6> TermSettingsIndexes(const TerminalSettingsType &settings);
// ... and OK: the fields from the boxes' indexes (Port 1 for any index but 0).
TerminalSettingsType TermSettingsFromIndexes(const std::array<int, 6> &indexes);

// The port's state as the status bar shows it.
enum class TermPortState { Disconnected, Connected, WriteBlocked };

// Panel 1: "COM1 9600-8-N-1"; a field outside its list adds nothing, the flow control is not shown.
std::string TermPortText(const TerminalSettingsType &settings);
// Both panels; empty in a simulator project (TargetType 0).
std::array<std::string, 2> TermStatusTexts(uint8_t targetType, TermPortState state,
                                           const TerminalSettingsType &settings);

// TermMenuPopup: which of the popup's items are enabled.
struct TermMenuStates {
    bool ClearTerm = true;
    bool Connect = false;
    bool Disconnect = false;
    bool Settings = false;
    bool operator==(const TermMenuStates &) const = default;
};
TermMenuStates TermMenuPopupStates(uint8_t targetType, bool connected);

// Bytes that may wait unsent at the port before keys are refused.
inline constexpr std::size_t TermMaxUnsent = 4096;
// A typed key always goes into the channel's receive queue (a hardware project has nothing that
// takes it from there) and, while the terminal is connected, to its port as well: the port takes
// it while little enough waits unsent.
bool TermPortTakes(bool connected, std::size_t unsent);
// Whether a key counts as refused (the terminal beeps): in a simulator project when the receive
// queue was full; in a hardware project, whose queue nothing empties, only when the connected port
// did not take it. A key typed while no port is connected is no refusal.
bool TermKeyRefused(uint8_t targetType, bool queued, bool connected, bool written);

// The port configuration that Connect applies (ApplyUart0PortSettings, ApplyUart1PortSettings).
struct TermPortConfig {
    enum class Flow { Hardware, Software, None };
    int Port = 0; // 0 COM1, 1 COM2
    int32_t BaudRate = 9600;
    int DataBits = 8;
    int StopBits = 1; // 1 or 2: Linux has no 1.5, and 2 stop bits with 5 data bits are 1.5
    int Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    Flow FlowControl = Flow::None;
    bool Dtr = false; // raise DTR after opening (UART 0's "Custom")
    bool operator==(const TermPortConfig &) const = default;
};
// A field outside its list takes 9600-8-N-1 without flow control for that field.
TermPortConfig TermPortConfigFor(int channel, const TerminalSettingsType &settings);
