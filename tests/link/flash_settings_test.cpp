// The flash-device editor's logic on a copy of data/FLASH: the sector grid, the field exits with their
// refusals, OK (written, reloaded, selected by the new name) and what leaves the files untouched.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/link/FlashSettings.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using board::EraseRegionType;

namespace {

std::string ReadText(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The flash folder copied, its table loaded, one device chosen for the editor.
struct Editor : testing::Test {
    // Resets the globals before anything else, then replaces the temporary folder with a fresh
    // copy of data/FLASH, so writes made by Ok land only in the copy and the table is loaded from
    // it.
    Editor() {
        ResetGlobalState();
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::directory_entry &file : fs::directory_iterator(VEXO_SOURCE_DATA_DIR "/FLASH"))
            fs::copy_file(file.path(), folder / file.path().filename());
        FlashDeviceTable.Load(folder);
    }
    // Resets the globals and deletes the copy again, so the next test and the next run start from
    // clean data.
    ~Editor() override {
        ResetGlobalState();
        fs::remove_all(folder);
    }
    // Opens the editor on the device of this name.
    FlashSettingsPresenter &Open(const std::string &name) {
        // Sets the global edit index before Fill, since Fill shows whichever device that index
        // names.
        FlashEditIndex = board::FindFlashDevice(FlashDevices, name);
        presenter.Fill();
        return presenter;
    }
    // Takes a snapshot of each file's name and content in the copy, used to prove that a refused
    // OK wrote nothing.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry &file : fs::directory_iterator(folder))
            files[file.path().filename().string()] = ReadText(file.path());
        return files;
    }
    // The process id keeps concurrent test processes off one another's copy; folder is declared
    // before presenter, so it is already built when presenter{folder} uses it.
    const fs::path folder = fs::temp_directory_path() / ("flash_settings_" + std::to_string(::getpid()));
    FlashSettingsPresenter presenter{folder};
    platform::MessageRecorder messages;
};

TEST(FlashGrid, RowsFollowTheRegions) {
    // Worked example: 16 sectors of 4096 bytes, then one of 65536, give 17 rows; row 16 starts at
    // 16 × 4096 = 0x010000 and ends 0x010000 later, at 0x020000.
    const std::vector<FlashGridRow> rows = FlashGridRows({{4096, 16}, {65536, 1}});
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], (FlashGridRow{"0", "4kB", "0x000000 - 0x001000"}));
    EXPECT_EQ(rows[16], (FlashGridRow{"16", "64kB", "0x010000 - 0x020000"}));
    // A sector below 1 kB is shown in bytes rather than kB.
    EXPECT_EQ(FlashGridRows({{512, 2}})[1], (FlashGridRow{"1", "512B", "0x000200 - 0x000400"}));
    EXPECT_TRUE(FlashGridRows({}).empty());
    // A region with a count of zero yields no rows, the same as an empty list.
    EXPECT_TRUE(FlashGridRows({{0, 0}}).empty());
}

TEST_F(Editor, ShowsTheChosenDevice) {
    FlashSettingsPresenter &p = Open("SST39SF010A");
    // The size field is in kB, so "4" stands for 4096-byte sectors, and 32 sectors give 32 grid
    // rows.
    EXPECT_EQ(p.DeviceByte, "0xB5");
    EXPECT_EQ(p.Name, "SST39SF010A");
    EXPECT_EQ(p.Address, "17");
    EXPECT_EQ(p.Blocks, "1");
    EXPECT_EQ(p.BlockItems, std::vector<std::string>{"0"});
    EXPECT_EQ(p.CountBlocks, "32");
    EXPECT_EQ(p.SizeBlock, "4");
    EXPECT_EQ(p.Grid().size(), 32u);
}

TEST_F(Editor, NoDeviceChosenOffersNothingToSave) {
    // With index -1 no device is chosen, so Fill fails and Ok must refuse without touching any
    // file.
    FlashEditIndex = -1;
    EXPECT_FALSE(presenter.Fill());
    EXPECT_FALSE(presenter.HasDevice());
    const auto before = Files();
    EXPECT_FALSE(presenter.Ok());
    EXPECT_EQ(Files(), before);
}

