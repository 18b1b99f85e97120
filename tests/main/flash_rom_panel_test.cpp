// The shared flash and ROM panels: the address fields, the two area checks and the enabling rules,
// over synthetic devices and the flash-device files the program ships.
#include <gtest/gtest.h>

#include "app/link/FlashEngine.h"
#include "app/main/FlashRomPanel.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "main_fixture.h"
#include "platform/ini_file.h"

namespace {

using main_test::SourceDir;

struct FieldCase {
    const char *typed;
    const char *shown;
};

// FormatAreaField is applied to each ReadAreaField result, so the test checks the whole round trip
// from typed text to the text shown when the field is left.
TEST(AreaFields, TypedTextIsNormalisedWhenLeft) {
    // The reader accepts decimal, 0x and 0X, a leading $ or x, a leading space and a plus sign.
    // For example, "12345" becomes 0x3039, padded to six digits. Anything else gives 0: a negative
    // sign, a trailing space, letters, the empty string, or a value above 0xFFFFFF such as
    // 0x1000000.
    const FieldCase cases[] = {
        {"12345", "0x003039"},
        {"0x1000000", "0x000000"},
        {"abc", "0x000000"},
        {" $10", "0x000010"},
        {"x1F", "0x00001F"},
        {"+5", "0x000005"},
        {"-1", "0x000000"},
        {"0xFFFFFF", "0xFFFFFF"},
        {"0X10", "0x000010"},
        {"", "0x000000"},
        {"12 ", "0x000000"},
        {"-0x10", "0x000000"},
        {"123456789012345678901234567890", "0x000000"},
    };
    for (const FieldCase &c : cases)
        EXPECT_EQ(FormatAreaField(ReadAreaField(c.typed)), c.shown) << '"' << c.typed << '"';
    // A stored value wider than the field is shown whole, so leaving it untouched keeps it.
    EXPECT_EQ(FormatAreaField(0x1000000), "0x1000000");
}

// Each case holds three start and size pairs for CheckFlashAreas, the expected verdict, and the
// reason printed when the verdict differs.
struct FlashAreaCase {
    uint32_t starts[3], sizes[3];
    bool valid;
    const char *why;
};

TEST(AreaChecks, FlashAreas) {
    // Some worked numbers: 0 + 0x8000 ends exactly at the next start 0x8000, so touching areas
    // pass. 0xFFFF00 + 0x100 = 0x1000000 is allowed but + 0x200 is not. A start of 0xFFFFFFFF with
    // size 2 must fail rather than wrap round to 1.
    const FlashAreaCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}, false, "all zero"},
        {{0, 0x4000, 0}, {0x8000, 0x1000, 0}, false, "the first area runs past the second's start"},
        {{0, 0x8000, 0}, {0x8000, 0x1000, 0}, true, "areas that touch"},
        {{0, 0x8000, 0x8800}, {0x8000, 0x1000, 0x100}, false, "the second runs past the third"},
        {{0x9000, 0, 0x100}, {0, 0, 0x100}, true, "only s2: the order is not checked"},
        {{0, 0, 0xFFFF00}, {0, 0, 0x200}, false, "past 16 MB"},
        {{0, 0, 0xFFFF00}, {0, 0, 0x100}, true, "up to 16 MB"},
        {{0xFFFFFFFF, 0, 0}, {2, 0, 0}, false, "a stored start that would wrap in 32 bits"},
        {{0x10, 0, 0}, {0, 0, 0}, true, "a start alone"},
    };
    for (const FlashAreaCase &c : cases)
        EXPECT_EQ(CheckFlashAreas(c.starts, c.sizes), c.valid) << c.why;
}

// Reading the arguments as start and size of the first area, then of the second, the ROM cases
// follow the flash rules. All zero fails, 0x1000 + 0x2000 overlaps a second area at 0x2000, 0x1000
// + 0x1000 just touches it, and 16 MB fits only from address 0.
TEST(AreaChecks, RomAreas) {
    EXPECT_FALSE(CheckRomAreas(0, 0, 0, 0));
    EXPECT_TRUE(CheckRomAreas(0x100000, 0x10000, 0, 0));
    EXPECT_FALSE(CheckRomAreas(0x1000, 0x2000, 0x2000, 0x10));
    EXPECT_TRUE(CheckRomAreas(0x1000, 0x1000, 0x2000, 0x10));
    EXPECT_TRUE(CheckRomAreas(0, 0x1000000, 0, 0));
    EXPECT_FALSE(CheckRomAreas(0x10, 0x1000000, 0, 0));
    EXPECT_FALSE(CheckRomAreas(0xFFFFFFFF, 2, 0, 0));
}

