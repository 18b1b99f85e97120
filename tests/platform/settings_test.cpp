/*
 * Tests the settings store, which keeps registry-style values in one INI file with a section per
 * key path, and the lookup of the install folder. The first test writes through one Settings
 * object and reads through a second one on the same file, so every write must already be in the
 * file when the call returns, and it pins the exact bytes written. The other tests check the
 * default file location against XDG_CONFIG_HOME and HOME, and the order in which a stored path, a
 * share folder beside bin or the source data folder is chosen.
 */
#include "platform/settings.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Key paths and value names match without regard to case: the key made through the constant is
// found in lower case, and Top is read back as top, while the file keeps the spelling used at the
// write.
TEST(Settings, ValuesLiveInOneFileKeyedByRegistryPath) {
    TempFolder folder;
    Settings settings(folder / "cfg" / "settings.ini");
    EXPECT_FALSE(settings.KeyExists(kVexoProjectsKey));
    // A missing value reads as nullopt, which is kept apart from a value that is present and
    // empty, read further down as "".
    EXPECT_EQ(settings.ReadString(kVexoProjectsKey, "01"), std::nullopt);

    ASSERT_TRUE(settings.CreateKey(kVexoProjectsKey));
    EXPECT_TRUE(settings.KeyExists("software\\tvn\\vexo\\projects"));
    ASSERT_TRUE(settings.WriteString(kVexoProjectsKey, "01", "/home/u/p/demo.vexo"));
    ASSERT_TRUE(settings.WriteString(kVexoProjectsKey, "02", ""));
    ASSERT_TRUE(settings.WriteInteger("Software\\TVN\\VEXO\\ToolBars\\Bar00", "Top", -12));

    // A second store on the same file sees everything at once, as registry readers do.
    const Settings other(folder / "cfg" / "settings.ini");
    EXPECT_EQ(other.ReadString(kVexoProjectsKey, "01"), "/home/u/p/demo.vexo");
    EXPECT_EQ(other.ReadString(kVexoProjectsKey, "02"), ""); // present and empty
    EXPECT_EQ(other.ReadInteger("Software\\TVN\\VEXO\\ToolBars\\Bar00", "top"), -12);
    // A value that is not an integer, a path here, gives nullopt from ReadInteger rather than some
    // default number.
    EXPECT_EQ(other.ReadInteger(kVexoProjectsKey, "01"), std::nullopt);

    ASSERT_TRUE(settings.DeleteValue(kVexoProjectsKey, "01"));
    EXPECT_FALSE(other.ValueExists(kVexoProjectsKey, "01"));
    // Pins the file format: sections in the order they were created, CR LF line ends, the deleted
    // 01 gone and the empty 02 still written as "02=".
    EXPECT_EQ(
        ReadFile(folder / "cfg" / "settings.ini"),
        "[Software\\TVN\\VEXO\\Projects]\r\n02=\r\n[Software\\TVN\\VEXO\\ToolBars\\Bar00]\r\nTop=-12\r\n");
}

// Changes the process environment, so XDG_CONFIG_HOME is put back at the end; once it is empty,
// the default falls back to HOME/.config.
TEST(Settings, DefaultFileFollowsXdgConfigHome) {
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-home", 1);
    EXPECT_EQ(Settings::DefaultFile(), fs::path("/tmp/cfg-home/vexo/settings.ini"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(Settings::DefaultFile(), fs::path(std::getenv("HOME")) / ".config" / "vexo" / "settings.ini");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// Traced order: the stored "install" finds the existing Install folder despite the case; with
// nothing stored, a bin folder whose parent holds share/vexo wins; a build folder without it, or
// no executable folder at all, ends at the data path.
TEST(InstallFolder, StoredPathThenShareBesideBinThenSourceData) {
    TempFolder folder;
    fs::create_directories(folder / "prefix" / "bin");
    fs::create_directories(folder / "prefix" / "share" / "vexo");
    fs::create_directories(folder / "build" / "app");
    fs::create_directories(folder / "Install" / "INI");
    const fs::path data = "/src/data";

    EXPECT_EQ(ResolveInstallFolder((folder / "install").string(), folder / "prefix" / "bin", data),
              folder / "Install");
    EXPECT_EQ(ResolveInstallFolder("", folder / "prefix" / "bin", data),
              folder / "prefix" / "share" / "vexo");
    EXPECT_EQ(ResolveInstallFolder("", folder / "build" / "app", data), data);
    EXPECT_EQ(ResolveInstallFolder("", "", data), data);

    Settings settings(folder / "settings.ini");
    ASSERT_TRUE(settings.WriteString(kVexoSettingsKey, "Path", (folder / "Install").string()));
    // The Path value is read under the given key; the driver key holds none here, so the lookup
    // ends at the source data folder.
    EXPECT_EQ(InstallFolder(settings), folder / "Install");
    EXPECT_EQ(InstallFolder(settings, kDriverSettingsKey), fs::path(VEXO_SOURCE_DATA_DIR));
    EXPECT_FALSE(ExecutableFolder().empty());
}

} // namespace
} // namespace platform
