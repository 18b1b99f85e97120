// linkrun on projects whose board is on COM1, against qlbsim's serial side: the same stops and the same
// core state as simrun and as over USB, on the demo and on the SDCC programs of the differential tests.
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::OutputKeys;
using testing_support::RunCommand;

std::string Data() {
    return DATA_DIR;
}

std::string CoreDir() {
    return " --core-dir '" + Data() + "/INI'";
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder with the demo's files and projects made from demo-board.vexo: one on COM1 per program, one
// on USB and one simulator project for the demo.
class Projects {
  public:
    Projects() {
        char pattern[] = "/tmp/rs232-linkrun-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo", "demo-board.vexo"})
            fs::copy_file(fs::path(Data()) / "demo" / name, folder_ / name);
        board_ = ReadText(folder_ / "demo-board.vexo");
        Write("demo-com.vexo", std::regex_replace(board_, std::regex("\\[QLB_INTERFACE\\]\\r?\\nTYPE=USB"),
                                                  "[QLB_INTERFACE]\nTYPE=COM1"));
    }
    ~Projects() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A board project on COM1 and a simulator project for an SDCC program of the fixtures.
    void Program(const std::string &name) {
        fs::copy_file(fs::path(SDCC_FIXTURES) / (name + ".ihx"), folder_ / (name + ".ihx"));
        std::string text = std::regex_replace(ReadText(folder_ / "demo-com.vexo"),
                                              std::regex("FILE_TYPE=CDB"), "FILE_TYPE=HEX");
        text = std::regex_replace(text, std::regex("\\./demo\\.cdb"), "./" + name + ".ihx");
        Write(name + "-com.vexo", text);
        Write(name + "-sim.vexo", std::regex_replace(text, std::regex("TYPE=EMULATOR"), "TYPE=SIMULATOR"));
    }
    std::string operator()(const std::string &file) const { return (folder_ / file).string(); }
    std::string Link() const { return (folder_ / "ttyQLB").string(); }

  private:
    void Write(const std::string &file, const std::string &text) { std::ofstream(folder_ / file) << text; }
    fs::path folder_;
    std::string board_;
};

// qlbsim running a project, on the serial side (and on a socket). The board runs the target between
// requests and answers each frame at once, as a real board does. A board that ran the target inside the
// request would hold the reply to the run frame until the breakpoint: on a slow host that outlasts the
// link's first wait, the link sends the frame again, and the board, halted on the breakpoint, runs on to
// its next pass.
qlbsim::QlbsimProcess Board(const Projects &projects, const std::string &project) {
    return qlbsim::QlbsimProcess({"--serial", projects.Link(), "--project", projects(project), "--core-dir",
                                  Data() + "/INI", "--free-run"});
}

CommandRun Linkrun(const std::string &arguments, const std::string &project,
                   const std::string &environment = "") {
    return RunCommand(environment + " timeout 120 " + LINKRUN_EXE + CoreDir() + " " + arguments + " '" +
                      project + "' 2>&1");
}

CommandRun Simrun(const std::string &arguments, const std::string &project) {
    return RunCommand(std::string(SIMRUN_EXE) + CoreDir() + " --project '" + project + "' " + arguments +
                      " 2>&1");
}

void ExpectSameState(const CommandRun &link, const CommandRun &sim, const std::string &what) {
    auto linked = OutputKeys(link.Output), simulated = OutputKeys(sim.Output);
    for (const char *key : {"stop", "PC", "IRAM", "SFR", "XRAM"})
        EXPECT_EQ(linked[key], simulated[key]) << what << ": " << key << "\n" << link.Output;
}

