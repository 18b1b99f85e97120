// "Flash Download Setup" without its window, on copies of the installation's flash-device files: what
// opening shows, the boxes the device's commands allow and what OK makes of them, the folder and the
// device list, the geometry editor with Save, Autodetect against the simulated board's chip, and
// Cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agdi/driver_state.h"
#include "agdi/flash_download.h"
#include "agdi/flash_files.h"
#include "agdi/flash_setup.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "tests/agdi/board_server.h"

namespace fs = std::filesystem;
using namespace agdi;

namespace {

// The installed flash-device files; every test works on copies of them, so edits, saves and new
// files never touch these.
const fs::path kInstalled = fs::path(VEXO_SOURCE_DIR) / "data" / "FLASH";

// Reads in binary mode so that CR LF line ends come back unchanged and files can be compared byte
// for byte.
std::string ReadAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces only the first occurrence. If `from` is absent, the EXPECT fails with `from` as the
// message and the text comes back unchanged.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A device with exactly the [COMMANDS] keys given.
std::string DeviceWith(const std::vector<std::string> &commands, const char *id = "0xB5") {
    // Every command key gets the same value, so cases differ only in which keys exist.
    // MANUFACTURE=0xBF is listed as "SST" (see "SST : NoId" below), and the default id 0xB5 is the
    // one the simulated chip answers.
    std::string text = std::string("[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=") + id +
                       "\nNAME=Probe\n[GEOMETRY]\nSIZE=17\n[COMMANDS]\n";
    for (const std::string &key : commands)
        text += key + "=-0x5555 -#0xAA\n";
    return text;
}

class FlashSetup : public testing::Test {
  protected:
    // Each test gets a private config store and a private copy of the device folder. The folder
    // name has a blank so that paths with spaces are exercised.
    void SetUp() override {
        // XDG_CONFIG_HOME points at the fresh directory, so platform::Settings starts empty and no
        // stored Path fixes the folder unless a test writes one.
        config_ = MakeTemp("/tmp/fsetup-config-XXXXXX");
        folder_ = MakeTemp("/tmp/fsetup flash-XXXXXX"); // a blank in the path
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        for (const auto &entry : fs::directory_iterator(kInstalled))
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
        // The driver's global options are reset so no state leaks between tests; one test checks
        // they stay at their defaults throughout.
        State().options = {};
        options_.flashFolder = folder_.string();
        options_.flashFile = "SST39SF010A.INI";
    }
    // Flash().table is cleared as well, because Autodetect and FlashProbeDevices fill that global
    // device table.
    void TearDown() override {
        fs::remove_all(config_);
        fs::remove_all(folder_);
        State().options = {};
        Flash().table.Clear();
    }
    // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable std::string
    // first.
    static fs::path MakeTemp(const char *pattern) {
        std::string name = pattern;
        return ::mkdtemp(name.data());
    }
    // Overwrites or creates a device file in the copied folder; binary mode keeps the plain LF
    // line ends given.
    void Write(const std::string &name, const std::string &text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    fs::path config_, folder_;
    // The options handed to each FlashSetupModel; the model works on its own copy.
    DriverOptions options_;
};

TEST_F(FlashSetup, OpeningShowsTheFolderTheDeviceOfMfAndItsGeometry) {
    // Sector erase (0x20), program (0x200) and verify (0x400) are set; chip erase (0x10) and blank
    // check (0x4000) are not, which the boxes checked below reflect.
    options_.flags = 0x20 | 0x200 | 0x400;
    FlashSetupModel m(options_);
    EXPECT_EQ(m.Text(FSD_FOLDER), folder_.string());
    EXPECT_TRUE(m.Enabled(FSD_FOLDER)) << "a folder of -MD can be changed";
    EXPECT_EQ(m.Items(FSD_DEVICE),
              (std::vector<std::string>{"AMD : AM29F010", "MXIC : MX29F040", "SST : SST39SF010A",
                                        "SST : SST39SF040", "INTEL : VX28F010L"}));
    // -MF names SST39SF010A.INI, which is the third of the five listed entries, hence index 2.
    EXPECT_EQ(m.Index(FSD_DEVICE), 2);
    EXPECT_EQ(m.Text(FSD_DEVICE), "SST : SST39SF010A");
    const std::map<int, std::string> shown = {
        {FSD_NAME, "SST39SF010A"}, {FSD_ADDRESS, "17"},    {FSD_BLOCKS, "1"},     {FSD_REGION, "0"},
        {FSD_REGION_COUNT, "32"},  {FSD_REGION_SIZE, "4"}, {FSD_SIZE_UNIT, "kB"},
    };
    for (const auto &[id, text] : shown)
        EXPECT_EQ(m.Text(id), text) << id;
    EXPECT_EQ(m.Items(FSD_REGION), std::vector<std::string>{"0"});
    EXPECT_FALSE(m.Enabled(FSD_SAVE));
    EXPECT_TRUE(m.Checked(FSD_ERASE));
    EXPECT_TRUE(m.Checked(FSD_SECTORS));
    EXPECT_FALSE(m.Checked(FSD_CHIP));
    EXPECT_TRUE(m.Checked(FSD_PROGRAM));
    EXPECT_TRUE(m.Checked(FSD_VERIFY));
    EXPECT_FALSE(m.Checked(FSD_BLANK));
}

TEST_F(FlashSetup, FolderFromTheStoreIsFixedAndWithoutOneTheFieldAsksForIt) {
    // A stored "Path" overrides -MD: the folder becomes Path + "/C51/Flash" and its field is
    // disabled.
    platform::Settings().WriteString(platform::kDriverSettingsKey, "Path", "/nonexistent/keil");
    {
        FlashSetupModel m(options_);
        EXPECT_EQ(m.Text(FSD_FOLDER), "/nonexistent/keil/C51/Flash");
        EXPECT_FALSE(m.Enabled(FSD_FOLDER));
        // The disabled field ignores the typed folder. The nonexistent folder yields no device
        // list, which clears -MF.
        m.Leave(FSD_FOLDER, folder_.string());
        EXPECT_TRUE(m.Items(FSD_DEVICE).empty()) << "a disabled field takes nothing";
        EXPECT_EQ(m.Options().flashFile, "") << "a folder without files clears -MF";
    }
    // Deleting the config store drops the stored Path, so the next model falls back to -MD, which
    // is emptied here.
    fs::remove_all(config_);
    options_.flashFolder.clear();
    FlashSetupModel m(options_);
    EXPECT_EQ(m.Text(FSD_FOLDER), kNoFlashFolderText);
    EXPECT_TRUE(m.Enabled(FSD_FOLDER));
    EXPECT_TRUE(m.Items(FSD_DEVICE).empty());
    EXPECT_EQ(m.Text(FSD_DEVICE), kChooseFlashDeviceText);
    EXPECT_EQ(m.Options().flashFile, "SST39SF010A.INI") << "no folder, no scan: -MF stays";
    // With no folder, every check box, radio button and edit except the folder field is disabled,
    // and every edit except the folder shows empty text.
    for (const FlashSetupItem &item : FlashSetupItems()) {
        if (item.kind == FlashSetupKind::Check || item.kind == FlashSetupKind::Radio ||
            item.kind == FlashSetupKind::Edit) {
            EXPECT_EQ(m.Enabled(item.id), item.id == FSD_FOLDER) << item.id;
        }
        if (item.kind == FlashSetupKind::Edit && item.id != FSD_FOLDER) {
            EXPECT_EQ(m.Text(item.id), "") << item.id;
        }
    }

    // Leaving the folder field with a real folder scans it: the five copied files fill the list
    // and -MF's device is chosen again.
    m.Leave(FSD_FOLDER, folder_.string());
    EXPECT_EQ(m.Text(FSD_FOLDER), folder_.string());
    EXPECT_EQ(m.Options().flashFolder, folder_.string());
    EXPECT_EQ(m.Items(FSD_DEVICE).size(), 5u);
    EXPECT_EQ(m.Text(FSD_DEVICE), "SST : SST39SF010A");
    EXPECT_EQ(m.Text(FSD_ADDRESS), "17");
    fs::create_directory(folder_ / "empty");
    // Each round first returns to the full folder, so the clearing is seen from a filled list and
    // not from an already empty one.
    for (const fs::path &empty : {folder_ / "missing", folder_ / "empty"}) {
        m.Leave(FSD_FOLDER, folder_.string());
        m.Leave(FSD_FOLDER, empty.string());
        EXPECT_TRUE(m.Items(FSD_DEVICE).empty());
        EXPECT_EQ(m.Text(FSD_DEVICE), kChooseFlashDeviceText);
        EXPECT_EQ(m.Options().flashFile, "") << "a folder without files clears -MF";
        EXPECT_FALSE(m.Enabled(FSD_NAME));
    }
    // Leaving the field empty brings back the placeholder text and an empty flashFolder.
    m.Leave(FSD_FOLDER, "");
    EXPECT_EQ(m.Text(FSD_FOLDER), kNoFlashFolderText);
    EXPECT_EQ(m.Options().flashFolder, "");
    EXPECT_EQ(State().options, DriverOptions{}) << "the driver's own options were never touched";
}

TEST_F(FlashSetup, DeviceListTextsAndTheChoiceAtOpening) {
    // ZZ.ini has a maker the list shows as Unknown and no NAME. ZZZ.ini has no DEVICE key, so its
    // device id is 0.
    Write("ZZ.ini", "[GENERAL]\nMANUFACTURE=0x37\nDEVICE=0xA4\n");
    Write("ZZZ.ini", "[GENERAL]\nMANUFACTURE=0xBF\nNAME=NoId\n");
    options_.flashFile = "ZZ.ini";
    FlashSetupModel m(options_);
    const std::vector<std::string> items = m.Items(FSD_DEVICE);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[5], "Unknown : unknown (0xA4)");
    EXPECT_EQ(items[6], "SST : NoId");
    // Without a NAME, the name field shows the device id 0xA4.
    EXPECT_EQ(m.Text(FSD_DEVICE), "Unknown : unknown (0xA4)");
    EXPECT_EQ(m.Text(FSD_NAME), "0xA4");

