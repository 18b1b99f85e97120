// simrun's line breakpoints and active line: every line of an SDCC program that the program
// reaches, set as a line breakpoint, stops a run from reset at one of that line's addresses.
#include "tests/support/simrun/simrun_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using simrun_test::Quoted;
using simrun_test::Simrun;
using simrun_test::SimrunResult;

fs::path Fixture() {
    return simrun_test::SourceDir() / "tests/debuginfo/fixtures/lines";
}

std::string Project() {
    return "--project " + Quoted(Fixture() / "Lines.vexo");
}

// line -> addresses, from the symbol file's line records.
std::map<int, std::set<unsigned>> LineAddresses() {
    std::ifstream in(Fixture() / "Lines.cdb");
    std::map<int, std::set<unsigned>> lines;
    const std::regex record("^L:C\\$Lines\\.c\\$(\\d+)\\$[^:]*:([0-9A-Fa-f]+)\\r?$");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, record)) lines[std::stoi(m[1])].insert(std::stoul(m[2], nullptr, 16));
    }
    return lines;
}

unsigned Key(const std::string &output, const std::string &key) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(key + "=0x([0-9A-F]+)[ \n]"))) return ~0u;
    return std::stoul(m[1], nullptr, 16);
}

// Whether every address of the line is also an address of another line: the line map gives such an
// address to one of them, so the other may have no code of its own (a function's opening line and its
// first statement).
bool EveryAddressShared(const std::map<int, std::set<unsigned>> &lines, int line) {
    for (unsigned address : lines.at(line)) {
        bool shared = false;
        for (const auto &[other, addresses] : lines)
            shared = shared || (other != line && addresses.count(address) != 0);
        if (!shared) return false;
    }
    return true;
}

TEST(SimrunLines, EveryReachedLineStopsARunFromResetAtOneOfItsAddresses) {
    const std::map<int, std::set<unsigned>> lines = LineAddresses();
    ASSERT_GT(lines.size(), 20u);
    for (const auto &[line, addresses] : lines) {
        SCOPED_TRACE(line);
        // Any case of the file name.
        const SimrunResult run = Simrun(Project() + " --break-line lines.C:" + std::to_string(line) +
                                        " --commands run --max-steps 20000");
        if (run.status == 2) {
            EXPECT_TRUE(EveryAddressShared(lines, line)) << run.output;
            EXPECT_NE(run.output.find("no code on line"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(addresses.count(Key(run.output, "command=run PC")), 1u) << run.output;
    }
}

TEST(SimrunLines, TheActiveLineIsTheStatementOfTheStop) {
    // main's opening line shares its address with its first statement, which is the line there.
    const SimrunResult opening = Simrun(Project() + " --break-line Lines.c:35 --commands run");
    EXPECT_EQ(opening.status, 2) << opening.output;
    EXPECT_NE(opening.output.find("no code on line Lines.c:35"), std::string::npos) << opening.output;
    const SimrunResult run = Simrun(Project() + " --break-line Lines.c:37 --commands run");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("source_line=Lines.c:37\n"), std::string::npos) << run.output;
    // In start-up code no line is active.
    const SimrunResult start = Simrun(Project() + " --commands skip");
    EXPECT_NE(start.output.find("source_line=-\n"), std::string::npos) << start.output;
}

TEST(SimrunLines, ALineWithoutCodeOrAnUnknownFileFails) {
    for (const char *where : {"Lines.c:1", "Lines.c:99999", "other.c:10", "Lines.c:x", "Lines.c"}) {
        SCOPED_TRACE(where);
        const SimrunResult run = Simrun(Project() + " --break-line " + where + " --commands run");
        EXPECT_EQ(run.status, 2) << run.output;
    }
}

// A program with the sources Util.c (5 lines; code on lines 4 and 5) and util.c (19 lines): a name
// picks its own file, never the other one, and another case picks a file only when no other file
// has that name in any case.
TEST(SimrunLines, AFileNameNamesThatFileAndAnotherCaseOnlyAFileWithoutATwin) {
    const std::string project =
        "--project " + Quoted(simrun_test::SourceDir() / "tests/debuginfo/fixtures/names/names.vexo");
    struct Case {
        const char *where;
        const char *line; // the source line where the run stops; nullptr: no breakpoint is set
    } cases[] = {
        {"util.c:17", "util.c:17"}, {"Util.c:4", "Util.c:4"},
        {"util.c:4", nullptr},  // util.c's line 4 opens a function: no code of its own
        {"Util.c:17", nullptr}, // past Util.c's end, though util.c has code there
        {"UTIL.C:17", nullptr}, // folds onto both
        {"MAIN.C:13", "main.c:13"}, {"other.c:4", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const SimrunResult run =
            Simrun(project + " --break-line " + c.where + " --commands run --max-steps 20000");
        if (c.line == nullptr) {
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_NE(run.output.find(std::string("no code on line ") + c.where), std::string::npos)
                << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("source_line=") + c.line + "\n"), std::string::npos)
            << run.output;
    }
}

} // namespace
