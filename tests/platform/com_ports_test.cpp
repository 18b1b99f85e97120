// COM1/COM2 as Linux devices: the environment before the settings before the defaults.
#include "platform/com_ports.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using testing_support::TempFolder;

// Clears both variables before and after each test, so a value from the shell or another test
// cannot change the results.
class ComPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv("VEXO_COM1");
        ::unsetenv("VEXO_COM2");
    }
    void TearDown() override { SetUp(); }
    TempFolder folder;
    // Declared after folder, so the folder exists when the settings file path is built.
    Settings settings{folder / "settings.ini"};
};

TEST_F(ComPorts, DefaultsThenSettingsThenEnvironment) {
    EXPECT_EQ(ComPortName(0), "COM1");
    EXPECT_EQ(ComPortName(1), "COM2");
    // Index 7 gives COM2, not COM8.
    EXPECT_EQ(ComPortName(7), "COM2");
    EXPECT_EQ(ComPortDevice(settings, 0), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice(settings, 1), "/dev/ttyS1");

    ASSERT_TRUE(settings.WriteString(kVexoSettingsKey, "COM2", "/dev/ttyUSB0"));
    EXPECT_EQ(ComPortDevice(settings, 1), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortDevice(settings, 0), "/dev/ttyS0");

    ::setenv("VEXO_COM2", "/dev/pts/9", 1);
    EXPECT_EQ(ComPortDevice(settings, 1), "/dev/pts/9");
    // An empty variable or value counts as unset.
    ::setenv("VEXO_COM2", "", 1);
    EXPECT_EQ(ComPortDevice(settings, 1), "/dev/ttyUSB0");
    // With the settings value emptied too, the device falls back to the default.
    ASSERT_TRUE(settings.WriteString(kVexoSettingsKey, "COM2", ""));
    EXPECT_EQ(ComPortDevice(settings, 1), "/dev/ttyS1");
}

} // namespace
} // namespace platform
