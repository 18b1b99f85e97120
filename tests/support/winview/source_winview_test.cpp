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

// The two-module program in <folder>/proj, winview started in <folder>/start, which holds another
// Util.c, main.c and main.map: the project's files are shown, the others never.
class SourceFolderWinview : public testing::Test {
  protected:
    SourceFolderWinview() {
        fs::create_directories(project);
        fs::create_directories(start);
        for (const char *name : {"main.c", "Util.c", "Util.h", "main.cdb", "main.ihx"})
            fs::copy_file(SourceDir() / "tests/debuginfo/fixtures/multi" / name, project / name);
        std::string text = testing_support::ReadFile(SourceDir() / "data/demo/demo.vexo");
        const std::string path = "FILE_PATH=./demo.cdb";
        text.replace(text.find(path), path.size(), "FILE_PATH=./main.cdb");
        testing_support::WriteFile(project / "multi.vexo", text);
        for (const char *name : {"Util.c", "main.c"})
            testing_support::WriteFile(start / name, "/* another program's file */\n");
        testing_support::WriteFile(start / "main.map", "  0000001A  _bp\n");
    }
    // winview started in the start folder; the project named relative to it, as typed there.
    std::string Run(const std::string &actions) const {
        return testing_support::RunCommand("cd '" + start.string() + "' && " + std::string(WINVIEW_EXE) +
                                           " ../proj/multi.vexo " + actions + " 2>&1")
            .Output;
    }
    static std::size_t Count(const std::string &output, const std::string &line) {
        std::size_t n = 0;
        for (std::size_t at = ("\n" + output).find("\n" + line + "\n"); at != std::string::npos;
             at = ("\n" + output).find("\n" + line + "\n", at + 1))
            ++n;
        return n;
    }
    testing_support::TempFolder folder;
    const fs::path project = folder / "proj";
    const fs::path start = folder / "start";
};

TEST_F(SourceFolderWinview, ARunToUtilAddShowsTheProjectsUtilC) {
    const std::string out = Run("--open TSourceForm --run-to 0x8D --dump");
    ASSERT_TRUE(Has(out, "stop=until")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.path=" + (project / "Util.c").string())) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.active_line=10")) << out;
    EXPECT_TRUE(Has(out, "TSourceForm.back.10=active")) << out;
    EXPECT_EQ(out.find("message="), std::string::npos) << out;
}

// Util.c deleted before the opening: stops at util_add's first address and inside it point at no
// line of main.c, and say so once; after Reset CPU no line either.
TEST_F(SourceFolderWinview, AModuleMissingAtOpeningIsPointedAtNowhere) {
    fs::remove(project / "Util.c");
    const std::string out =
        Run("--open TSourceForm --run-to 0x87 --dump --run-to 0x8D --dump --reset --dump");
    EXPECT_EQ(Count(out, "TSourceForm.path=" + (project / "main.c").string()), 3u) << out;
    EXPECT_EQ(Count(out, "TSourceForm.active_line=0"), 3u) << out;
    EXPECT_EQ(out.find("=arrow"), std::string::npos) << out;
    EXPECT_EQ(out.find("=active"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "message=Source Code|File Util.c not found."), 1u) << out;
}

} // namespace

} // namespace source_winview_test
