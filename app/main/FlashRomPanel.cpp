/*
 * Keeps the flash and ROM option panels consistent for both the settings and the wizard owner: the
 * enabled checks follow which flash commands FindFlashCommand finds, area fields are parsed and
 * shown as six hex digits, and the entered areas are checked against each other and the 16 MB
 * address space before acceptance. The click handlers fix up enables and radio choices after each
 * user change, and the two Write functions put the choices into an INI file's FLASH and ROM
 * sections.
 */
#include "app/main/FlashRomPanel.h"

#include <cstdio>

#include "app/link/FlashEngine.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/typed_number.h"

// Indexed by flash option: WriteFlashSection stores options[i] under FlashOptionKeys[i], so the
// order has to follow the FO_ values.
const char *const FlashOptionKeys[FO_COUNT] = {"READ_ID",      "CLR_LOCK",   "SET_LOCK",
                                               "ERASE_SECTOR", "ERASE_CHIP", "CHECK_BLANK",
                                               "PROGRAM",      "VERIFY",     "SPECIFY_AREAS"};

namespace {

// Areas may end exactly here (0xFFFFFF is the last valid byte), never beyond.
constexpr uint64_t kAddressSpace = 0x1000000; // 16 MB

bool HasCommand(board::FlashCommandId id) {
    return FindFlashCommand(id) != kNoFlashIndex;
}

std::string Decimal(uint32_t value) {
    return std::to_string(value);
}

} // namespace

std::string FlashDeviceItem(const FlashDeviceType &device) {
    return device.ManufacturerName + " : " + device.Name;
}

// Exactly one of the two erase modes is checked afterwards.
void SelectEraseMode(FlashPanel &panel, bool chip) {
    panel.EraseChip.Checked = chip;
    panel.EraseSector.Checked = !chip;
}

void FlashDeviceChoice(FlashPanel &panel, PanelOwner owner, bool active) {
    // An out-of-range index is normalised to -1, and the panel then falls through to the
    // all-disabled state.
    const bool chosen = panel.Device >= 0 && panel.Device < int(FlashDevices.size());
    if (!chosen) panel.Device = -1;
    if (chosen && active) {
        CurrentFlashDevice = panel.Device;
        panel.ViewEnabled = true;
        panel.ReadId.Enabled = HasCommand(board::FC_MANUFACTURE_ID) && HasCommand(board::FC_DEVICE_ID);
        panel.ClrLock.Enabled = HasCommand(board::FC_CLR_BLOCK_LOCK);
        panel.EraseSector.Enabled = HasCommand(board::FC_SECTOR_ERASE);
        panel.EraseChip.Enabled = HasCommand(board::FC_CHIP_ERASE);
        panel.EraseFlash.Enabled = panel.EraseSector.Enabled || panel.EraseChip.Enabled;
        panel.CheckBlank.Enabled = true;
        panel.Verify.Enabled = true;
        panel.Program.Enabled = HasCommand(board::FC_PROGRAM);
        panel.SetLock.Enabled = HasCommand(board::FC_SET_BLOCK_LOCK);
        // Settings: a panel with no erase mode chosen falls back to sector erase, and a device
        // with neither erase command has both modes disabled. The wizard only forces sector erase
        // when chip erase is unavailable.
        if (owner == PanelOwner::Settings) {
            panel.SpecifyAreas.Enabled = true;
            if (!panel.EraseChip.Checked) SelectEraseMode(panel, false);
            if (!panel.EraseFlash.Enabled) panel.EraseSector.Enabled = panel.EraseChip.Enabled = false;
        } else if (!panel.EraseChip.Enabled) {
            SelectEraseMode(panel, false);
        }
        return;
    }
    // Reached for no device or an inactive panel: the device stays selected but every check is
    // disabled.
    panel.ViewEnabled = false;
    for (PanelCheck *check :
         {&panel.ReadId, &panel.ClrLock, &panel.EraseFlash, &panel.EraseSector, &panel.EraseChip,
          &panel.CheckBlank, &panel.Program, &panel.Verify, &panel.SetLock})
        check->Enabled = false;
    if (owner == PanelOwner::Settings) panel.SpecifyAreas.Enabled = false;
}

void EraseFlashClick(FlashPanel &panel) {
    if (panel.EraseFlash.Checked) {
        panel.EraseSector.Enabled = HasCommand(board::FC_SECTOR_ERASE);
        panel.EraseChip.Enabled = HasCommand(board::FC_CHIP_ERASE);
        // Turning erase on with neither mode checked selects sector erase.
        if (!panel.EraseSector.Checked && !panel.EraseChip.Checked) SelectEraseMode(panel, false);
    } else {
        panel.EraseSector.Enabled = panel.EraseChip.Enabled = false;
    }
}

void SpecifyAreasClick(FlashPanel &panel) {
    panel.AreasEnabled = panel.SpecifyAreas.Checked;
}

uint32_t ReadAreaField(std::string_view text) {
    const auto number = platform::ParseTypedNumber(text);
    // Unparsable, negative or too large input reads as 0; "0x1000000" gives 0, "0xFFFFFF" gives
    // 16777215.
    if (!number || number->Value < 0 || number->Value > 0xFFFFFF) return 0;
    return uint32_t(number->Value);
}

