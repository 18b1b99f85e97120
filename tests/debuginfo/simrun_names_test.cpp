// simrun on an SDCC program whose modules share names (fixtures/names): a file static "count" and a
// static function "init" with a static local "calls" in both a.c and b.c, the sources Util.c and util.c
// that differ only in case, and the functions bar and Bar. Each module's static and each static
// function's local shows its own value at its own address; each source shows its own lines; the first
// line of a function the reader knows no range of is the PC's line there; a function whose first
// address starts no line has no line there. Static and global functions of one name (fixtures/names/scope)
// each show their own line and locals.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "test_support.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

class SimrunNames : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        for (const char *f :
             {"main.c", "a.c", "b.c", "Util.c", "util.c", "main.ihx", "main.cdb", "names.vexo"})
            fs::copy_file(FixturePath(std::string("names/") + f), dir_ / f);
    }
    // Runs the project from reset until the PC reaches `until`; the output's keys.
    std::map<std::string, std::string> Run(const std::string &until, const std::string &arguments = "",
                                           const std::string &project = "names.vexo") {
        const char *binary = std::getenv("VEXO_BINARY_DIR");
        const std::string simrun =
            (fs::path(binary ? binary : "build/test") / "tests/support/simrun/simrun").string();
        const testing_support::CommandRun run =
            testing_support::RunCommand(simrun + " --project '" + Scratch(project) + "' --until " + until +
                                        " --max-steps 20000 " + arguments + " 2>&1");
        EXPECT_EQ(run.Status, 0) << run.Output;
        return testing_support::OutputKeys(run.Output);
    }
    // Leaves out the symbol file's records that `drop` matches.
    void DropRecords(const std::string &drop) {
        std::ifstream in(Scratch("main.cdb"));
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (!std::regex_search(line, std::regex(drop))) kept += line + "\n";
        in.close();
        WriteText("main.cdb", kept);
    }
};

// a_run sets a's count to 4 + a's init() (calls 1), b_run b's to 9 + b's init() (calls 7); the PC
// stops in main's closing loop.
TEST_F(SimrunNames, EachModulesStaticAndStaticFunctionsLocalShowItsOwnValue) {
    auto keys = Run("0x7A", "--watch a:count --watch b:count --watch init/calls --watch 'init/calls#2'");
    struct Watch {
        std::string value, address;
    } expected[] = {{" 5 '.'", "0x09"}, {" 16 '.'", "0x0B"}, {" 1 '.'", "0x0A"}, {" 7 '.'", "0x0C"}};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(keys["watch" + std::to_string(n) + ".expr"]);
        EXPECT_EQ(keys["watch" + std::to_string(n) + ".value"], expected[n - 1].value);
        EXPECT_EQ(keys["watch" + std::to_string(n) + ".address"], expected[n - 1].address);
    }
}

// Util_twice (Util.c) and util_sum (util.c, longer than Util.c): each line in its own file.
TEST_F(SimrunNames, EachSourceShowsItsOwnLinesBesideOneDifferingOnlyInCase) {
    for (const auto &[until, line] : std::map<std::string, std::string>{{"0xA7", "Util.c:4"},
                                                                        {"0xAD", "Util.c:5"},
                                                                        {"0xAE", "util.c:6"},
                                                                        {"0xBC", "util.c:14"},
                                                                        {"0xC8", "util.c:18"}}) {
        SCOPED_TRACE(until);
        EXPECT_EQ(Run(until)["source_line"], line);
    }
}

// Bar's block is dropped beside bar's, so the reader knows no range of it; a's init without its end
// record has none either. The first line of each is still the line of a PC there.
TEST_F(SimrunNames, TheFirstLineOfAFunctionWithoutARangeIsThePcsLine) {
    EXPECT_EQ(Run("0xB4")["source_line"], "util.c:9");
    DropRecords("^L:XFa\\$init\\$");
    EXPECT_EQ(Run("0x7D")["source_line"], "a.c:7");
}

// a's init without the line records of its first address: the line just below, main's last, is no
// part of it.
TEST_F(SimrunNames, AFunctionWhoseFirstAddressStartsNoLineHasNoLineThere) {
    DropRecords("^L:C\\$a\\.c\\$[47]\\$");
    EXPECT_EQ(Run("0x7D")["source_line"], "-");
    EXPECT_EQ(Run("0x82")["source_line"], "a.c:8");
}

// m1.c's static init (register locals n, i, s) and z.c's global init (k, j), linked with the static's
// module first and last. Inside each init, at an address inside a line, the PC has that line, and that
// init's locals show their values (n 3, i and s 0 after the first call of tick; k 3, j 0 after the
// first call of add); the other init's are not in scope.
TEST_F(SimrunNames, StaticAndGlobalFunctionsOfOneNameShowTheirOwnLinesAndLocals) {
    fs::create_directories(dir_ / "scope");
    for (const char *f : {"main.c", "m1.c", "z.c", "static_first.cdb", "static_first.ihx", "global_first.cdb",
                          "global_first.ihx"})
        fs::copy_file(FixturePath(std::string("names/scope/") + f), dir_ / "scope" / f);
    // A project of each program, with the names project's settings.
    std::stringstream names;
    names << std::ifstream(FixturePath("names/names.vexo")).rdbuf();
    for (const std::string program : {"static_first", "global_first"})
        WriteText("scope/" + program + ".vexo",
                  std::regex_replace(names.str(), std::regex("main\\.cdb"), program + ".cdb"));
    const std::string out = "not in scope";
    struct Stop {
        std::string program, until, line, n, i, s, k, j;
    } stops[] = {{"static_first", "0x88", "m1.c:14", " 3 '.'", " 0 '.'", " 0 '.'", out, out},
                 {"static_first", "0xB5", "z.c:15", out, out, out, " 3 '.'", " 0 '.'"},
                 {"global_first", "0xAA", "m1.c:14", " 3 '.'", " 0 '.'", " 0 '.'", out, out},
                 {"global_first", "0x88", "z.c:15", out, out, out, " 3 '.'", " 0 '.'"}};
    for (const Stop &stop : stops) {
        SCOPED_TRACE(stop.program + " " + stop.until);
        auto keys =
            Run(stop.until, "--watch init/n --watch init/i --watch init/s --watch init/k --watch init/j",
                "scope/" + stop.program + ".vexo");
        EXPECT_EQ(keys["source_line"], stop.line);
        const std::string values[] = {stop.n, stop.i, stop.s, stop.k, stop.j};
        for (int w = 1; w <= 5; ++w)
            EXPECT_EQ(keys["watch" + std::to_string(w) + ".value"], values[w - 1])
                << keys["watch" + std::to_string(w) + ".expr"];
    }
}

} // namespace
