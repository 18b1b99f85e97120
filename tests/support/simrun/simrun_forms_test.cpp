// simrun's two forms: the debugger's run loop (the default) and one step at a time (--step-loop, the
// form typed input needs) stop at the same step in the same state, on every SDCC test program and
// the demo, and on arguments at the edges.
#include "tests/support/simrun/simrun_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace simrun_forms_test {

namespace {

namespace fs = std::filesystem;
using simrun_test::Quoted;
using simrun_test::Simrun;
using simrun_test::SimrunResult;
using simrun_test::SourceDir;

// The address of `symbol` in an SDCC linker map, as simrun reads a number.
std::string MapAddress(const fs::path &map, const std::string &symbol) {
    std::ifstream in(map);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    std::smatch found;
    if (!std::regex_search(contents, found, std::regex("C:\\s+([0-9A-F]+)\\s+" + symbol + "\\s"))) return "";
    return "0x" + found[1].str();
}

std::string Key(const std::string &output, const std::string &key) {
    std::smatch found;
    if (!std::regex_search(output, found, std::regex("(^|\n)" + key + "=([^\n]*)\n"))) return "?";
    return found[2].str();
}

// A program as simrun loads it, with the address of its done() loop.
struct Program {
    std::string name;
    std::string load; // simrun's arguments that load it
    std::string done;
};

std::vector<Program> Programs() {
    std::vector<Program> programs;
    for (const auto &entry : fs::directory_iterator(SourceDir() / "tests/fixtures/sdcc")) {
        if (entry.path().extension() != ".ihx") continue;
        fs::path map = entry.path();
        map.replace_extension(".map");
        programs.push_back({entry.path().stem().string(), Quoted(entry.path()), MapAddress(map, "_done")});
    }
    const fs::path demo = SourceDir() / "data/demo";
    programs.push_back(
        {"demo", "--project " + Quoted(demo / "demo.vexo"), MapAddress(demo / "demo.map", "_done")});
    return programs;
}

// Both forms of a run, side by side.
std::pair<SimrunResult, SimrunResult> BothForms(const std::string &arguments) {
    auto stepped = std::async(std::launch::async, Simrun, arguments + " --step-loop");
    const SimrunResult run = Simrun(arguments);
    return {run, stepped.get()};
}

void ExpectSameEnd(const std::string &arguments) {
    SCOPED_TRACE(arguments);
    const auto [run, stepped] = BothForms(arguments);
    EXPECT_EQ(run.status, stepped.status);
    EXPECT_EQ(run.output, stepped.output);
    EXPECT_NE(run.output.find("stop="), std::string::npos) << run.output;
}

TEST(SimrunForms, EveryProgramEndsInTheSameStateInBothForms) {
    const std::vector<Program> programs = Programs();
    ASSERT_GE(programs.size(), 10u);
    // Every peripheral but the watchdog, which would reset programs that do not serve it.
    const std::string units =
        " --enable PORT0,PORT1,PORT2,PORT3,TIMER0,TIMER1,TIMER2,TIMER2CC,UART0,UART1,MDU";
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(p.done.empty()) << "no _done in the map";
        const std::string xram = " --xram 0:0x400";
        // To done() (sieve_long only to the bound), and to a bound between two view refreshes of the
        // run loop; a bound below the first refresh is among the edges below.
        ExpectSameEnd(p.load + xram + units + " --until " + p.done + " --max-steps 3000000");
        ExpectSameEnd(p.load + xram + units + " --max-steps 23457");
    }
}

TEST(SimrunForms, ArgumentsAtTheEdgesGiveTheStepLoopsOutput) {
    const fs::path demo = SourceDir() / "data/demo";
    const std::string load = "--project " + Quoted(demo / "demo.vexo");
    const std::string done = MapAddress(demo / "demo.map", "_done");
    ASSERT_FALSE(done.empty());
    struct Case {
        std::string arguments;
        int status;
        const char *stop; // nullptr: an argument error
        const char *steps;
    };
    const Case cases[] = {
        // An address the program never reaches: the bound ends the run.
        {"--until 0xFFF0 --max-steps 50000", 1, "max-steps", "50000"},
        {"--max-steps 0", 1, "max-steps", "0"},
        {"--max-steps 7", 1, "max-steps", "7"},
        // The Run looks at its bound once per refresh stretch of 10,000: each side of one ends exactly.
        {"--until 0xFFF0 --max-steps 1", 1, "max-steps", "1"},
        {"--until 0xFFF0 --max-steps 9999", 1, "max-steps", "9999"},
        {"--until 0xFFF0 --max-steps 10000", 1, "max-steps", "10000"},
        {"--until 0xFFF0 --max-steps 10001", 1, "max-steps", "10001"},
        // The PC is at --until before any step.
        {"--max-steps 0 --until 0", 0, "until", "0"},
        {"--until 0", 0, "until", "0"},
        // A bound past 2^32 is not cut to 32 bits (it would be 1 and 2).
        {"--max-steps 4294967297 --until " + done, 0, "until", nullptr},
        {"--max-steps 0x100000002 --break " + done, 0, "break", nullptr},
        // A breakpoint at the reset vector is tested after each step, not before the first.
        {"--break 0 --max-steps 30000", 1, "max-steps", "30000"},
        {"--break 0 --until " + done, 0, "until", nullptr},
        // A breakpoint at --until stops as a breakpoint.
        {"--break " + done + " --until " + done, 0, "break", nullptr},
        {"--max-steps 18446744073709551616", 2, nullptr, nullptr},
        {"--max-steps -1", 2, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto [run, stepped] = BothForms(load + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(run.status, stepped.status);
        EXPECT_EQ(run.output, stepped.output);
        if (c.stop != nullptr) {
            EXPECT_EQ(Key(run.output, "stop"), c.stop) << run.output;
        }
        if (c.steps != nullptr) {
            EXPECT_EQ(Key(run.output, "steps"), c.steps) << run.output;
        }
    }
}

TEST(SimrunForms, StepLoopDoesNotApplyToCommands) {
    const fs::path demo = SourceDir() / "data/demo";
    const SimrunResult run =
        Simrun("--project " + Quoted(demo / "demo.vexo") + " --commands run --step-loop");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--step-loop does not apply to --commands"), std::string::npos) << run.output;
}

} // namespace

} // namespace simrun_forms_test