TEST(LinkrunRs232, DemoStopsWhereSimrunStops) {
    struct Case {
        std::string linkrun, simrun;
        int status;
    };
    const Case cases[] = {
        {"--until 0x62", "--until 0x62", 0},
        {"--run --hw-break 0x62", "--break 0x62", 0},
        {"--single-step --max-steps 300", "--max-steps 300", 1},
        {"--single-step --until 0x39", "--until 0x39", 0},
    };
    const Projects projects;
    for (const Case &c : cases) {
        const auto board = Board(projects, "demo-com.vexo");
        ASSERT_TRUE(board.started());
        const CommandRun link =
            Linkrun(c.linkrun + " --xram 0:0x40 --port " + projects.Link(), projects("demo-com.vexo"));
        const CommandRun sim = Simrun(c.simrun + " --xram 0:0x40", projects("demo.vexo"));
        ASSERT_EQ(sim.Status, c.status) << sim.Output;
        EXPECT_EQ(link.Status, c.status) << c.linkrun << "\n" << link.Output;
        ExpectSameState(link, sim, c.linkrun);
        if (c.linkrun.find("--single-step") != std::string::npos) {
            EXPECT_EQ(OutputKeys(link.Output)["steps"], OutputKeys(sim.Output)["steps"]);
        }
    }
}

TEST(LinkrunRs232, OneProjectPrintsTheSameLinesOverUsbAndRs232) {
    const Projects projects;
    const auto board = Board(projects, "demo-board.vexo");
    ASSERT_TRUE(board.started());
    const std::string arguments = "--until 0x62 --xram 0:0x40";
    const CommandRun usb =
        Linkrun(arguments, projects("demo-board.vexo"), "VEXO_QLB_SOCKET='" + board.socketPath() + "'");
    const CommandRun serial = Linkrun(arguments + " --port " + projects.Link(), projects("demo-com.vexo"));
    EXPECT_EQ(usb.Status, 0) << usb.Output;
    EXPECT_EQ(serial.Status, 0) << serial.Output;
    EXPECT_EQ(serial.Output, usb.Output);
    EXPECT_NE(serial.Output.find("stop=until"), std::string::npos);
}

TEST(LinkrunRs232, SdccProgramsStepAsInTheSimulator) {
    Projects projects;
    for (const std::string name : {"arith", "calls", "memory", "bits"}) {
        projects.Program(name);
        const auto board = Board(projects, name + "-com.vexo");
        ASSERT_TRUE(board.started());
        const CommandRun link =
            Linkrun("--single-step --max-steps 1500 --xram 0:0x100 --port " + projects.Link(),
                    projects(name + "-com.vexo"));
        const CommandRun sim = Simrun("--max-steps 1500 --xram 0:0x100", projects(name + "-sim.vexo"));
        ASSERT_EQ(sim.Status, 1) << sim.Output;
        EXPECT_EQ(link.Status, 1) << name << "\n" << link.Output;
        ExpectSameState(link, sim, name);
    }
}

TEST(LinkrunRs232, OpcodeBreakpointsAndCodeReadsNeedUsb) {
    const Projects projects;
    for (const std::string option : {"--run --break 0x62", "--code 0:4"}) {
        const auto board = Board(projects, "demo-com.vexo");
        const CommandRun run = Linkrun(option + " --port " + projects.Link(), projects("demo-com.vexo"));
        EXPECT_EQ(run.Status, 2) << option << "\n" << run.Output;
        EXPECT_NE(run.Output.find("linkrun: --break and --code need a USB project"), std::string::npos)
            << run.Output;
        EXPECT_EQ(run.Output.find("stop="), std::string::npos);
    }
}

TEST(LinkrunRs232, APortThatIsNoSerialPortIsExitThree) {
    const Projects projects;
    for (const std::string port : {"/nonexistent/tty", "/dev/null"}) {
        const CommandRun run = Linkrun("--run --port " + port, projects("demo-com.vexo"));
        EXPECT_EQ(run.Status, 3) << run.Output;
        EXPECT_NE(run.Output.find("linkrun: Connection error: No connection with Qelbrin."),
                  std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find(port), std::string::npos) << run.Output;
    }
}

} // namespace
