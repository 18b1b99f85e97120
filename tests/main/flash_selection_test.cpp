// The flash devices read at start-up and the project's device looked up among them when it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/main/FlashDeviceSelection.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/settings.h"
#include "tests/main/main_fixture.h"

namespace {

namespace fs = std::filesystem;

// The fixture gives the scratch folder a FLASH folder with one shipped device and one file whose
// MANUFACTURE value is not an integer. It points the settings Path there so the device loader
// reads this folder.
class FlashSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(scratch_.dir() / "FLASH");
        fs::copy_file(main_test::SourceDir() / "data/FLASH/AM29F010.INI",
                      scratch_.dir() / "FLASH/AM29F010.INI");
        main_test::WriteText(scratch_.dir() / "FLASH/bad.ini", "[GENERAL]\nMANUFACTURE=BF\nNAME=BAD\n");
        MainSettings().WriteString(platform::kVexoSettingsKey, "Path", scratch_.dir().string());
    }

    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
};

TEST_F(FlashSelectionTest, StartUpReadsTheGoodFilesAndReportsTheBadOne) {
    LoadFlashDevices();
    ASSERT_EQ(FlashDevices.size(), 1u);
    EXPECT_EQ(FlashDevices[0].Name, "AM29F010");
    EXPECT_EQ(CurrentFlashDevice, -1);
    ASSERT_EQ(messages_.Texts().size(), 1u);
    // The bad file is skipped with one message and does not stop the good device from loading.
    EXPECT_EQ(messages_.Texts()[0], "'BF' is not a valid integer value");
}

// A folder of a thousand garbage files: the good device loads, the first bad files are named one by
// one and the rest counted in one message.
TEST_F(FlashSelectionTest, AFolderOfGarbageFilesEndsInAFewMessages) {
    // Each junk file holds 1 to 7 bytes between 0x80 and 0xBF, so none can be read as a device.
    for (int i = 0; i < 1000; ++i)
        main_test::WriteText(scratch_.dir() / "FLASH" / ("junk" + std::to_string(i) + ".INI"),
                             std::string(1 + i % 7, char(0x80 + i % 64)));
    LoadFlashDevices();
    ASSERT_EQ(FlashDevices.size(), 1u);
    EXPECT_EQ(FlashDevices[0].Name, "AM29F010");
    // There are 1001 bad files with bad.ini included. Ten are named one by one and the remaining
    // 991 are counted in the eleventh message.
    ASSERT_EQ(messages_.Texts().size(), 11u);
    EXPECT_EQ(messages_.Texts().back(), "991 more flash-device files in " +
                                            (scratch_.dir() / "FLASH").string() + " could not be read.");
}

// The device is found by its exact name; only a flash-enabled project needs one.
TEST_F(FlashSelectionTest, OpeningSelectsTheProjectsDevice) {
    struct Case {
        const char *enable, *device;
        bool opens;
        int current;
    };
    // The name match is case-sensitive. With flash disabled, an unknown device still opens, while
    // a known one is still selected.
    const Case cases[] = {
        {"TRUE", "AM29F010", true, 0},   {"TRUE", "am29f010", false, -1}, {"TRUE", "AM29F040", false, -1},
        {"FALSE", "AM29F040", true, -1}, {"FALSE", "AM29F010", true, 0},
    };
    LoadFlashDevices();
    messages_.Clear();
    for (const Case &c : cases) {
        platform::IniFile ini(scratch_.project());
        ini.WriteString("FLASH", "ENABLE", c.enable);
        ini.WriteString("FLASH", "DEVICE", c.device);
        ASSERT_TRUE(ini.UpdateFile());
        OpenProjectFile(scratch_.project());
        EXPECT_EQ(ProjectReady(), c.opens) << c.enable << " " << c.device;
        EXPECT_EQ(CurrentFlashDevice, c.current) << c.enable << " " << c.device;
        if (c.opens) {
            EXPECT_TRUE(messages_.Texts().empty()) << c.device;
        } else {
            ASSERT_EQ(messages_.Texts().size(), 1u) << c.device;
            EXPECT_EQ(messages_.Texts()[0], std::string("File ") + c.device + ".INI do not exists.");
        }
        CloseProject();
        // The pump is drained after each close so that main-thread work queued by the close runs
        // before the next open.
        while (pump_.RunPending() > 0) {
        }
        messages_.Clear();
    }
}

} // namespace