    options_.flashFile = "ZZZ.ini";
    FlashSetupModel noId(options_);
    EXPECT_EQ(noId.Index(FSD_DEVICE), -1) << "a file with device id 0 is not chosen";
    EXPECT_EQ(noId.Text(FSD_DEVICE), kChooseFlashDeviceText);
    EXPECT_EQ(noId.Ok().flashFile, "ZZZ.ini") << "nothing chosen: -MF as it was";
    // Index 6 is ZZZ.ini, the seventh entry, which is reachable only by picking.
    noId.Choose(FSD_DEVICE, 6);
    EXPECT_EQ(noId.Text(FSD_DEVICE), "SST : NoId") << "picked from the list it is the choice";
}

TEST_F(FlashSetup, BoxesFollowTheDevicesCommands) {
    // The check boxes and radio buttons whose enabling depends on the device's [COMMANDS] keys.
    const std::vector<int> boxes = {FSD_ERASE,   FSD_SECTORS,  FSD_CHIP,   FSD_READ_ID, FSD_CLEAR_LOCK,
                                    FSD_PROGRAM, FSD_SET_LOCK, FSD_VERIFY, FSD_BLANK};
    const struct {
        const char *name;
        std::vector<std::string> commands;
        std::vector<int> enabled; // with every flag of -O set
    } cases[] = {
        {"nothing", {}, {FSD_VERIFY, FSD_BLANK}},
        {"sectors", {"SECTOR_ERASE"}, {FSD_ERASE, FSD_SECTORS, FSD_VERIFY, FSD_BLANK}},
        {"chip", {"CHIP_ERASE"}, {FSD_ERASE, FSD_CHIP, FSD_VERIFY, FSD_BLANK}},
        {"manufacturer id alone", {"MANUFACTURE_ID"}, {FSD_VERIFY, FSD_BLANK}},
        {"both ids", {"MANUFACTURE_ID", "DEVICE_ID"}, {FSD_READ_ID, FSD_VERIFY, FSD_BLANK}},
        {"locks and program",
         {"CLR_BLOCK_LOCK", "SET_BLOCK_LOCK", "PROGRAM"},
         {FSD_CLEAR_LOCK, FSD_SET_LOCK, FSD_PROGRAM, FSD_VERIFY, FSD_BLANK}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write("T.ini", DeviceWith(c.commands));
        options_.flashFile = "T.ini";
        // Every flag of -O that the dialog handles is set, so only the device's commands decide
        // what is enabled. For example, SECTOR_ERASE alone enables ERASE and SECTORS but not CHIP.
        options_.flags = 0x7E30;
        FlashSetupModel m(options_);
        for (int id : boxes)
            EXPECT_EQ(m.Enabled(id), std::count(c.enabled.begin(), c.enabled.end(), id) == 1) << id;
    }
    // The erase choices open only with "Erase Flash" ticked.
    Write("T.ini", DeviceWith({"SECTOR_ERASE", "CHIP_ERASE"}));
    // T.ini now has both erase commands, and flags 0 leaves "Erase Flash" unticked, so both radio
    // buttons start disabled.
    options_.flags = 0;
    FlashSetupModel m(options_);
    EXPECT_FALSE(m.Enabled(FSD_SECTORS));
    m.Click(FSD_ERASE);
    EXPECT_EQ(m.Options().flags, 0x20u) << "ticking it erases sectors";
    EXPECT_TRUE(m.Enabled(FSD_SECTORS));
    EXPECT_TRUE(m.Enabled(FSD_CHIP));
    m.Click(FSD_CHIP);
    // Choosing chip erase swaps 0x20 for 0x10, because the two radio buttons exclude each other.
    EXPECT_EQ(m.Options().flags, 0x10u);
    EXPECT_TRUE(m.Checked(FSD_CHIP));
    EXPECT_FALSE(m.Checked(FSD_SECTORS));
    m.Click(FSD_SECTORS);
    EXPECT_EQ(m.Options().flags, 0x20u);
    // Unticking erase clears whichever erase bit was set and disables both radio buttons again.
    m.Click(FSD_ERASE);
    EXPECT_EQ(m.Options().flags, 0u);
    EXPECT_FALSE(m.Enabled(FSD_CHIP));
    m.Click(FSD_CHIP);
    EXPECT_EQ(m.Options().flags, 0u) << "a disabled control takes no click";
}

// Each case writes a device with the given commands, opens on `flags`, clicks the listed boxes in
// order, and checks the flags Ok returns.
TEST_F(FlashSetup, OkSetsOnlyFlagsTheDeviceCanDo) {
    const struct {
        const char *name;
        std::vector<std::string> commands;
        uint32_t flags;
        std::vector<int> clicks;
        uint32_t ok;
    } cases[] = {
        {"no SET_BLOCK_LOCK clears 0x800", {"PROGRAM"}, 0x0A00, {}, 0x0200},
        {"every command: all kept",
         {"SECTOR_ERASE", "CHIP_ERASE", "MANUFACTURE_ID", "DEVICE_ID", "CLR_BLOCK_LOCK", "SET_BLOCK_LOCK",
          "PROGRAM"},
         0x7E20,
         {},
         0x7E20},
        {"verify and blank check need nothing", {}, 0x4400, {}, 0x4400},
        {"ticked boxes", {"PROGRAM", "SET_BLOCK_LOCK"}, 0, {FSD_PROGRAM, FSD_SET_LOCK, FSD_VERIFY}, 0x0E00},
        {"unticked boxes", {"PROGRAM"}, 0x4600, {FSD_PROGRAM, FSD_VERIFY, FSD_BLANK}, 0},
        {"chip erase without CHIP_ERASE erases sectors", {"SECTOR_ERASE"}, 0x10, {}, 0x20},
        {"chip erase without either still asks for sectors", {"PROGRAM"}, 0x10, {}, 0x20},
        {"sectors without SECTOR_ERASE: no erase", {"CHIP_ERASE"}, 0x20, {}, 0},
        {"both erase flags: sectors", {"SECTOR_ERASE", "CHIP_ERASE"}, 0x30, {}, 0x20},
        {"chip chosen", {"SECTOR_ERASE", "CHIP_ERASE"}, 0x20, {FSD_CHIP}, 0x10},
        {"erase unticked", {"SECTOR_ERASE"}, 0x20, {FSD_ERASE}, 0},
        {"other bits of -O stay", {}, 0x02, {}, 0x02},
    };
    // Worked cases: 0x0A00 (set lock 0x800 and program 0x200) on a device with only PROGRAM
    // becomes 0x0200. From 0, ticking program, set lock and verify gives 0x200|0x800|0x400 =
    // 0x0E00.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write("T.ini", DeviceWith(c.commands));
        options_.flashFile = "T.ini";
        options_.flags = c.flags;
        FlashSetupModel m(options_);
        for (int id : c.clicks)
            m.Click(id);
        // Bits outside the dialog's boxes, such as 0x02, pass through Ok untouched.
        EXPECT_EQ(m.Ok().flags, c.ok);
    }
}

TEST_F(FlashSetup, OkWithoutADeviceKeepsOnlyVerifyAndBlankCheck) {
    // none.ini does not exist, so no device is chosen.
    options_.flashFile = "none.ini";
    // 0x7E20 | 0x02 turns into 0x4400 | 0x02: only verify (0x400), blank check (0x4000) and bits
    // the dialog does not own survive without a device. -MF is kept as given.
    options_.flags = 0x7E20 | 0x02;
    FlashSetupModel m(options_);
    const DriverOptions ok = m.Ok();
    EXPECT_EQ(ok.flags, 0x4400u | 0x02u);
    EXPECT_EQ(ok.flashFile, "none.ini");
}

TEST_F(FlashSetup, ChoosingADeviceSetsMfAndDropsUnsavedEdits) {
    FlashSetupModel m(options_);
    // Typing an address that differs from the file's makes an unsaved edit, which enables Save.
    m.Leave(FSD_ADDRESS, "18");
    EXPECT_TRUE(m.Enabled(FSD_SAVE));
    // Choosing a device replaces -MF with its file and discards the pending edit, so Save turns
    // off again.
    m.Choose(FSD_DEVICE, 4);
    EXPECT_EQ(m.Options().flashFile, "VX28F010L.INI");
    EXPECT_EQ(m.Text(FSD_DEVICE), "INTEL : VX28F010L");
    EXPECT_FALSE(m.Enabled(FSD_SAVE));
    // Going back to SST39SF010A shows the file's address 17, not the discarded 18.
    m.Choose(FSD_DEVICE, 2);
    EXPECT_EQ(m.Text(FSD_ADDRESS), "17");
    // There are only five items, so index 9 is ignored and -MF stays as it was.
    m.Choose(FSD_DEVICE, 9);
    EXPECT_EQ(m.Options().flashFile, "SST39SF010A.INI") << "no such item";
    EXPECT_EQ(m.Ok().flashFile, "SST39SF010A.INI");
}

// Each case opens a fresh model, leaves one field with the typed text, and checks the shown fields
// and whether Save is enabled. Save stays off when the value equals the file's.
TEST_F(FlashSetup, EditorFieldsTakeByteNumbersWithTheirCaps) {
    const struct {
        int id;
        const char *typed;
        std::map<int, std::string> shown;
        bool save;
    } cases[] = {
        {FSD_ADDRESS, "18", {{FSD_ADDRESS, "18"}}, true},
        {FSD_ADDRESS, "12h", {{FSD_ADDRESS, "18"}}, true},
        {FSD_ADDRESS, "17", {{FSD_ADDRESS, "17"}}, false},
        {FSD_ADDRESS, "40", {{FSD_ADDRESS, "24"}}, true},
        {FSD_ADDRESS, "junk", {{FSD_ADDRESS, "0"}}, true},
        {FSD_BLOCKS,
         "3",
         {{FSD_BLOCKS, "3"}, {FSD_REGION, "0"}, {FSD_REGION_COUNT, "32"}, {FSD_REGION_SIZE, "4"}},
         true},
        {FSD_BLOCKS, "9", {{FSD_BLOCKS, "1"}}, false},
        {FSD_BLOCKS, "0", {{FSD_BLOCKS, "0"}, {FSD_REGION, ""}, {FSD_REGION_COUNT, ""}}, true},
        {FSD_REGION_COUNT, "300", {{FSD_REGION_COUNT, "0"}}, true},
        {FSD_REGION_COUNT, "0x10", {{FSD_REGION_COUNT, "16"}}, true},
        {FSD_REGION_SIZE, "64", {{FSD_REGION_SIZE, "64"}, {FSD_SIZE_UNIT, "kB"}}, true},
        {FSD_REGION_SIZE, "0", {{FSD_REGION_SIZE, "0"}, {FSD_SIZE_UNIT, "B"}}, true},
        {FSD_REGION_SIZE, "4", {{FSD_REGION_SIZE, "4"}}, false},
        {FSD_NAME, "", {{FSD_NAME, "SST39SF010A"}}, false},
        {FSD_NAME, "A name longer than nineteen", {{FSD_NAME, "A name longer than "}}, true},
    };
    // Worked cases: "12h" is read as hex and shows 18; "40" shows 24; "junk" shows 0; "9" blocks
    // is refused and 1 stays; 0 blocks empties the region fields; a size of 0 switches the unit to
    // B; a name is cut to 19 characters; an empty name keeps the old one.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " <- " + c.typed);
        FlashSetupModel m(options_);
        m.Leave(c.id, c.typed);
        for (const auto &[id, text] : c.shown)
            EXPECT_EQ(m.Text(id), text) << id;
        EXPECT_EQ(m.Enabled(FSD_SAVE), c.save);
    }
    FlashSetupModel m(options_);
    // Raising the block count to 2 adds region 1 to the region list.
    m.Leave(FSD_BLOCKS, "2");
    EXPECT_EQ(m.Items(FSD_REGION), (std::vector<std::string>{"0", "1"}));
    m.Choose(FSD_REGION, 1);
    // The new region has no stored geometry, so it starts as one block of 256 bytes, shown in B.
    EXPECT_EQ(m.Text(FSD_REGION_COUNT), "1") << "a new region: one block of 256 bytes";
    EXPECT_EQ(m.Text(FSD_REGION_SIZE), "256");
    EXPECT_EQ(m.Text(FSD_SIZE_UNIT), "B");
    EXPECT_EQ(m.Text(FSD_REGION), "1");
}

