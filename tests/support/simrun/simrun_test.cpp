// simrun on paths it cannot read: its message on standard error and exit status 2, never an uncaught
// exception.
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::WriteFile;

struct SimrunResult {
    int status = -1;
    std::string output;
};

SimrunResult Simrun(const std::string &arguments) {
    SimrunResult run;
    const std::string command = std::string(SIMRUN_EXE) + " " + arguments + " 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

TEST(SimrunPaths, LinkLoopsAndUnreadablePathsGetTheFileMessage) {
    TempFolder folder;
    fs::create_symlink("loop.vexo", folder / "loop.vexo");
    fs::create_symlink("loop.hex", folder / "loop.hex");
    // A name longer than any folder entry may be: no path through it can be read, for root neither.
    const fs::path tooLong = folder / (std::string(300, 'a') + ".vexo");

    struct Case {
        std::string arguments;
        fs::path path;
        const char *reason;
    };
    const Case cases[] = {
        {"--project " + Quoted(folder / "loop.vexo"), folder / "loop.vexo",
         "Too many levels of symbolic links"},
        {Quoted(folder / "loop.hex"), folder / "loop.hex", "Too many levels of symbolic links"},
        {"--project " + Quoted(tooLong), tooLong, "File name too long"},
    };
    for (const Case &c : cases) {
        const SimrunResult run = Simrun(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("Cannot open file \"" + c.path.string() + "\". " + c.reason),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("terminate"), std::string::npos) << run.output;
    }
}

TEST(SimrunPaths, ProjectInAFolderThatCannotBeSearched) {
    if (::geteuid() == 0) GTEST_SKIP() << "root searches every folder";
    TempFolder folder;
    fs::create_directory(folder / "locked");
    WriteFile(folder / "locked" / "p.vexo", "[GENERAL]\nTYPE=SIMULATOR\n");
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0), 0);
    const SimrunResult run = Simrun("--project " + Quoted(folder / "locked" / "p.vexo"));
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Permission denied"), std::string::npos) << run.output;
}

} // namespace
