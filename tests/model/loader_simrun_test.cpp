// Projects opened and run headless by simrun --project: SDCC programs loaded through project files
// as the debugger opens a simulator project, a banked one among them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include "tests/model/project_test_support.h"
#include "tests/support/run_command.h"

namespace {

using project_test::ScratchTest;
namespace fs = std::filesystem;

struct SimrunResult {
    int status = -1;
    std::map<std::string, std::string> keys; // the key=value lines
    std::string output;                      // everything, standard error included
};

fs::path Simrun() {
    const char *binary = std::getenv("VEXO_BINARY_DIR");
    return fs::path(binary != nullptr ? binary : "build/test") / "tests/support/simrun/simrun";
}

SimrunResult RunSimrun(const std::string &arguments) {
    const testing_support::CommandRun ran =
        testing_support::RunCommand(Simrun().string() + " " + arguments + " 2>&1");
    SimrunResult run;
    run.status = ran.Status;
    run.output = ran.Output;
    run.keys = testing_support::OutputKeys(ran.Output);
    return run;
}

std::string Quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// The address of a symbol in an SDCC linker map ("C:   00000062  _done ..."), as "0x..." text.
std::string MapAddress(const fs::path &map, const std::string &symbol) {
    std::ifstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string area, address, name;
        if (fields >> area >> address >> name && name == symbol) return "0x" + address;
    }
    ADD_FAILURE() << symbol << " not in " << map;
    return "0";
}

class SimrunProject : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(fs::exists(Simrun())) << Simrun() << " is not built";
    }
    const fs::path source = project_test::SourceDir();
    const fs::path cores = source / "data" / "INI";
};

// The banked fixture (built by fixtures/banked/build.sh): done() at 0x73; seen[] at 0x100 records
// the tag of bank 0, then of bank 1 after the program wrote 1 to P1, then of bank 1 again after a
// value that no bank has.
TEST_F(SimrunProject, BankedProgramSwitchesBanksWhenItWritesTheSelectRegister) {
    const SimrunResult run =
        RunSimrun("--project " + Quoted(source / "tests/model/fixtures/banked/banked.vexo") + " --core-dir " +
                  Quoted(cores) + " --until 0x73 --xram 0x100:0x103");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.keys.at("XRAM"), "B0B1B1");
    EXPECT_EQ(run.keys.at("PC"), "0x0073");
    // P1 (SFR entry 0x10) still holds the last value written.
    EXPECT_EQ(run.keys.at("SFR").substr(0x10 * 2, 2), "42");
}

// The demo project opens with the installation's core descriptions and runs to the same state as
// its image loaded directly.
TEST_F(SimrunProject, DemoProjectRunsLikeItsImage) {
    const fs::path demo = source / "data" / "demo";
    const std::string report = MapAddress(demo / "demo.map", "_report");
    const std::string stop = " --until " + MapAddress(demo / "demo.map", "_done") + " --xram " + report +
                             ":" + std::to_string(std::stoul(report, nullptr, 16) + 32);
    const SimrunResult project = RunSimrun("--project " + Quoted(demo / "demo.vexo") + stop);
    const SimrunResult image = RunSimrun("--arch arvel" + stop + " " + Quoted(demo / "demo.ihx"));
    ASSERT_EQ(project.status, 0) << project.output;
    ASSERT_EQ(image.status, 0) << image.output;
    for (const char *key : {"stop", "steps", "PC", "InstructionCycles", "CoreClkPeriods", "IRAM", "XRAM"}) {
        EXPECT_EQ(project.keys.at(key), image.keys.at(key)) << key;
    }
    EXPECT_EQ(project.keys.at("XRAM").substr(0, 12), "5072696D6573"); // "Primes"
}