TEST_F(FlashSetup, SaveWritesTheGeometryIntoTheFileByteForByte) {
    // SST39SF010A.INI uses CR LF line ends, which Save keeps.
    const std::string original = ReadAll(folder_ / "SST39SF010A.INI");
    FlashSetupModel m(options_);
    m.Leave(FSD_ADDRESS, "18");
    m.Leave(FSD_BLOCKS, "2");
    m.Choose(FSD_REGION, 1);
    m.Leave(FSD_REGION_COUNT, "2");
    m.Leave(FSD_REGION_SIZE, "64");
    // Save writes every pending edit at once, and nothing is left unsaved afterwards.
    m.Click(FSD_SAVE);
    EXPECT_FALSE(m.Enabled(FSD_SAVE));
    // Existing keys are rewritten in place; the new region's section is appended at the end of the
    // file.
    std::string expected = Replaced(original, "SIZE=17", "SIZE=18");
    expected = Replaced(expected, "ERASE_BLOCK=1", "ERASE_BLOCK=2");
    expected += "[ERASE_BLOCK_1]\r\nREGION_NUMBER=2\r\nREGION_SIZE=256\r\n"; // in the file's line ends
    EXPECT_EQ(ReadAll(folder_ / "SST39SF010A.INI"), expected);
    EXPECT_EQ(m.Text(FSD_REGION), "1") << "the region shown stays";
    EXPECT_EQ(m.Text(FSD_ADDRESS), "18");

    // A new name makes Save write NAME.INI, a copy of the current file with the new NAME and the
    // edits, and leaves the old file as it was.
    m.Leave(FSD_NAME, "SST2");
    m.Click(FSD_SAVE);
    EXPECT_EQ(ReadAll(folder_ / "SST2.INI"), Replaced(expected, "NAME=SST39SF010A", "NAME=SST2"))
        << "a new name starts from a copy of the device's file";
    EXPECT_EQ(ReadAll(folder_ / "SST39SF010A.INI"), expected);
    EXPECT_EQ(m.Text(FSD_DEVICE), "SST : SST2");
    // The new file joins the list as a sixth entry and becomes the chosen device, and with it -MF.
    EXPECT_EQ(m.Items(FSD_DEVICE).size(), 6u);
    EXPECT_EQ(m.Ok().flashFile, "SST2.INI");
}

