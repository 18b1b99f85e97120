#pragma once
// The flash and ROM option panels that the settings dialog and the new-project wizard share: the
// panels' control states, the rules that enable them from the chosen device's commands, the address
// fields and the two area checks, and the project-file sections they end in. The views only mirror
// these states.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/model/VexoTypes.h"

namespace platform {
class IniFile;
}

// The project-file keys of FlashOptions, by `FlashOptionIndex`.
extern const char *const FlashOptionKeys[FO_COUNT];

// The two dialogs differ in a few rules.
enum class PanelOwner { Settings, Wizard };

struct PanelCheck {
    bool Checked = false;
    bool Enabled = true;
};

// The six area fields by index: starts 0..2, then sizes 0..2.
inline constexpr int kFlashFieldCount = 6;

struct FlashPanel {
    PanelCheck ReadId, ClrLock, EraseFlash, CheckBlank, Program, Verify, SetLock, SpecifyAreas;
    PanelCheck EraseSector{true, true}, EraseChip; // radios: one of them at most is checked
    bool ViewEnabled = false;
    bool AreasEnabled = false; // the headings and the six fields
    int Device = -1;           // the list's selection, -1 none ("Choose Flash device")
    uint32_t Areas[kFlashFieldCount] = {};
};

struct RomPanel {
    PanelCheck Enable;
    uint32_t Areas[4] = {}; // start 0, size 0, start 1, size 1
    PanelCheck Download[2], Compare[2];
    bool FieldsEnabled = false;
};

// The list item of a device: "<manufacturer> : <name>".
std::string FlashDeviceItem(const FlashDeviceType &device);

// The device-choice rule. `active` is false in the settings dialog while "Flash Enable" is clear.
// A chosen device becomes CurrentFlashDevice at once.
void FlashDeviceChoice(FlashPanel &panel, PanelOwner owner, bool active = true);
// Clicks on "Erase Flash" and "Use specified areas".
void EraseFlashClick(FlashPanel &panel);
void SpecifyAreasClick(FlashPanel &panel);
// Selects one erase mode (the radios).
void SelectEraseMode(FlashPanel &panel, bool chip);

// An area field's text as typed: blanks, an optional sign, decimal or hexadecimal; unreadable text and
// values outside 0..0xFFFFFF read 0.
uint32_t ReadAreaField(std::string_view text);
// "0x" and six (or more) upper-case hexadecimal digits.
std::string FormatAreaField(uint32_t value);

// The area checks, summed in 64 bits so that no stored value can wrap.
bool CheckFlashAreas(const uint32_t starts[3], const uint32_t sizes[3]);
bool CheckRomAreas(uint32_t start0, uint32_t size0, uint32_t start1, uint32_t size1);
// The dialogs' checks: with the areas off the settings dialog answers false, the wizard true.
bool CheckAddress(const FlashPanel &panel, PanelOwner owner);
bool CheckRomAddress(const RomPanel &panel, PanelOwner owner);

// The ROM panel's enabling rule; `downloadWhole`: the project reads its whole code from the chip.
void UpdateRomPanel(RomPanel &panel, bool downloadWhole);
// Settings dialog: leaving a size field with a nonzero size checks the area's disabled download box.
void RomSizeLeft(RomPanel &panel, int area);

// The [FLASH] section: "ENABLE" = "FALSE" alone, or the device, the options and the areas.
void WriteFlashSection(platform::IniFile &ini, bool enable, std::string_view device,
                       const uint8_t options[FO_COUNT], const FlashAreaType areas[3]);
// The [ROM] section: "ENABLE" = "FALSE" alone, or the areas and their flags.
void WriteRomSection(platform::IniFile &ini, bool enable, const RomAreaType areas[2]);