TEST_F(Editor, BlocksTwoToThreeToTwoKeepTheRegions) {
    FlashSettingsPresenter &p = Open("SST39SF010A");
    p.BlocksExit("2");
    p.ChooseBlock(1);
    p.CountBlocksExit("1");
    p.SizeBlockExit("64");
    p.BlocksExit("3");
    // A change of the block count puts the selection back on block 0.
    EXPECT_EQ(p.BlockItems, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(p.Block, 0);
    p.BlocksExit("2");
    // The second region keeps the one 64 kB sector entered earlier, stored in bytes as 65536, even
    // after the count went to three and back.
    EXPECT_EQ(p.Device().EraseRegions, (std::vector<EraseRegionType>{{4096, 32}, {65536, 1}}));
    ASSERT_TRUE(p.Ok());
    const std::string file = ReadText(folder / "SST39SF010A.INI");
    EXPECT_NE(file.find("ERASE_BLOCK=2"), std::string::npos) << file;
    EXPECT_NE(file.find("[ERASE_BLOCK_1]"), std::string::npos) << file;
    // After Ok the table is reloaded and the current device points at the saved one, with the same
    // regions.
    EXPECT_EQ(FlashDevices[size_t(CurrentFlashDevice)].EraseRegions, p.Device().EraseRegions);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(Editor, FieldsLeftUneditedChangeNothing) {
    FlashSettingsPresenter &p = Open("SST39SF010A");
    p.BlocksExit("2");
    p.ChooseBlock(1);
    p.CountBlocksExit("3");
    // A non-number leaves the new region's size at 0.
    p.SizeBlockExit("abc"); // kept
    EXPECT_EQ(p.Device().EraseRegions[1].Size, 0u);
    // Edits the table directly so that reopening shows a size below 1 kB.
    FlashDevices[size_t(FlashEditIndex)].EraseRegions[0].Size = 512;
    Open("SST39SF010A");
    // A 512-byte sector shows as 0 kB: tabbing through its field keeps it.
    EXPECT_EQ(p.SizeBlock, "0");
    // Tabbing through each field with its own text must not change the device; in particular, "0"
    // kB must not turn 512 bytes into zero.
    p.NameExit(p.Name), p.AddressExit(p.Address), p.BlocksExit(p.Blocks), p.CountBlocksExit(p.CountBlocks),
        p.SizeBlockExit(p.SizeBlock);
    EXPECT_EQ(p.Device(), FlashDevices[size_t(FlashEditIndex)]);
}

TEST_F(Editor, BadValuesAreRefusedWithAMessage) {
    struct Case {
        // A pointer to member, so each case calls one field's exit handler on the freshly opened
        // presenter.
        void (FlashSettingsPresenter::*exit)(const std::string &);
        std::string text;
        // Whether one message is expected: "abc" and "0" as a block count are refused without one.
        bool message;
    } cases[] = {
        {&FlashSettingsPresenter::BlocksExit, "abc", false},
        {&FlashSettingsPresenter::BlocksExit, "0", false},
        {&FlashSettingsPresenter::BlocksExit, "-1", true},
        {&FlashSettingsPresenter::BlocksExit, "300", true},
        {&FlashSettingsPresenter::CountBlocksExit, "256", true},
        {&FlashSettingsPresenter::CountBlocksExit, "-1", true},
        {&FlashSettingsPresenter::SizeBlockExit, "4194304", true},
        {&FlashSettingsPresenter::AddressExit, "99", true},
        {&FlashSettingsPresenter::NameExit, "", true},
        {&FlashSettingsPresenter::NameExit, std::string(21, 'N'), true},
    };
    // Reopens for each case, so every refusal is compared with an unedited device and a cleared
    // message list.
    for (const Case &c : cases) {
        messages.Clear();
        FlashSettingsPresenter &p = Open("SST39SF010A");
        const board::FlashDeviceType before = p.Device();
        (p.*c.exit)(c.text);
        EXPECT_EQ(p.Device(), before) << c.text;
        EXPECT_EQ(messages.Texts().size(), c.message ? 1u : 0u) << c.text;
    }
    // A width that is no number takes the stored one back.
    FlashSettingsPresenter &p = Open("SST39SF010A");
    // 20 is entered, yet after "wide" the field shows 17, the value from before this editing, not
    // the 20 just typed.
    p.AddressExit("20");
    p.AddressExit("wide");
    EXPECT_EQ(p.Address, "17");
}

TEST_F(Editor, RenameKeepsTheOldFileAndSelectsTheNewName) {
    // Reads the old file first to show that renaming writes a new file instead of rewriting this
    // one.
    const std::string old = ReadText(folder / "AM29F010.INI");
    FlashSettingsPresenter &p = Open("AM29F010");
    p.NameExit("AM29F010B");
    ASSERT_TRUE(p.Ok());
    EXPECT_EQ(ReadText(folder / "AM29F010.INI"), old);
    EXPECT_GE(board::FindFlashDevice(FlashDevices, "AM29F010"), 0);
    EXPECT_EQ(CurrentFlashDevice, board::FindFlashDevice(FlashDevices, "AM29F010B"));
    EXPECT_GE(CurrentFlashDevice, 0);
}

TEST_F(Editor, UnsafeNamesAndAnotherDevicesNameLeaveTheFilesAlone) {
    const auto before = Files();
    // Path separators and a name already taken by another device are each refused by Ok with one
    // message, and no file in the folder changes.
    for (const std::string name : {"../x", "a/b", "SST39SF040"}) {
        messages.Clear();
        FlashSettingsPresenter &p = Open("AM29F010");
        p.NameExit(name);
        EXPECT_FALSE(p.Ok()) << name;
        EXPECT_EQ(messages.Texts().size(), 1u) << name;
        EXPECT_EQ(Files(), before) << name;
    }
}

TEST_F(Editor, AFileErrorIsShownAndTheDialogStaysOpen) {
    FlashSettingsPresenter &p = Open("AM29F010");
    // Makes an edit so that Ok has something to write.
    p.CountBlocksExit("4");
    // The device's file is gone and a folder holds its name: neither read nor replaced.
    fs::remove(folder / "AM29F010.INI");
    // A directory with the file's name makes both the read and the replacement fail.
    fs::create_directory(folder / "AM29F010.INI");
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(messages.Texts().size(), 1u);
    // The device stays chosen, so the dialog can be retried.
    EXPECT_TRUE(p.HasDevice());
}

} // namespace