TEST_F(FlashSetup, SaveRefusesANameOutsideTheFolder) {
    platform::MessageRecorder boxes;
    const std::string original = ReadAll(folder_ / "SST39SF010A.INI");
    // Names with a path separator, "..", or a control character are refused.
    for (const char *bad : {"../x", "a/b", "..", "tab\tname"}) {
        SCOPED_TRACE(bad);
        boxes.Clear();
        FlashSetupModel m(options_);
        m.Leave(FSD_NAME, bad);
        m.Click(FSD_SAVE);
        // Each refusal shows exactly one message box titled with the dialog's title.
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, kFlashSetupTitle);
        EXPECT_TRUE(m.Enabled(FSD_SAVE)) << "the edit is still there to be mended";
    }
    // "../x" would have landed as x.INI beside the folder.
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "x.INI"));
    EXPECT_EQ(ReadAll(folder_ / "SST39SF010A.INI"), original);
    // The folder still holds only the five copied files: no refused name created a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 5);
}

TEST_F(FlashSetup, CancelAfterAnyEditLeavesTheOptionsAsTheyWere) {
    // Sector erase (0x20), program (0x200) and verify (0x400).
    options_.flags = 0x0620;
    // One of every kind of change: a click, a device choice, a folder, a refused name, a saved
    // edit, and Autodetect. The saved edit changes the file but not the options.
    const std::vector<std::function<void(FlashSetupModel &)>> edits = {
        [](FlashSetupModel &m) { m.Click(FSD_ERASE); },
        [](FlashSetupModel &m) { m.Click(FSD_PROGRAM); },
        [](FlashSetupModel &m) { m.Click(FSD_BLANK); },
        [](FlashSetupModel &m) { m.Choose(FSD_DEVICE, 0); },
        [this](FlashSetupModel &m) { m.Leave(FSD_FOLDER, (folder_ / "missing").string()); },
        [](FlashSetupModel &m) { m.Leave(FSD_NAME, "../x"); },
        [](FlashSetupModel &m) {
            m.Leave(FSD_ADDRESS, "16");
            m.Click(FSD_SAVE);
        },
        [](FlashSetupModel &m) { m.Click(FSD_AUTODETECT); },
    };
    ::setenv("VEXO_QLB_SOCKET", "/nonexistent/qlb.sock", 1);
    platform::MessageRecorder boxes;
    // Each edit runs on a fresh copy of the options in its own dialog. A drive returning false
    // stands for Cancel, so RunFlashSetup returns false.
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        DriverOptions options = options_;
        EXPECT_FALSE(RunFlashSetup(options, [&](FlashSetupModel &m) {
            edits[i](m);
            return false;
        }));
        // Whatever happened inside the dialog, the caller's options come back equal to the ones
        // passed in.
        EXPECT_EQ(options, options_);
    }
    // With the board socket unreachable, even Autodetect leaves no message box.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(FlashSetup, OkCommitsAndWarnsWhenNoDownloadFunctionIsLeft) {
    platform::MessageRecorder boxes;
    // 0x0222 is program 0x200, sector erase 0x20 and the outside bit 0x02. A drive returning true
    // stands for OK.
    options_.flags = 0x0222;
    DriverOptions options = options_;
    EXPECT_TRUE(RunFlashSetup(options, [](FlashSetupModel &m) {
        m.Click(FSD_VERIFY);
        return true;
    }));
    // Ticking verify adds 0x400: 0x0222 becomes 0x0622.
    EXPECT_EQ(options.flags, 0x0622u);
    EXPECT_TRUE(boxes.Messages().empty());

    // Unticking erase, program and verify leaves only 0x02, which is none of the download
    // functions, so OK warns.
    EXPECT_TRUE(RunFlashSetup(options, [](FlashSetupModel &m) {
        for (int id : {FSD_ERASE, FSD_PROGRAM, FSD_VERIFY})
            m.Click(id);
        return true;
    }));
    EXPECT_EQ(options.flags, 0x02u);
    const std::vector<platform::MessageRecorder::Message> shown = boxes.Messages();
    ASSERT_EQ(shown.size(), 1u);
    const platform::MessageRecorder::Message &box = shown[0];
    EXPECT_EQ(box.caption, "Flash Download Warning");
    EXPECT_EQ(box.text, "Nothing to do. All Download Functions are now disabled.");
    EXPECT_EQ(box.kind, platform::MessageKind::Warning);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
}

