// simrun's watch options on an SDCC project: the keys of each --watch, a saved watch file read back as
// grid rows, a refused file and an expression that names nothing; a register local of the demo, and
// one read back into rebuilds of its program.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "test_support.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

class SimrunWatch : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        for (const char *ext : {".c", ".cdb", ".ihx", ".map", ".rst"})
            fs::copy_file(FixturePath(std::string("watch/wprog") + ext), dir_ / (std::string("wprog") + ext));
        WriteText("p.vexo",
                  "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\nFILE_TYPE=CDB\n"
                  "FILE_PATH=./wprog.cdb\nUSE_CODE_FILE=TRUE\n");
    }
    // Runs the project to done() with these arguments.
    std::map<std::string, std::string> Run(const std::string &arguments, int &status) {
        const char *binary = std::getenv("VEXO_BINARY_DIR");
        const std::string simrun =
            (fs::path(binary ? binary : "build/test") / "tests/support/simrun/simrun").string();
        const testing_support::CommandRun run =
            testing_support::RunCommand(simrun + " --project '" + Scratch("p.vexo") +
                                        "' --commands main,run --max-steps 20000 " + arguments + " 2>&1");
        status = run.Status;
        output_ = run.Output;
        return testing_support::OutputKeys(run.Output);
    }
    std::string output_;
};

TEST_F(SimrunWatch, WatchesPrintWhatTheWindowShows) {
    int status = -1;
    auto keys = Run("--watch 'nodes[0].next->v' --watch total --watch flag --watch '*gpc' --save-watch '" +
                        Scratch("Saved.WCH") + "'",
                    status);
    ASSERT_EQ(status, 1) << output_; // done() loops until the bound
    const std::map<std::string, std::string> expected = {
        {"watch1.expr", "nodes[0].next->v"},
        {"watch1.value", "50"},
        {"watch1.hex", "0x0032"},
        {"watch1.address", "0x000008"},
        {"watch1.memory", "XDATA"},
        {"watch1.type", "signed int"},
        {"watch2.value", "-123456"},
        {"watch2.hex", "0xFFFE1DC0"},
        {"watch2.memory", "DATA"},
        {"watch3.value", "1"},
        {"watch3.hex", "1"},
        {"watch3.address", "0x20.0"},
        {"watch4.value", " 105 'i'"},
        {"watch4.memory", "CODE"},
        {"watch4.type", " unsigned char"},
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(keys[key], value) << key;

    keys = Run("--watch-file '" + Scratch("Saved.WCH") + "'", status);
    EXPECT_EQ(keys["row.1"], "nodes|[...]|0x000002|XDATA|[3] node");
    EXPECT_EQ(keys["row.7"], "        |--> v|50|0x000008|XDATA|signed int");
    EXPECT_EQ(keys["row.12"], "total|-123456|0x21|DATA|signed long int");

    keys = Run("--watch-file '" + Scratch("p.vexo") + "'", status);
    EXPECT_EQ(keys["watch_file"], "refused");
    Run("--watch nothing", status);
    EXPECT_EQ(status, 2);
    Run("--watch 'total[1]'", status);
    EXPECT_EQ(status, 2);
}

// The demo (small model) keeps find_primes' count in R6 and R7: the watch shows the count of primes
// below 1000 at the function's return, and "not in scope" once main goes on.
TEST_F(SimrunWatch, TheDemosRegisterLocalShowsItsValueInsideItsFunction) {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    for (const char *name : {"demo.c", "demo.cdb", "demo.ihx", "demo.map", "demo.vexo"})
        fs::copy_file(fs::path(source ? source : ".") / "data/demo" / name, dir_ / name);
    const char *binary = std::getenv("VEXO_BINARY_DIR");
    const std::string simrun =
        (fs::path(binary ? binary : "build/test") / "tests/support/simrun/simrun").string();
    const auto run = [&](int line) {
        const testing_support::CommandRun r = testing_support::RunCommand(
            simrun + " --project '" + Scratch("demo.vexo") + "' --break-line demo.c:" + std::to_string(line) +
            " --commands run --watch find_primes/count 2>&1");
        EXPECT_EQ(r.Status, 0) << r.Output;
        return testing_support::OutputKeys(r.Output);
    };
    auto keys = run(100);
    EXPECT_EQ(keys["source_line"], "demo.c:100");
    EXPECT_EQ(keys["watch1.value"], "168");
    EXPECT_EQ(keys["watch1.hex"], "0x00A8");
    EXPECT_EQ(keys["watch1.address"], "R6,R7");
    EXPECT_EQ(keys["watch1.memory"], "REGISTERS");
    EXPECT_EQ(keys["watch1.type"], "unsigned int");
    keys = run(116);
    EXPECT_EQ(keys["watch1.value"], "not in scope");
}

// One program rebuilt (fixtures/watch/rebuild.c): a watch of one's register local v (R7), saved to a
// watch file and read back into each build. Inside one as built it shows v. Where two starts where one
// started but ends elsewhere (its v in R7 too, 19), and where one keeps its range but its v moved to R6
// (R7 holds its k, 8), it is "not in scope".
TEST_F(SimrunWatch, ALocalReadBackBindsOnlyToItsWholeFunctionAndItsLocation) {
    fs::copy_file(FixturePath("watch/rebuild.c"), dir_ / "rebuild.c");
    const auto run = [&](const std::string &build, const char *stop, const std::string &arguments) {
        for (const char *ext : {".cdb", ".ihx", ".map"})
            fs::copy_file(FixturePath("watch/" + build + ext), dir_ / (build + ext),
                          fs::copy_options::overwrite_existing);
        WriteText(build + ".vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\n"
                                   "FILE_TYPE=CDB\nFILE_PATH=./" +
                                       build + ".cdb\nUSE_CODE_FILE=TRUE\n");
        const SimrunResult result =
            RunSimrun("--project '" + Scratch(build + ".vexo") + "' --break-line rebuild.c:" +
                      std::to_string(StopLine(Scratch("rebuild.c"), stop)) + " --commands run " + arguments);
        EXPECT_EQ(result.Status, 0) << result.Output;
        return result.Keys;
    };
    const std::string file = Scratch("V.WCH");
    auto keys = run("rebuild", "one", "--watch one/v --save-watch '" + file + "'");
    ASSERT_EQ(keys["watch1.value"], " 47 '/'");
    struct Case {
        const char *build, *stop, *inR7, *held, *shown;
    } cases[] = {
        {"rebuild", "one", "one/v", " 47 '/'", " 47 '/'"},
        {"rebuild_removed", "two", "two/v", " 19 '.'", "not in scope"},
        {"rebuild_moved", "one", "one/k", " 8 '.'", "not in scope"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        keys = run(c.build, c.stop, "--watch-file '" + file + "' --watch " + c.inR7);
        EXPECT_EQ(keys["watch1.value"], c.held);
        EXPECT_EQ(keys["watch1.address"], "R7");
        EXPECT_EQ(keys["row.1"], std::string("v|") + c.shown + "|R7|REGISTERS|unsigned char");
    }
}

} // namespace