std::string FormatAreaField(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", unsigned(value));
    return text;
}

// A panel with all six fields zero is rejected. Ends are summed in 64 bits so a start plus size
// past 2^32 cannot wrap. Order is only checked while the first two areas are non-empty: start 0,
// size 0x8000 allows a second start of 0x8000 (end equals start) but not 0x7FFF.
bool CheckFlashAreas(const uint32_t starts[3], const uint32_t sizes[3]) {
    bool allZero = true;
    for (int i = 0; i < 3; ++i)
        allZero = allZero && starts[i] == 0 && sizes[i] == 0;
    if (allZero) return false;
    const auto end = [&](int i) { return uint64_t(starts[i]) + sizes[i]; };
    if (sizes[0] > 0 && sizes[1] > 0) {
        if (end(0) > starts[1]) return false;
        if (sizes[2] > 0 && end(1) > starts[2]) return false;
    }
    // Every area must end within 16 MB: start 0xFFFF00 with size 0x200 ends at 0x1000100 and
    // fails.
    for (int i = 0; i < 3; ++i)
        if (end(i) > kAddressSpace) return false;
    return true;
}

bool CheckRomAreas(uint32_t start0, uint32_t size0, uint32_t start1, uint32_t size1) {
    if (start0 == 0 && size0 == 0 && start1 == 0 && size1 == 0) return false;
    const uint64_t end0 = uint64_t(start0) + size0, end1 = uint64_t(start1) + size1;
    if (size0 > 0 && size1 > 0 && end0 > start1) return false;
    return end0 <= kAddressSpace && end1 <= kAddressSpace;
}

bool CheckAddress(const FlashPanel &panel, PanelOwner owner) {
    // With the areas box unchecked the wizard accepts the panel and the settings owner rejects it.
    // Areas holds the three starts, then the three sizes.
    if (!panel.SpecifyAreas.Checked) return owner == PanelOwner::Wizard;
    return CheckFlashAreas(panel.Areas, panel.Areas + 3);
}

bool CheckRomAddress(const RomPanel &panel, PanelOwner owner) {
    if (!panel.Enable.Checked) return owner == PanelOwner::Wizard;
    // Areas holds start and size pairs: start0, size0, start1, size1.
    return CheckRomAreas(panel.Areas[0], panel.Areas[1], panel.Areas[2], panel.Areas[3]);
}

void UpdateRomPanel(RomPanel &panel, bool downloadWhole) {
    const bool on = panel.Enable.Checked;
    panel.FieldsEnabled = on;
    for (int i = 0; i < 2; ++i) {
        panel.Compare[i].Enabled = on;
        panel.Download[i].Enabled = on && !downloadWhole;
    }
}

void RomSizeLeft(RomPanel &panel, int area) {
    // Areas[2 * area + 1] is that area's size; a nonzero size whose Download box is disabled gets
    // the box checked.
    if (panel.Areas[2 * area + 1] != 0 && !panel.Download[area].Enabled) panel.Download[area].Checked = true;
}

void WriteFlashSection(platform::IniFile &ini, bool enable, std::string_view device,
                       const uint8_t options[FO_COUNT], const FlashAreaType areas[3]) {
    ini.WriteTrueFalse("FLASH", "ENABLE", enable);
    // A disabled section stores only ENABLE; device, options and areas are written only when it is
    // on.
    if (!enable) return;
    ini.WriteString("FLASH", "DEVICE", device);
    // SPECIFY_AREAS is written after the loop because it alone decides whether the address and
    // size keys follow.
    for (int i = 0; i < FO_SPECIFY_AREAS; ++i)
        ini.WriteTrueFalse("FLASH", FlashOptionKeys[i], options[i] != 0);
    ini.WriteTrueFalse("FLASH", "SPECIFY_AREAS", options[FO_SPECIFY_AREAS] != 0);
    if (!options[FO_SPECIFY_AREAS]) return;
    for (int i = 0; i < 3; ++i)
        ini.WriteString("FLASH", "ADDRESS_" + std::to_string(i), Decimal(areas[i].Address));
    for (int i = 0; i < 3; ++i)
        ini.WriteString("FLASH", "SIZE_" + std::to_string(i), Decimal(areas[i].Size));
}

void WriteRomSection(platform::IniFile &ini, bool enable, const RomAreaType areas[2]) {
    ini.WriteTrueFalse("ROM", "ENABLE", enable);
    // ROM addresses and sizes are stored in decimal, as ADDRESS_0/1 and SIZE_0/1.
    if (!enable) return;
    ini.WriteString("ROM", "ADDRESS_0", Decimal(areas[0].Address));
    ini.WriteString("ROM", "ADDRESS_1", Decimal(areas[1].Address));
    ini.WriteString("ROM", "SIZE_0", Decimal(areas[0].Size));
    ini.WriteString("ROM", "SIZE_1", Decimal(areas[1].Size));
    ini.WriteTrueFalse("ROM", "DOWNLOAD_0", areas[0].Download != 0);
    ini.WriteTrueFalse("ROM", "DOWNLOAD_1", areas[1].Download != 0);
    ini.WriteTrueFalse("ROM", "COMPARE_0", areas[0].Compare != 0);
    ini.WriteTrueFalse("ROM", "COMPARE_1", areas[1].Compare != 0);
}