TEST_F(FlashSetup, AutodetectChoosesTheDeviceOnTheBoard) {
    {
        ::setenv("VEXO_QLB_SOCKET", "/nonexistent/qlb.sock", 1);
        // The socket path does not exist, so Autodetect finds no board.
        options_.flashFile = "MX29F040.INI";
        FlashSetupModel m(options_);
        // The unsaved address edit must survive a failed Autodetect.
        m.Leave(FSD_ADDRESS, "18");
        m.Click(FSD_AUTODETECT);
        EXPECT_EQ(m.Text(FSD_DEVICE), "MXIC : MX29F040") << "no board: nothing changes";
        EXPECT_EQ(m.Text(FSD_ADDRESS), "18");
        EXPECT_TRUE(m.Enabled(FSD_SAVE));
    }
    // The simulated board's default chip answers SST's ids, which match SST39SF010A.INI in the
    // copied folder.
    agditest::BoardServer server{[] {
        qlbsim::BoardConfig config;
        config.flash = qlbsim::FlashChipConfig{}; // answers 0xBF 0xB5
        return config;
    }()};
    // The driver's global options point elsewhere, so a match proves the dialog's own folder was
    // searched.
    State().options.flashFolder = "/elsewhere";
    State().options.flashFile = "kept.ini";
    FlashSetupModel m(options_);
    m.Click(FSD_AUTODETECT);
    EXPECT_EQ(m.Text(FSD_DEVICE), "SST : SST39SF010A");
    EXPECT_EQ(m.Options().flashFile, "SST39SF010A.INI");
    // Choosing the detected device reloads its geometry, so the address goes back to the file's
    // 17.
    EXPECT_EQ(m.Text(FSD_ADDRESS), "17");
    EXPECT_EQ(State().options.flashFolder, "/elsewhere") << "the search used the dialog's folder";
    EXPECT_EQ(State().options.flashFile, "kept.ini");
    // Autodetect connects only for the probe and leaves the driver disconnected.
    EXPECT_FALSE(State().connected);
}