// Default panels count as switched off. Once the box is checked, the wizard checks the panel's own
// areas too and rejects them.
TEST(AreaChecks, SwitchedOffTheSettingsDialogSaysNoTheWizardYes) {
    FlashPanel flash;
    RomPanel rom;
    EXPECT_FALSE(CheckAddress(flash, PanelOwner::Settings));
    EXPECT_TRUE(CheckAddress(flash, PanelOwner::Wizard));
    EXPECT_FALSE(CheckRomAddress(rom, PanelOwner::Settings));
    EXPECT_TRUE(CheckRomAddress(rom, PanelOwner::Wizard));
    flash.SpecifyAreas.Checked = rom.Enable.Checked = true;
    EXPECT_FALSE(CheckAddress(flash, PanelOwner::Wizard));
    EXPECT_FALSE(CheckRomAddress(rom, PanelOwner::Wizard));
}

// Each command is stored with its id and empty data; only the ids decide which options the panel
// enables.
FlashDeviceType Device(const char *name, std::initializer_list<board::FlashCommandId> commands) {
    FlashDeviceType device;
    device.Name = name;
    device.ManufacturerName = "Maker";
    for (board::FlashCommandId id : commands)
        device.Commands.push_back({uint8_t(id), {}});
    return device;
}

// The enabled options: ReadId ClrLock EraseFlash EraseSector EraseChip CheckBlank Program Verify SetLock.
std::string Enabled(const FlashPanel &p) {
    // One character per option, in the order of the list below, so the expected strings read left
    // to right as ReadId through SetLock.
    std::string text;
    for (const PanelCheck *check : {&p.ReadId, &p.ClrLock, &p.EraseFlash, &p.EraseSector, &p.EraseChip,
                                    &p.CheckBlank, &p.Program, &p.Verify, &p.SetLock})
        text += check->Enabled ? '1' : '0';
    return text;
}

// FlashDevices and CurrentFlashDevice are globals, so state is reset before and after each test.
// The six synthetic devices below are chosen by index 0 to 5.
class DeviceChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        using namespace board;
        FlashDevices = {Device("NONE", {}),
                        Device("PROGONLY", {FC_PROGRAM}),
                        Device("SECTOR", {FC_PROGRAM, FC_SECTOR_ERASE}),
                        Device("CHIP", {FC_PROGRAM, FC_CHIP_ERASE}),
                        Device("IDHALF", {FC_MANUFACTURE_ID}),
                        Device("ALL", {FC_PROGRAM, FC_CHIP_ERASE, FC_SECTOR_ERASE, FC_MANUFACTURE_ID,
                                       FC_DEVICE_ID, FC_CLR_BLOCK_LOCK, FC_SET_BLOCK_LOCK})};
    }
    void TearDown() override { ResetGlobalState(); }
};

TEST_F(DeviceChoice, TheDevicesCommandsEnableTheOptions) {
    struct Case {
        int device;
        const char *enabled;
    } const cases[] = {{0, "000001010"}, {1, "000001110"}, {2, "001101110"},
                       {3, "001011110"}, {4, "000001010"}, {5, "111111111"}};
    for (const Case &c : cases)
        for (PanelOwner owner : {PanelOwner::Settings, PanelOwner::Wizard}) {
            FlashPanel panel;
            panel.Device = c.device;
            FlashDeviceChoice(panel, owner);
            EXPECT_EQ(Enabled(panel), c.enabled) << FlashDevices[size_t(c.device)].Name;
            EXPECT_EQ(CurrentFlashDevice, c.device);
            EXPECT_TRUE(panel.ViewEnabled);
        }
}

