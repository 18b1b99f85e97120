// The source window and the symbol explorer driven by winview on the demo project: the run to main
// marks main's first statement, a jump from the explorer shows its line, a click highlights.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace source_winview_test {

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

class SourceWinview : public testing::Test {
  protected:
    SourceWinview() {
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo"})
            fs::copy_file(SourceDir() / "data/demo" / name, folder / name);
    }
    std::string Run(const std::string &actions, int *status = nullptr) const {
        const testing_support::CommandRun run = testing_support::RunCommand(
            std::string(WINVIEW_EXE) + " '" + (folder / "demo.vexo").string() + "' " + actions + " 2>&1");
        if (status != nullptr) *status = run.Status;
        return run.Output;
    }
    testing_support::TempFolder folder;
};

bool Has(const std::string &output, const std::string &line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(SourceWinview, TheRunToMainMarksMainsFirstStatement) {
    const std::string out = Run("--open TSourceForm --dump");
    EXPECT_TRUE(Has(out, "TSourceForm.file=demo.c")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.active_line=115")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.gutter.115=arrow")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.back.115=active")) << out;
    // main's opening line shares its address with line 115, which the line map keeps: no code of its own.
    EXPECT_FALSE(Has(out, "TSourceForm.back.113=not-executed")) << out;
}

TEST_F(SourceWinview, AClickHighlightsAndTheSourceMenuShowsTheFile) {
    const std::string out = Run("--source demo.c --line TSourceForm=115 --dump");
    EXPECT_TRUE(Has(out, "TSourceForm.highlight_line=115")) << out;
    // The menu shows the file without looking for the PC's line: the PC's line 115 is not marked.
    EXPECT_TRUE(Has(out, "TSourceForm.active_line=0")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.back.115=highlight")) << out;
    int status = 0;
    Run("--source other.c", &status);
    EXPECT_EQ(status, 2);
}

TEST_F(SourceWinview, JumpToCodeShowsTheFunctionsLineAndItsCode) {
    const std::string out = Run("--open TSymbolForm --tree 'TSymbolForm=demo/find_primes' --menu "
                                "'TSymbolForm=Jump to Code...' --dump");
    EXPECT_TRUE(Has(out, "TSymbolForm.node=demo/find_primes/Block/count")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.highlight_line=91")) << out;
    EXPECT_TRUE(Has(out, "window=TPrgWindow")) << out;
    int status = 0;
    Run("--open TSymbolForm --tree 'TSymbolForm=demo/nothing'", &status);
    EXPECT_EQ(status, 2);
}

// A global dropped from the explorer opens the closed watch window of the demo's (legacy) model; the
// run to the next line of main changes it, and the legacy window shows no red.
TEST_F(SourceWinview, ADroppedGlobalFollowsTheProgram) {
    const std::string out = Run("--open TSymbolForm --drag 'TSymbolForm=Global Symbols/prime_count' --dump "
                                "--run-to 0x2D0 --dump");
    ASSERT_TRUE(Has(out, "stop=until")) << out;
    const std::size_t run = out.find("XramLowAddr="); // the end of the first dump
    const std::string before = out.substr(0, run), after = out.substr(run);
    EXPECT_TRUE(Has(before, "TWatchForm.WatchGrid.0.1=prime_count")) << out;
    EXPECT_TRUE(Has(before, "TWatchForm.WatchGrid.0.2=0")) << out;
    EXPECT_TRUE(Has(before, "TWatchForm.WatchGrid.0.3=0x09")) << out;
    EXPECT_TRUE(Has(after, "TWatchForm.WatchGrid.0.2=168")) << out;
    EXPECT_FALSE(Has(after, "TWatchForm.WatchGrid.0.2.color=red")) << out;
    int status = 0;
    Run("--open TSymbolForm --drag 'TSymbolForm=Global Symbols/nothing'", &status);
    EXPECT_EQ(status, 2);
}

} // namespace

} // namespace source_winview_test
