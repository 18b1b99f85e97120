// simrun on paths it cannot read: its message on standard error and exit status 2, never an uncaught
// exception; and the debugger's commands run by --commands on the demo project.
#include "tests/platform/temp_folder.h"
#include "tests/support/simrun/simrun_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using simrun_test::Quoted;
using simrun_test::Simrun;
using simrun_test::SimrunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;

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

fs::path Demo() {
    return simrun_test::SourceDir() / "data/demo";
}

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A code symbol's address from the demo's linker map, as simrun prints a PC.
std::string MapAddress(const std::string &symbol) {
    const std::smatch found = [&] {
        static const std::string map = ReadAll(Demo() / "demo.map");
        std::smatch match;
        std::regex_search(map, match, std::regex("C:\\s+0000([0-9A-F]{4})\\s+" + symbol + "\\s"));
        return match;
    }();
    return found.size() > 1 ? "0x" + found[1].str() : "?";
}

// The number of the demo's source line that holds `text`.
int DemoLine(const std::string &text) {
    std::istringstream source(ReadAll(Demo() / "demo.c"));
    std::string line;
    for (int n = 1; std::getline(source, line); ++n) {
        if (line.find(text) != std::string::npos) return n;
    }
    return -1;
}

std::string Commands(const std::string &arguments) {
    return "--project " + Quoted(Demo() / "demo.vexo") + " " + arguments;
}

TEST(SimrunCommands, EachCommandPrintsWhereItStoppedAndTheSourceLine) {
    const SimrunResult run = Simrun(Commands("--commands main,into-line,skip"));
    EXPECT_EQ(run.status, 0) << run.output;
    // The run to main ends on main's first statement.
    EXPECT_NE(run.output.find("command=main PC=" + MapAddress("_main") + " steps="), std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find(" line=demo.c:" + std::to_string(DemoLine("prime_count = find_primes();")) + "\n"),
        std::string::npos)
        << run.output;
    // Step into by line enters find_primes at one of its lines.
    std::smatch into;
    ASSERT_TRUE(std::regex_search(
        run.output, into,
        std::regex("command=into-line PC=0x[0-9A-F]{4} steps=([0-9]+) line=demo.c:([0-9]+)\n")))
        << run.output;
    EXPECT_GT(std::stoi(into[1]), 0);
    EXPECT_GT(std::stoi(into[2]), DemoLine("static uint16_t find_primes(void)"));
    EXPECT_LT(std::stoi(into[2]), DemoLine("static uint16_t fletcher16("));
    // One instruction skipped lands inside a line.
    EXPECT_TRUE(std::regex_search(run.output, std::regex("command=skip PC=0x[0-9A-F]{4} steps=0 line=-\n")))
        << run.output;
    EXPECT_NE(run.output.find("stop=commands\n"), std::string::npos) << run.output;
}

TEST(SimrunCommands, ABreakpointEndsTheRunAndTheBoundStopsIt) {
    const SimrunResult hit = Simrun(Commands("--commands main,run --break " + MapAddress("_done")));
    EXPECT_EQ(hit.status, 0) << hit.output;
    EXPECT_NE(hit.output.find("command=run PC=" + MapAddress("_done") + " steps="), std::string::npos)
        << hit.output;
    // done() starts with its first statement.
    EXPECT_NE(hit.output.find("line=demo.c:" + std::to_string(DemoLine("TMOD = 0x20;")) + "\n"),
              std::string::npos)
        << hit.output;

    // done() loops for ever: the bound stops the run as a Stop would; the commands after it still run.
    const SimrunResult bounded = Simrun(Commands("--commands main,run,over-line --max-steps 300000"));
    EXPECT_EQ(bounded.status, 1) << bounded.output;
    std::smatch run;
    ASSERT_TRUE(
        std::regex_search(bounded.output, run, std::regex("command=run PC=0x[0-9A-F]{4} steps=([0-9]+) ")))
        << bounded.output;
    EXPECT_GE(std::stoull(run[1]), 300000u);
    EXPECT_NE(bounded.output.find("stop=max-steps\n"), std::string::npos) << bounded.output;
}

TEST(SimrunCommands, BadArgumentsGetTheirMessage) {
    const struct {
        std::string arguments;
        const char *message;
    } cases[] = {
        {"--commands into-line x.hex", "--commands needs --project"},
        {Commands("--commands main,jump"), "unknown command 'jump'"},
        {Commands("--commands main,"), "unknown command ''"},
        {Commands("--commands"), "--commands needs a list of commands"},
        {Commands("--commands run --until 0x100"), "--until does not apply to --commands"},
    };
    for (const auto &c : cases) {
        const SimrunResult run = Simrun(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

} // namespace

namespace {

// The demo's report on UART 0, then the echo of what was typed: the queue takes 100 bytes at a
// time, so a longer text goes in as the program takes it. A line feed is typed as Enter (13).
TEST(SimrunUart, TypedTextIsEchoedAfterTheReport) {
    TempFolder folder;
    const std::string typed(150, 'k');
    const SimrunResult run = Simrun(Commands("--max-steps 800000 --uart0-in '" + typed +
                                             "\nok' --uart0-out " + Quoted(folder / "out.txt")));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string sent = ReadAll(folder / "out.txt");
    const std::string report = "Primes below 1000: 168, largest 997, checksum 0x";
    ASSERT_EQ(sent.substr(0, report.size()), report) << sent;
    const std::size_t end = sent.find('\n');
    ASSERT_NE(end, std::string::npos) << sent;
    EXPECT_EQ(sent.substr(end + 1), typed + "\rok");
}

} // namespace