TEST_F(DeviceChoice, NoDeviceDisablesAllNineAndNeverTouchesACheckMark) {
    FlashPanel panel;
    panel.SetLock.Checked = panel.ReadId.Checked = true;
    panel.Device = 17; // past the list: nothing chosen
    FlashDeviceChoice(panel, PanelOwner::Settings);
    EXPECT_EQ(Enabled(panel), "000000000");
    EXPECT_FALSE(panel.SpecifyAreas.Enabled);
    EXPECT_FALSE(panel.ViewEnabled);
    // An index outside the list is replaced by -1, the value CurrentFlashDevice also uses for no
    // device.
    EXPECT_EQ(panel.Device, -1);
    EXPECT_TRUE(panel.SetLock.Checked && panel.ReadId.Checked);
    FlashPanel wizard;
    FlashDeviceChoice(wizard, PanelOwner::Wizard);
    EXPECT_TRUE(wizard.SpecifyAreas.Enabled); // the wizard's box is never tied to the device
}

TEST_F(DeviceChoice, EraseModeDefaults) {
    // The wizard falls back to sectors when the device cannot erase the chip.
    FlashPanel wizard;
    // Device 2 offers sector erase but not chip erase, so the wizard moves the chip-erase choice
    // made here to sectors.
    SelectEraseMode(wizard, true);
    wizard.Device = 2;
    FlashDeviceChoice(wizard, PanelOwner::Wizard);
    EXPECT_TRUE(wizard.EraseSector.Checked);
    EXPECT_FALSE(wizard.EraseChip.Checked);
    // The settings dialog keeps a chosen chip erase.
    FlashPanel settings;
    SelectEraseMode(settings, true);
    settings.Device = 5;
    FlashDeviceChoice(settings, PanelOwner::Settings);
    EXPECT_TRUE(settings.EraseChip.Checked);
    // A device without either erase: "Erase Flash" and in the settings dialog both modes go off.
    settings.Device = 1;
    FlashDeviceChoice(settings, PanelOwner::Settings);
    EXPECT_FALSE(settings.EraseFlash.Enabled || settings.EraseSector.Enabled || settings.EraseChip.Enabled);
}

TEST_F(DeviceChoice, EraseFlashClickFollowsTheDevice) {
    FlashPanel panel;
    panel.Device = 3; // chip erase only
    FlashDeviceChoice(panel, PanelOwner::Wizard);
    // Both modes are cleared before the click so that the fallback to sectors can be seen, even
    // though sector erase stays disabled on this device.
    panel.EraseSector.Checked = panel.EraseChip.Checked = false;
    panel.EraseFlash.Checked = true;
    EraseFlashClick(panel);
    EXPECT_FALSE(panel.EraseSector.Enabled);
    EXPECT_TRUE(panel.EraseChip.Enabled);
    EXPECT_TRUE(panel.EraseSector.Checked); // neither selected: sectors
    panel.EraseFlash.Checked = false;
    EraseFlashClick(panel);
    EXPECT_FALSE(panel.EraseSector.Enabled || panel.EraseChip.Enabled);
}

TEST_F(DeviceChoice, ShippedDevices) {
    FlashDevices.clear();
    // An empty result means every shipped file in data/FLASH loaded; five devices are expected.
    ASSERT_TRUE(board::LoadFlashDevices(FlashDevices, SourceDir() / "data/FLASH").empty());
    ASSERT_EQ(FlashDevices.size(), 5u);
    EXPECT_EQ(FlashDeviceItem(FlashDevices[0]), FlashDevices[0].ManufacturerName + " : AM29F010");
    for (size_t i = 0; i < FlashDevices.size(); ++i) {
        FlashPanel panel;
        panel.Device = int(i);
        FlashDeviceChoice(panel, PanelOwner::Wizard);
        // JEDEC parts without lock commands: everything but the two lock boxes; the Intel part has lock
        // commands and no chip erase.
        EXPECT_EQ(Enabled(panel), FlashDevices[i].Name == "VX28F010L" ? "111101111" : "101111110")
            << FlashDevices[i].Name;
    }
    // FindFlashCommand searches the device at CurrentFlashDevice. Device 0 has Program but no
    // set-lock, and -1 finds nothing.
    CurrentFlashDevice = 0;
    EXPECT_EQ(FindFlashCommand(board::FC_SET_BLOCK_LOCK), kNoFlashIndex);
    EXPECT_NE(FindFlashCommand(board::FC_PROGRAM), kNoFlashIndex);
    CurrentFlashDevice = -1;
    EXPECT_EQ(FindFlashCommand(board::FC_PROGRAM), kNoFlashIndex);
}

