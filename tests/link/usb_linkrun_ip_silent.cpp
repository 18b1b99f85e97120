// linkrun on the demo's board project against qlbsim whose debug IP falls silent at a request of the
// session start (an upload with its read-back, a flash session), on firmware 3.03, 3.04 and 3.05: one
// message, the debug IP's, exit 3, and qlbsim's log ends with the confirming poll (or a stream's end
// after it), without the board's lone 0xAA answering anything but the request and that poll. The
// default run takes a few requests spread over each session; VEXO_SOAK more of them.
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"
#include "tests/support/soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::RunCommand;

std::string Data() {
    return DATA_DIR;
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const fs::path &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The demo's files and two projects made from demo-board.vexo: "upload.vexo" uploads and reads the
// program back, "flash.vexo" programs qlbsim's chip (erase, blank check, program, verify).
class Projects {
  public:
    Projects() {
        char pattern[] = "/tmp/usb-linkrun-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c"})
            fs::copy_file(fs::path(Data()) / "demo" / name, folder_ / name);
        const std::string board = ReadText(fs::path(Data()) / "demo" / "demo-board.vexo");
        Write("upload.vexo", std::regex_replace(board, std::regex("DOWNLOAD=FALSE"), "DOWNLOAD=TRUE"));
        Write("flash.vexo", std::regex_replace(board, std::regex("\\[FLASH\\]\\r?\\nENABLE=FALSE"),
                                               "[FLASH]\nENABLE=TRUE\nDEVICE=SST39SF010A\nERASE_CHIP=TRUE\n"
                                               "CHECK_BLANK=TRUE\nPROGRAM=TRUE\nVERIFY=TRUE"));
        fs::create_directory(folder_ / "FLASH");
        for (const fs::directory_entry &file : fs::directory_iterator(fs::path(Data()) / "FLASH"))
            fs::copy_file(file.path(), folder_ / "FLASH" / file.path().filename());
    }
    ~Projects() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const fs::path &Folder() const { return folder_; }

  private:
    void Write(const std::string &file, const std::string &text) { std::ofstream(folder_ / file) << text; }
    fs::path folder_;
};

struct Outcome {
    CommandRun run;
    std::vector<std::string> log; // qlbsim's transfer log
};

Outcome Session(const Projects &projects, const std::string &project, const std::string &firmware,
                unsigned silentFrom) {
    const fs::path log = projects.Folder() / "board.log";
    std::vector<std::string> args{"--version", firmware, "--log", log.string()};
    if (silentFrom > 0) args.insert(args.end(), {"--ip-silent-from", std::to_string(silentFrom)});
    if (project == "flash.vexo") args.insert(args.end(), {"--flash", "BF:B5:17"});
    qlbsim::QlbsimProcess board(args);
    EXPECT_TRUE(board.started());
    Outcome out;
    out.run =
        RunCommand("VEXO_QLB_SOCKET='" + board.socketPath() + "' timeout 300 " + LINKRUN_EXE +
                   " --core-dir '" + Data() + "/INI' --flash-dir '" + (projects.Folder() / "FLASH").string() +
                   "' --code 0:0x40 '" + (projects.Folder() / project).string() + "' 2>&1");
    board.stop();
    out.log = Lines(log);
    return out;
}

// The requests of a whole session: the PIPE01 lines of its log (block data of older firmware among
// them, so this is at least the count).
unsigned Requests(const Outcome &clean) {
    return unsigned(std::count_if(clean.log.begin(), clean.log.end(),
                                  [](const std::string &line) { return line.rfind("P1 ", 0) == 0; }));
}

void ExpectTheIpMessageOnly(const Outcome &out) {
    EXPECT_EQ(out.run.Status, 3) << out.run.Output;
    EXPECT_EQ(Count(out.run.Output, "Connection error"), 1u) << out.run.Output;
    EXPECT_NE(out.run.Output.find("Please check JTAG connection between QLB and debug IP"), std::string::npos)
        << out.run.Output;
    // linkrun prints the code it read when the loss came with its own read: never the lone 0xAA.
    const std::string code = testing_support::OutputKeys(out.run.Output)["CODE"];
    for (size_t at = 0; at + 1 < code.size(); at += 2)
        EXPECT_NE(code.substr(at, 2), "AA") << "code byte " << at / 2 << "\n" << out.run.Output;
    // The lone 0xAA answers the silent request and its confirming poll, nothing else (no block data).
    EXPECT_LE(std::count(out.log.begin(), out.log.end(), "P0 AA"), 2) << out.run.Output;
    std::vector<std::string> log = out.log;
    while (!log.empty() && (log.back() == "P1 23" || log.back().rfind("P0 ", 0) == 0))
        log.pop_back();
    ASSERT_FALSE(log.empty());
    // The connect's CMD_RESET_DEBUG is not confirmed by a poll: its lone 0xAA gives the message at once.
    EXPECT_TRUE(log.back() == "P1 06" || log.back() == "P1 14")
        << log.back() << ": nothing after the confirming poll but a stream's end";
}

// The demo uploaded with firmware 3.05 and the IP silent from the stream that reads it back: before,
// the lone 0xAA was stored as code and the link waited 5 s for more, then gave the cable message.
TEST(UsbLinkrunIpSilent, TheReadBacksStreamRequest) {
    const Projects projects;
    const Outcome clean = Session(projects, "upload.vexo", "3.05", 0);
    ASSERT_EQ(clean.run.Status, 0) << clean.run.Output;
    const auto stream = std::find_if(clean.log.begin(), clean.log.end(),
                                     [](const std::string &line) { return line.rfind("P1 22", 0) == 0; });
    ASSERT_NE(stream, clean.log.end());
    // Firmware 3.05 writes block data on PIPE02: every PIPE01 line is a request.
    const unsigned request = unsigned(std::count_if(
        clean.log.begin(), stream + 1, [](const std::string &line) { return line.rfind("P1 ", 0) == 0; }));
    const Outcome out = Session(projects, "upload.vexo", "3.05", request);
    ExpectTheIpMessageOnly(out);
}

TEST(UsbLinkrunIpSilent, AtRequestsSpreadOverEachSession) {
    const Projects projects;
    for (const char *project : {"upload.vexo", "flash.vexo"})
        for (const char *firmware : {"3.03", "3.04", "3.05"}) {
            const Outcome clean = Session(projects, project, firmware, 0);
            ASSERT_EQ(clean.run.Status, 0) << project << " " << firmware << "\n" << clean.run.Output;
            const unsigned requests = Requests(clean);
            const unsigned samples = testing_support::SoakCount(3u, 60u);
            const unsigned stride = std::max(1u, requests / samples);
            for (unsigned k = 1; k <= requests; k += stride) {
                SCOPED_TRACE(std::string(project) + " " + firmware + ", silent from request " +
                             std::to_string(k) + " of " + std::to_string(requests));
                const Outcome out = Session(projects, project, firmware, k);
                // Past the last request (block data counted as requests) the session is whole.
                if (out.run.Status == 0 && out.run.Output.find("Connection error") == std::string::npos)
                    continue;
                ExpectTheIpMessageOnly(out);
            }
        }
}

} // namespace
