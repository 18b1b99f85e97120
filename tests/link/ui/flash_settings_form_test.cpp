// The "FLASH Settings" form offscreen: it shows the chosen device, takes a field only when it was
// edited, and its OK and Cancel leave the device files as the editor's logic says.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/link/ui/FlashSettingsForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test starts from reset globals and a fresh copy of the device files in its own folder. The
// table is loaded from that copy, and SST39SF010A is the device under edit. The destructor resets
// the globals again and deletes the folder.
struct FormBench : testing::Test {
    FormBench() {
        ResetGlobalState();
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::directory_entry &file : fs::directory_iterator(VEXO_SOURCE_DATA_DIR "/FLASH"))
            fs::copy_file(file.path(), folder / file.path().filename());
        FlashDeviceTable.Load(folder);
        FlashEditIndex = board::FindFlashDevice(FlashDevices, "SST39SF010A");
    }
    ~FormBench() override {
        ResetGlobalState();
        fs::remove_all(folder);
    }
    // Maps each file name to its full contents, so a before-and-after comparison catches any
    // changed byte.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry &file : fs::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            files[file.path().filename().string()] = text.str();
        }
        return files;
    }
    // Types into a field and leaves it.
    static void Type(QLineEdit *field, const char *text) {
        field->setText(text);
        // Without the modified flag, the form would treat the field as untouched and ignore the
        // new text.
        field->setModified(true);
        emit field->editingFinished();
    }
    // The process id in the folder name keeps test processes running side by side apart.
    const fs::path folder = fs::temp_directory_path() / ("flash_form_" + std::to_string(::getpid()));
    // Catches the messages the form raises so they can be counted instead of shown.
    platform::MessageRecorder messages;
};

// 32 rows end at 0x01F000 to 0x020000. Setting FLASH_SETTINGS_PNG saves a picture of the form.
TEST_F(FormBench, ShowsTheDeviceAndItsSectors) {
    TFlashSettingsForm form(folder, nullptr);
    form.show();
    EXPECT_EQ(form.windowTitle(), "FLASH Settings");
    EXPECT_EQ(form.Device_Byte_Edit->text(), "0xB5");
    EXPECT_TRUE(form.Device_Byte_Edit->isReadOnly());
    EXPECT_EQ(form.Device_Name_Edit->text(), "SST39SF010A");
    EXPECT_EQ(form.Address_Edit->text(), "17");
    EXPECT_EQ(form.Size_Block_Edit->text(), "4");
    ASSERT_EQ(form.FlashGrid->rowCount(), 32);
    EXPECT_EQ(form.FlashGrid->item(31, 2)->text(), "0x01F000 - 0x020000");
    EXPECT_EQ(form.FlashGrid->columnWidth(2), 215);
    if (const char *path = std::getenv("FLASH_SETTINGS_PNG")) form.grab().save(path);
}

// The second region (one 64 kB block) adds a 33rd row. Raising the region count to 3 fills the
// combo with three entries. Lowering it back to 2 keeps both regions, and OK writes ERASE_BLOCK=2.
TEST_F(FormBench, BlocksTwoThreeTwoThenOkWritesTwoRegions) {
    TFlashSettingsForm form(folder, nullptr);
    form.show();
    Type(form.Blocks_Edit, "2");
    form.Block_ComboBox->setCurrentIndex(1);
    emit form.Block_ComboBox->activated(1);
    Type(form.Count_Blocks_Edit, "1");
    Type(form.Size_Block_Edit, "64");
    EXPECT_EQ(form.FlashGrid->rowCount(), 33);
    EXPECT_EQ(form.FlashGrid->item(32, 1)->text(), "64kB");
    Type(form.Blocks_Edit, "3");
    EXPECT_EQ(form.Block_ComboBox->count(), 3);
    Type(form.Blocks_Edit, "2");
    // Tabbing through the fields without typing changes nothing.
    emit form.Size_Block_Edit->editingFinished();
    form.ButtonOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const std::string file = Files()["SST39SF010A.INI"];
    EXPECT_NE(file.find("ERASE_BLOCK=2"), std::string::npos) << file;
    EXPECT_EQ(FlashDevices[size_t(CurrentFlashDevice)].EraseRegions,
              (std::vector<board::EraseRegionType>{{4096, 32}, {65536, 1}}));
}

// After the rename, the new name becomes the current device while the old one still exists in the
// table.
TEST_F(FormBench, RenameThenOkSelectsTheNewDevice) {
    TFlashSettingsForm form(folder, nullptr);
    form.show();
    Type(form.Device_Name_Edit, "SST39SF010B");
    form.ButtonOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(FlashDevices[size_t(CurrentFlashDevice)].Name, "SST39SF010B");
    EXPECT_GE(board::FindFlashDevice(FlashDevices, "SST39SF010A"), 0);
}

// Cancel discards every edit. The name "../x" is refused with a single message and the dialog
// stays open. Either way, no file changes.
TEST_F(FormBench, CancelAndRefusedNamesLeaveTheFilesByteIdentical) {
    const auto before = Files();
    {
        TFlashSettingsForm form(folder, nullptr);
        form.show();
        Type(form.Count_Blocks_Edit, "7");
        Type(form.Device_Name_Edit, "OTHER");
        form.ButtonCancel->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    {
        TFlashSettingsForm form(folder, nullptr);
        form.show();
        Type(form.Device_Name_Edit, "../x");
        form.ButtonOk->click();
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
        EXPECT_EQ(messages.Texts().size(), 1u);
    }
    EXPECT_EQ(Files(), before);
}

// With no device chosen, the grid stays empty and OK cannot be pressed.
TEST_F(FormBench, NoDeviceChosenDisablesOk) {
    FlashEditIndex = -1;
    TFlashSettingsForm form(folder, nullptr);
    form.show();
    EXPECT_FALSE(form.ButtonOk->isEnabled());
    EXPECT_EQ(form.FlashGrid->rowCount(), 0);
}

} // namespace
