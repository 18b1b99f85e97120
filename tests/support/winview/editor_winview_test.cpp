// The cell editors and the drops in the running debugger, driven by winview on the demo project: an
// edit shows in the RAM window and the watch window before any step, the SFR cell edited is black,
// and a drag from the explorer that the watch window does not take is seen as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace editor_winview_test {

namespace {

namespace fs = std::filesystem;

class EditorWinview : public testing::Test {
  protected:
    EditorWinview() {
        const fs::path demo =
            fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data/demo";
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo"})
            fs::copy_file(demo / name, folder / name);
    }
    std::string Run(const std::string &actions) const {
        return testing_support::RunCommand(std::string(WINVIEW_EXE) + " '" + (folder / "demo.vexo").string() +
                                           "' " + actions + " 2>&1")
            .Output;
    }
    testing_support::TempFolder folder;
};

bool Has(const std::string &output, const std::string &line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// report_length, an unsigned char at 0x08, set to 0x55 through the RAM window's editor.
TEST_F(EditorWinview, AnEditShowsInTheWindowsBeforeAnyStep) {
    const std::string out =
        Run("--open TRamForm --open TSymbolForm --drag 'TSymbolForm=Global Symbols/report_length' "
            "--cell TRamForm=0x08 --dblclick TRamForm.grid --dblclick TRamEditForm.ValueEdit "
            "--type TRamEditForm.ValueEdit=0x55 --click TRamEditForm.SoftWrite --click TRamEditForm.OkButton "
            "--dump");
    EXPECT_TRUE(Has(out, "drop=accepted")) << out;
    EXPECT_TRUE(Has(out, "TRamForm.0x08=0x55")) << out;
    EXPECT_TRUE(Has(out, "TRamForm.0x08.mark=soft")) << out;
    EXPECT_TRUE(Has(out, "TWatchForm.WatchGrid.0.2= 85 'U'")) << out;
}

TEST_F(EditorWinview, TheEditedSfrCellIsBlack) {
    const std::string out = Run("--open TSfrForm --cell TSfrForm=0x90 --dblclick TSfrForm.grid "
                                "--dblclick TSfrEditForm.ValueEdit --type TSfrEditForm.ValueEdit=0x3C "
                                "--click TSfrEditForm.OkButton --dump");
    EXPECT_TRUE(Has(out, "TSfrForm.0x90=0x3C")) << out;
    EXPECT_EQ(out.find("TSfrForm.0x90.color="), std::string::npos) << "black is not printed\n" << out;
}

TEST_F(EditorWinview, ADropOfACodeNodeIsTakenButAddsNothing) {
    // The legacy window takes every node of the explorer's tree; a function adds no row.
    const std::string out = Run("--open TSymbolForm --drag 'TSymbolForm=demo/find_primes' --dump");
    EXPECT_TRUE(Has(out, "drop=accepted")) << out;
    EXPECT_EQ(out.find("TWatchForm.WatchGrid.0.1=find_primes"), std::string::npos) << out;
}

} // namespace

} // namespace editor_winview_test