// A chip of a maker the driver does not know matches no file, not even one that names its ids: the file's
// unknown maker is stored as 0, the chip's id is compared as read. With no match the last device tried
// stays chosen.
TEST_F(FlashSetup, AutodetectMatchesNoChipOfAnUnknownMaker) {
    // Only the two files written below remain to be probed.
    for (const auto &entry : fs::directory_iterator(folder_))
        fs::remove(entry.path());
    Write("A.INI", "[GENERAL]\nMANUFACTURE=0x37\nDEVICE=0xB5\nNAME=Other\n[GEOMETRY]\nSIZE=17\n"
                   "[COMMANDS]\nMANUFACTURE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0000 -#RD\n"
                   "DEVICE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0001 -#RD\n");
    Write("B.INI", "[GENERAL]\nMANUFACTURE=0x99\nDEVICE=0xB5\nNAME=Unknown2\n[GEOMETRY]\nSIZE=17\n"
                   "[COMMANDS]\nMANUFACTURE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0000 -#RD\n"
                   "DEVICE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0001 -#RD\n");
    agditest::BoardServer server{[] {
        qlbsim::BoardConfig config;
        qlbsim::FlashChipConfig chip;
        chip.manufacturerId = 0x37;
        config.flash = chip;
        return config;
    }()};
    // FlashProbeDevices searches the folder in the driver's global options, not one given by a
    // dialog.
    State().options.flashFolder = folder_.string();
    // The chip answers maker 0x37, which matches neither file, so the probe reports failure.
    EXPECT_FALSE(FlashProbeDevices());
    ASSERT_NE(CurrentFlashDevice(), nullptr);
    EXPECT_EQ(CurrentFlashDevice()->FileName, "B.INI") << "the last device tried";
    EXPECT_FALSE(State().connected);
}

} // namespace
