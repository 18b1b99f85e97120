// The default model's watch window driven by winview on the OMF-51 explorer project: symbols dropped
// from the explorer, and "Show Location" opening the memory window of each one's space with its bytes
// marked blue. The demo's watch window refreshed during a simulator run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace watch_winview_test {

namespace {

namespace fs = std::filesystem;

fs::path FixtureDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "debuginfo/fixtures/symboldebug";
}

class WatchWinview : public testing::Test {
  protected:
    WatchWinview() {
        for (const char *name : {"explorer.omf", "explorer.vexo"})
            fs::copy_file(FixtureDir() / name, folder / name);
    }
    std::string Run(const std::string &actions, int *status = nullptr) const {
        const testing_support::CommandRun run = testing_support::RunCommand(
            std::string(WINVIEW_EXE) + " '" + (folder / "explorer.vexo").string() + "' " + actions + " 2>&1");
        if (status != nullptr) *status = run.Status;
        return run.Output;
    }
    testing_support::TempFolder folder;
};

bool Has(const std::string &output, const std::string &line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// Drops the explorer's node as watch `row` and shows its location.
std::string ShowLocationOf(const std::string &path, int row) {
    return "--drag 'TSymbolDebugForm=" + path +
           "' --row TWatchDebugForm.WatchDebugGrid=" + std::to_string(row) +
           " --menu 'TWatchDebugForm.WatchDebugGrid=Show Location' ";
}

TEST_F(WatchWinview, ShowLocationOpensTheWindowOfTheSpaceAndMarksTheBytes) {
    const std::string out = Run("--open TSymbolDebugForm " + ShowLocationOf("EXPLORER/ticks", 0) +
                                ShowLocationOf("Global Symbols/P1", 1) + "--dump");
    EXPECT_TRUE(Has(out, "TWatchDebugForm.WatchDebugGrid.0.1=ticks")) << out;
    EXPECT_TRUE(Has(out, "TWatchDebugForm.WatchDebugGrid.1.1=P1")) << out;
    EXPECT_TRUE(Has(out, "window=TRamForm")) << out;
    EXPECT_TRUE(Has(out, "TRamForm.0x30.color=blue")) << out;
    EXPECT_FALSE(Has(out, "TRamForm.0x31.color=blue")) << out; // an unsigned char: one byte
    EXPECT_TRUE(Has(out, "window=TSfrForm")) << out;
    EXPECT_TRUE(Has(out, "TSfrForm.0x90.color=blue")) << out;
}

TEST_F(WatchWinview, ShowLocationOfAnExternalArrayMarksTheWholeArray) {
    const std::string out = Run("--open TSymbolDebugForm " + ShowLocationOf("EXPLORER/table", 0) + "--dump");
    EXPECT_TRUE(Has(out, "window=TXramForm")) << out;
    EXPECT_TRUE(Has(out, "TWatchDebugForm.WatchDebugGrid.0.5=[8]unsigned char")) << out;
    EXPECT_TRUE(Has(out, "TXramForm.0x000000.color=blue")) << out;
    EXPECT_TRUE(Has(out, "TXramForm.0x000007.color=blue")) << out;
    EXPECT_FALSE(Has(out, "TXramForm.0x000008.color=blue")) << out;
}

// The demo in the simulator with the watch window's auto refresh on: while the run goes on, the window
// rewrites the value of its scalar watch, the sieve's count of primes (1 at the first refresh, 10000
// instructions in). The board's run is in board_log_test.
TEST(WatchWinviewDemo, AutoRefreshShowsTheCountGrowingDuringASimulatorRun) {
    testing_support::TempFolder folder;
    const fs::path demo =
        fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data/demo";
    for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo"})
        fs::copy_file(demo / name, folder / name);
    // A CDB program is offered no run to main: with the stored TRUE the settings dialog would ask for a
    // reload.
    std::string project = testing_support::ReadFile(folder / "demo.vexo");
    const std::size_t runToMain = project.find("RUNTOMAIN=TRUE");
    ASSERT_NE(runToMain, std::string::npos);
    project.replace(runToMain, 14, "RUNTOMAIN=FALSE");
    testing_support::WriteFile(folder / "demo.vexo", project);
    const testing_support::CommandRun run = testing_support::RunCommand(
        std::string(WINVIEW_EXE) + " '" + (folder / "demo.vexo").string() +
        "' --open TXramForm --cell TXramForm=0 --menu 'TXramForm.grid=Auto refresh..' "
        "--click TSettingsForm.AutoRefreshCheck9 --type TSettingsForm.AutoRefreshSpin9=1 "
        "--click TSettingsForm.OKButton --close TXramForm "
        "--open TSymbolForm --drag 'TSymbolForm=demo/find_primes/Block/count' --run --timeout 1 --dump 2>&1");
    EXPECT_TRUE(Has(run.Output, "running.TWatchForm.WatchGrid.0.2=1")) << run.Output;
}

} // namespace

} // namespace watch_winview_test
