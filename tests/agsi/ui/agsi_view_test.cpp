// agsi-view as a program: the actions in command-line order, the dump's keys, message boxes answered and
// printed, the grabbed pictures, and its exit statuses.
#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds a shell command that runs the viewer on the named plug-in library under Qt's offscreen
// platform, so no display is needed, and drops stderr so the output holds only what the program
// prints.
std::string View(const std::string &build, const std::string &arguments) {
    return std::string("QT_QPA_PLATFORM=offscreen ") + AGSI_VIEW_EXE + " " + AGSI_PLUGIN_DIR + "/" + build +
           ".so " + arguments + " 2>/dev/null";
}

TEST(AgsiView, TypesIntoTimer0AndDumpsTheDialogAndTheRegisters) {
    // The actions run in command-line order: 12h is typed into control 3063, then 256, which the
    // field refuses with the out-of-range message box checked below, so 0x12 stays.
    const auto run = testing_support::RunCommand(View(
        "Esker", "--open 'Timer &0' --type 3063=12h --type 3063=256 --select 3056=2 --click 3055 --dump"));
    // On failure the program's printed output is shown, to tell which action failed.
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto keys = testing_support::OutputKeys(run.Output);
    EXPECT_EQ(keys.at("dialog"), "107");
    EXPECT_EQ(keys.at("caption"), "Brenna - Timer/Counter 0");
    EXPECT_EQ(keys.at("107.3063"), "0x12");
    EXPECT_EQ(keys.at("107.3056"), "2: 8 Bit auto-reload");
    EXPECT_EQ(keys.at("107.3064"), "0x02");
    EXPECT_EQ(keys.at("107.3055"), "1");
    EXPECT_EQ(keys.at("107.3061"), "Stop");
    EXPECT_EQ(keys.at("message"), "Out of range|You have entered a number that is out of range!\\n");
    // The SFR dump gives two hex characters per register from 0x80 up, so TH0 at 0x8C starts at
    // character 0x0C * 2 = 24.
    EXPECT_EQ(keys.at("SFR").substr(0x0C * 2, 2), "12"); // TH0
    EXPECT_EQ(keys.at("vtr.PORT_T0"), "0x1");
}

TEST(AgsiView, ScriptsRunTheModelsAndTheDialogsFollow) {
    const testing_support::TempFolder scratch;
    const std::string dir = scratch.path().string();
    // The script writes TMOD 0x01 (timer 0 in mode 1), then TCON 0x10 to start it, then runs 300
    // periods.
    std::ofstream(dir + "/script") << "sfr 0x89 0x01\nsfr 0x88 0x10\nrun 300\n";
    const auto run = testing_support::RunCommand(
        View("Dunmere", "--open 'Timer &0' --script " + dir + "/script --key enter --dump --grab " + dir));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto keys = testing_support::OutputKeys(run.Output);
    EXPECT_EQ(keys.at("caption"), "Timer/Counter 0");
    EXPECT_EQ(keys.at("107.3065"), "0x19"); // 300 periods, one increment per 12
    EXPECT_EQ(keys.at("107.3061"), "Run");
    EXPECT_TRUE(std::filesystem::exists(dir + "/107.png"));
}

TEST(AgsiView, EscapeClosesAndPinControlsAreDisabledUnderH) {
    auto run =
        testing_support::RunCommand(View("Esker", "-h --open 'Timer &1' --key escape --open '&SPI' --dump"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    // Escape closed the first dialog, so the dump must not name dialog 103 as open.
    EXPECT_EQ(run.Output.find("dialog=103"), std::string::npos);
    EXPECT_NE(run.Output.find("116.3213.disabled=1\n"), std::string::npos);
}

// Each line must exit with status 2: an unknown option, a menu entry that does not exist, control
// 9999 typed into, and a key sent with no dialog opened.
TEST(AgsiView, UsageErrorsExitWith2) {
    EXPECT_EQ(testing_support::RunCommand(View("Esker", "--bogus --dump")).Status, 2);
    EXPECT_EQ(testing_support::RunCommand(View("Esker", "--open 'No such entry' --dump")).Status, 2);
    EXPECT_EQ(testing_support::RunCommand(View("Esker", "--open 'Timer &0' --type 9999=1 --dump")).Status, 2);
    EXPECT_EQ(testing_support::RunCommand(View("Esker", "--key escape --dump")).Status, 2);
}

} // namespace