TEST(RomPanelRules, DownloadBoxesFollowTheWholeCodeDownload) {
    RomPanel rom;
    // While Enable is unchecked, the fields and every download and compare box are disabled.
    UpdateRomPanel(rom, false);
    EXPECT_FALSE(rom.FieldsEnabled || rom.Download[0].Enabled || rom.Compare[1].Enabled);
    rom.Enable.Checked = true;
    UpdateRomPanel(rom, false);
    EXPECT_TRUE(rom.FieldsEnabled && rom.Download[0].Enabled && rom.Download[1].Enabled &&
                rom.Compare[0].Enabled);
    // The second argument disables only the download boxes; the compare boxes stay enabled.
    UpdateRomPanel(rom, true);
    EXPECT_FALSE(rom.Download[0].Enabled || rom.Download[1].Enabled);
    EXPECT_TRUE(rom.Compare[0].Enabled);
    // A nonzero size with the box disabled checks it; a zero size does not.
    rom.Areas[1] = 0x100;
    RomSizeLeft(rom, 0);
    RomSizeLeft(rom, 1);
    EXPECT_TRUE(rom.Download[0].Checked);
    EXPECT_FALSE(rom.Download[1].Checked);
}

TEST(ProjectSections, FlashAndRomKeysInOrder) {
    platform::IniFile ini = platform::IniFile::FromText("");
    // The nine option bytes follow the key order written below, from READ_ID to SPECIFY_AREAS.
    const uint8_t options[FO_COUNT] = {1, 0, 0, 1, 0, 1, 1, 1, 1};
    const FlashAreaType areas[3] = {{0, 0x8000}, {0x8000, 16}, {0, 0}};
    WriteFlashSection(ini, true, "AM29F010", options, areas);
    // Each ROM area is address, size, download flag and compare flag, as the ADDRESS, SIZE,
    // DOWNLOAD and COMPARE keys below show.
    const RomAreaType rom[2] = {{0x100000, 0x1000000, 1, 0}, {0, 0, 0, 1}};
    WriteRomSection(ini, true, rom);
    // Numbers are written in decimal and lines end in CRLF. All the addresses come before all the
    // sizes.
    EXPECT_EQ(ini.Text(),
              "[FLASH]\r\nENABLE=TRUE\r\nDEVICE=AM29F010\r\nREAD_ID=TRUE\r\nCLR_LOCK=FALSE\r\n"
              "SET_LOCK=FALSE\r\nERASE_SECTOR=TRUE\r\nERASE_CHIP=FALSE\r\nCHECK_BLANK=TRUE\r\n"
              "PROGRAM=TRUE\r\nVERIFY=TRUE\r\nSPECIFY_AREAS=TRUE\r\nADDRESS_0=0\r\nADDRESS_1=32768\r\n"
              "ADDRESS_2=0\r\nSIZE_0=32768\r\nSIZE_1=16\r\nSIZE_2=0\r\n[ROM]\r\nENABLE=TRUE\r\n"
              "ADDRESS_0=1048576\r\nADDRESS_1=0\r\nSIZE_0=16777216\r\nSIZE_1=0\r\nDOWNLOAD_0=TRUE\r\n"
              "DOWNLOAD_1=FALSE\r\nCOMPARE_0=FALSE\r\nCOMPARE_1=TRUE\r\n");
    platform::IniFile off = platform::IniFile::FromText("");
    // When disabled, only ENABLE=FALSE is written, although a device name, options and areas are
    // passed.
    WriteFlashSection(off, false, "X", options, areas);
    WriteRomSection(off, false, rom);
    EXPECT_EQ(off.Text(), "[FLASH]\r\nENABLE=FALSE\r\n[ROM]\r\nENABLE=FALSE\r\n");
}

} // namespace