TEST_F(SimrunProject, ProjectsThatCannotOpenFailTheRun) {
    Write("prog.hex", ":0100000055AA\n:0100010066FF\n:00000001FF\n");
    struct Case {
        const char *what;
        std::string project;
        std::string message;
    };
    const std::string program =
        "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=";
    const Case cases[] = {
        {"missing program", program + "nothere.hex\n", "The program file do not exists."},
        {"corrupt program", program + "prog.hex\n",
         "Selected project source file is corrupted or it is not Intel HEX."},
        {"bad number", "[GENERAL]\nCLKFREQ=fast\n", "'fast' is not a valid integer value"},
        {"no banks", "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=0\n[PROGRAM]\nFILE_PATH=prog.hex\n",
         "The project enables code banking but defines no bank."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path project = Write("p.vexo", c.project);
        const SimrunResult run =
            RunSimrun("--project " + Quoted(project) + " --core-dir " + Quoted(cores) + " --max-steps 10");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_EQ(RunSimrun("--project " + Quoted(dir() / "none.vexo")).status, 2);
}

// One Intel HEX record of type 00 (data) or 01 (end) with its checksum.
std::string HexRecord(int type, uint16_t address, const std::vector<uint8_t> &bytes) {
    unsigned sum = bytes.size() + (address >> 8) + (address & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02zX%04X%02X", bytes.size(), address, type);
    std::string record = text;
    for (const uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        record += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return record + text;
}

// Two HEX files joined into one (a boot part that jumps to its application, each with its end record)
// load whole: the run ends in the application's loop, as the same records with one end record do.
TEST_F(SimrunProject, JoinedHexFilesLoadWhole) {
    const std::string boot = HexRecord(0, 0x0000, {0x02, 0x00, 0x10}); // LJMP 0x0010
    const std::string app = HexRecord(0, 0x0010, {0x80, 0xFE});        // SJMP $
    const std::string end = HexRecord(1, 0, {});
    const fs::path joined = Write("joined.hex", boot + end + app + end + "\n");
    const fs::path single = Write("single.hex", boot + app + end);
    for (const fs::path &image : {joined, single}) {
        SCOPED_TRACE(image.filename());
        const SimrunResult run = RunSimrun("--arch garret --max-steps 100 " + Quoted(image));
        ASSERT_EQ(run.status, 1) << run.output; // stopped by the bound
        EXPECT_EQ(run.keys.at("PC"), "0x0010");
        const fs::path project = Write("p.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n[PROGRAM]\n"
                                                 "FILE_TYPE=HEX\nUSE_CODE_FILE=TRUE\nFILE_PATH=" +
                                                     image.filename().string() + "\n");
        const SimrunResult opened =
            RunSimrun("--project " + Quoted(project) + " --core-dir " + Quoted(cores) + " --max-steps 100");
        ASSERT_EQ(opened.status, 1) << opened.output;
        EXPECT_EQ(opened.keys.at("PC"), "0x0010");
    }
}

// A HEX file over the reader's limit, as the program and as a bank file, and a program path longer than
// the system takes: the project's message at once (the over-long path is never walked or normalised).
TEST_F(SimrunProject, OversizedProgramFilesAndPathsGetTheirMessages) {
    const fs::path huge = Write("huge.hex", HexRecord(1, 0, {}));
    fs::resize_file(huge, (std::size_t(64) << 20) + 1);
    Write("bank.hex", HexRecord(1, 0, {}));
    const fs::path hugeBank = Write("bank.H00", HexRecord(1, 0, {})); // bank 0 of bank.hex
    fs::resize_file(hugeBank, (std::size_t(64) << 20) + 1);
    const std::string tooBig =
        "HEX file error: Selected project source file is corrupted or it is not Intel HEX.\n"
        "The file is larger than 64 MB, the most this reader takes.";
    std::string longPath = "./";
    while (longPath.size() < (std::size_t(1) << 20))
        longPath += "x/../";
    Write("prog.hex", HexRecord(0, 0, {0x80, 0xFE}) + HexRecord(1, 0, {}));
    const std::string general = "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n";
    struct Case {
        const char *what;
        std::string project, message;
    };
    const Case cases[] = {
        {"program over the limit", general + "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=huge.hex\n", tooBig},
        {"bank file over the limit",
         general + "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=1\nBANK00=0\n[PROGRAM]\nFILE_TYPE=HEX\n"
                   "FILE_PATH=bank.hex\n",
         tooBig},
        {"path of 1 MB", general + "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=" + longPath + "prog.hex\n",
         "Program source file Error: The program file do not exists."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path project = Write("p.vexo", c.project);
        const SimrunResult run =
            RunSimrun("--project " + Quoted(project) + " --core-dir " + Quoted(cores) + " --max-steps 10");
        EXPECT_EQ(run.status, 2) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(0, 2000);
    }
}

// What limits the memory of a run: the address space where no sanitizer reserves shadow memory, the
// sanitizer's own limit under AddressSanitizer. ThreadSanitizer has none (the run stays small).
std::string UnderMemoryLimit(const std::string &command) {
#if defined(__SANITIZE_ADDRESS__)
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=4000\" " + command;
#elif defined(__SANITIZE_THREAD__)
    return command;
#else
    return "prlimit --as=4000000000 " + command;
#endif
}

// Projects whose banks would take gigabytes end in the banking message (exit status 2), not in an
// allocation failure: 255 banks of a 24-bit core, each bank file one byte at 0xFFFFFF, in a run
// limited to 4 GB, as HEX files and as a project without a program file.
TEST_F(SimrunProject, BanksBeyondTheMemoryEndInTheBankingMessage) {
    std::string banking = "[BANKING]\nENABLE=TRUE\nREGISTER=0x90\nNUMBER=255\n";
    for (int b = 0; b < 255; ++b) {
        char line[24];
        std::snprintf(line, sizeof line, "BANK%02X=%d\n", b, b);
        banking += line;
        std::snprintf(line, sizeof line, "prog.H%02d", b);
        Write(line, ":0200000400FFFB\n:01FFFF00AA57\n:00000001FF\n");
    }
    Write("prog.hex", "");
    const std::string general = "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Hollin\nCPUNAME=HOLLIN\n";
    const char *const programs[] = {"[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=prog.hex\n",
                                    "[PROGRAM]\nFILE_TYPE=HEX\nSIZE=16384\nUSE_CODE_FILE=FALSE\n"};
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const fs::path project = Write("big.vexo", general + banking + program);
        const testing_support::CommandRun run =
            testing_support::RunCommand(UnderMemoryLimit(Quoted(Simrun()) + " --project " + Quoted(project) +
                                                         " --core-dir " + Quoted(cores) + " --max-steps 10") +
                                        " 2>&1");
        EXPECT_EQ(run.Status, 2) << run.Output;
        EXPECT_NE(run.Output.find("simrun: Code banking Error: The 255 code banks of 16384 KB each need more "
                                  "memory than the debugger allows for banks (1024 MB)."),
                  std::string::npos)
            << run.Output;
    }
}

} // namespace
