// The serial link through a real pseudo-terminal against the qlbsim process: the termios port, the
// transfers, a lost byte, a silent board and a board that vanishes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/link/LinkHooks.h"
#include "app/link/RomCompare.h"
#include "app/link/Rs232Session.h"
#include "app/link/Rs232TargetOps.h"
#include "tests/link/Rs232Bench.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

namespace rs232_pty_test {

using namespace rs232test;
using platform::MessageAnswer;

namespace {

namespace fs = std::filesystem;

// qlbsim with its serial side at a link in a fresh folder, and the link's settings for a COM1 project.
struct PtyBench {
    explicit PtyBench(std::vector<std::string> args = {}) {
        char pattern[] = "/tmp/rs232-pty-XXXXXX";
        dir = ::mkdtemp(pattern);
        link = dir + "/ttyQLB";
        logPath = dir + "/qlb.log";
        args.insert(args.begin(), {"--serial", link, "--log", logPath});
        process = std::make_unique<qlbsim::QlbsimProcess>(args);
        ResetGlobalState();
        PostedCloses() = 0;
        // Shorter waits than the board's 3 s and 5 s: the faults below cost a wait each.
        Rs232LinkConfig.Timings.firstWaitMs = 300;
        Rs232LinkConfig.Timings.retryWaitMs = 400;
        Rs232LinkConfig.DevicePath = link;
        LinkHooks.CloseProject = [] { ++PostedCloses(); };
        ProjectSettings.ProjectOpen = 1;
        ProjectSettings.TargetType = 1;
        ProjectSettings.QlbInterface = QI_COM1;
        ProjectSettings.Architecture = ARCH_GARRET;
        ProjectSettings.ClkFreq = 25;
    }
    ~PtyBench() {
        Rs232Close();
        ResetGlobalState();
        process.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Image(size_t size) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(size);
        for (size_t i = 0; i < size; ++i)
            CodeMemory[i] = uint8_t(i * 7 + (i >> 8));
    }
    // Everything the PC sent, in one string of upper-case hexadecimal.
    std::string Sent() const {
        std::ifstream in(logPath);
        std::string line, all;
        while (std::getline(in, line))
            if (line.rfind("S> ", 0) == 0) all += line.substr(3);
        return all;
    }

    std::string dir, link, logPath;
    std::unique_ptr<qlbsim::QlbsimProcess> process;
    platform::MessageRecorder messages;
    platform::MainThreadPump pump;
};

std::string Hex(std::initializer_list<uint8_t> bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

size_t Count(const std::string &haystack, const std::string &needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 2))
        if (at % 2 == 0) ++n;
    return n;
}

TEST(Rs232Pty, SessionUploadsA513ByteImageInTwoFramesAndReadsItBack) {
    PtyBench bench;
    ASSERT_TRUE(bench.process->started());
    ASSERT_TRUE(fs::is_symlink(bench.link));
    bench.Image(513);
    const std::vector<uint8_t> image(CodeMemory.data(), CodeMemory.data() + 513);
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    ASSERT_TRUE(Rs232OpenSession());
    EXPECT_TRUE(bench.messages.Messages().empty());
    EXPECT_EQ(ProjectSettings.QlbVersion, "3.05");
    EXPECT_TRUE(Rs232IpConnected);
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(CodeMemory[i], image[i]) << i;
    const std::string sent = bench.Sent();
    const std::string writeHead = Hex({0x00, 0x04, 0x18, 0x00, 0x00});
    EXPECT_EQ(Count(sent, writeHead + Hex({0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, image[3]})), 1u);
    EXPECT_EQ(Count(sent, writeHead + Hex({0x00, 0x02, 0x00, 0x00, 0x0A, 0x00, 0xFF})), 1u);
    EXPECT_EQ(Count(sent, writeHead + Hex({0x00, 0x04, 0x00, 0x00, 0x0A})), 0u) << "no third frame";
}

TEST(Rs232Pty, WriteProgramLeavesTheRomAreaAlone) {
    // The area at 0x8002 is not word-aligned: the word at 0x8000 is written whole, nothing after it.
    for (uint32_t areaStart : {0x8000u, 0x8002u}) {
        PtyBench bench;
        ASSERT_TRUE(bench.process->started());
        ASSERT_TRUE(Rs232OpenPort() && Rs232Handshake());
        bench.Image(0xA000);
        std::vector<uint8_t> image(CodeMemory.data(), CodeMemory.data() + 0xA000);
        ProjectSettings.RomEnable = 1;
        ProjectSettings.RomAreas[0].Address = areaStart;
        ProjectSettings.RomAreas[0].Size = 0x1000;
        Rs232WriteProgram();
        CodeMemory = PrgMemType();
        CodeMemory.resize(0xA000);
        Rs232ReadCodeRange(0, 0xA000, 0xA000);
        const uint32_t wordEnd = (areaStart + 3) / 4 * 4;
        for (uint32_t a = 0; a < 0xA000; ++a) {
            const bool inArea = a >= wordEnd && a < areaStart + 0x1000;
            ASSERT_EQ(CodeMemory[a], inArea ? 0 : image[a]) << std::hex << a << " area " << areaStart;
        }
        EXPECT_TRUE(bench.messages.Messages().empty());
    }
}

TEST(Rs232Pty, ADroppedByteIsRecoveredWithoutAMessage) {
    PtyBench bench({"--drop-byte", "40"});
    for (unsigned a = 0; a < 256; ++a)
        CpuState.Iram[a].Value = uint8_t(a);
    ASSERT_TRUE(Rs232OpenPort() && Rs232Handshake());
    for (unsigned a = 0x20; a < 0x30; ++a)
        Rs232WriteIdmByte(uint8_t(a));
    for (unsigned a = 0; a < 256; ++a)
        CpuState.Iram[a].Value = 0;
    Rs232ReadIdm();
    for (unsigned a = 0x20; a < 0x30; ++a)
        EXPECT_EQ(CpuState.Iram[a].Value, a);
    EXPECT_TRUE(bench.messages.Messages().empty());
    EXPECT_TRUE(Rs232IpConnected);
}

TEST(Rs232Pty, ASilentBoardAsksOnceAndCancelClosesTheProject) {
    // The two handshakes answer 14 bytes; the upload's first frame gets no status byte.
    PtyBench bench({"--silent-after", "14"});
    bench.Image(0x2000);
    ProjectSettings.Upload = 1;
    bench.messages.Answer(MessageAnswer::Cancel);
    EXPECT_FALSE(Rs232OpenSession());
    EXPECT_EQ(bench.messages.Texts(), (std::vector<std::string>{Rs232DataMessage}));
    bench.pump.RunPosted();
    EXPECT_EQ(PostedCloses(), 1);
}

TEST(Rs232Pty, RunToEndsOnTheBreakState) {
    PtyBench bench;
    ASSERT_TRUE(Rs232OpenPort() && Rs232Handshake());
    Rs232RunTo(0x0400); // code memory holds NOPs
    EXPECT_EQ(TargetRunState, 2);
    EXPECT_EQ(CpuState.Pc, 0x0400u);
    EXPECT_TRUE(bench.messages.Messages().empty());
}

TEST(Rs232Pty, TheLogShowsBothDirectionsAndTheLinkGoesWithTheProcess) {
    PtyBench bench;
    ASSERT_TRUE(Rs232OpenPort() && Rs232Handshake());
    Rs232ReadStatus();
    Rs232Close();
    std::ifstream log(bench.logPath);
    std::string line, in, out;
    while (std::getline(log, line)) {
        if (line.rfind("S> ", 0) == 0) in += line.substr(3);
        if (line.rfind("S< ", 0) == 0) out += line.substr(3);
    }
    EXPECT_NE(in.find("77157815"), std::string::npos) << "the board query";
    EXPECT_NE(in.find("1402"), std::string::npos) << "the status request";
    EXPECT_EQ(out.substr(0, 12), "514C332E3035") << "'Q', 'L' and the firmware \"3.05\"";
    EXPECT_EQ(out.size(), 2u * (6 + 1 + 1)) << out;
    EXPECT_TRUE(fs::is_symlink(bench.link));
    bench.process->stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(bench.link))) << "removed at exit";
}

TEST(Rs232Pty, AFileInThePlaceOfTheLinkIsKept) {
    char pattern[] = "/tmp/rs232-pty-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/ttyQLB";
    std::ofstream(path) << "mine";
    qlbsim::QlbsimProcess process({"--serial", path});
    EXPECT_FALSE(process.started());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    fs::remove_all(dir);
}

// The project folder of the read-back tests, where the compare report goes.
std::string &ReportFolder() {
    static std::string folder;
    return folder;
}

std::string ReadReport() {
    std::ifstream file(RomCompareReportPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An upload and a read-back with compare of 0x800 bytes, the upper half a ROM area: the upload leaves
// the area alone, so the board's zeros there differ from the image.
void PrepareReadBack(PtyBench &bench) {
    ReportFolder() = bench.dir;
    LinkHooks.ProjectFolder = [] { return ReportFolder(); };
    bench.Image(0x800);
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    ProjectSettings.RomEnable = 1;
    ProjectSettings.RomAreas[0].Address = 0x400;
    ProjectSettings.RomAreas[0].Size = 0x400;
    ProjectSettings.RomAreas[0].Compare = 1;
}

// The board falls silent inside the read-back: one question (Cancel by default), and the report
// holds no summary line, so it never claims a count for a compare that did not finish. The
// read-back that finishes ends with the summary.
TEST(Rs232Pty, ALinkLostDuringTheReadBackWritesNoSummary) {
    std::string firstLine;
    {
        PtyBench bench;
        PrepareReadBack(bench);
        unsigned differences = 0;
        for (uint32_t a = 0x400; a < 0x800; ++a)
            differences += CodeMemory[a] != 0;
        char line[80];
        std::snprintf(line, sizeof line, "Address : 0x000400 : Data is 0x00 but expected is 0x%02X\r\n",
                      CodeMemory[0x400]);
        firstLine = line;
        ASSERT_TRUE(Rs232OpenSession());
        const std::string report = ReadReport();
        EXPECT_EQ(report.rfind(firstLine, 0), 0u) << report;
        const std::string summary =
            "Comparation found : " + std::to_string(differences) + " difference(s).\r\n";
        ASSERT_GE(report.size(), summary.size());
        EXPECT_EQ(report.substr(report.size() - summary.size()), summary) << report;
    }
    // Reply bytes before the read-back: 14 for the two handshakes, one status byte for each of the
    // upload's two frames; then the four frames of 512 bytes read back, the area in the last two.
    const unsigned readBack = 16;
    const struct {
        unsigned cut;
        bool compared; // the area's first frame was read and compared before the cut
    } cases[] = {{readBack, false},
                 {readBack + 100, false},
                 {readBack + 512 + 1, false},
                 {readBack + 3 * 512 + 511, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        PtyBench bench({"--silent-after", std::to_string(c.cut)});
        PrepareReadBack(bench);
        EXPECT_FALSE(Rs232OpenSession());
        EXPECT_EQ(bench.messages.Texts(), (std::vector<std::string>{Rs232DataMessage}));
        EXPECT_FALSE(Rs232IpConnected);
        const std::string report = ReadReport();
        EXPECT_EQ(report.rfind(firstLine, 0) == 0, c.compared) << report;
        EXPECT_EQ(report.find("Comparation found"), std::string::npos) << report;
    }
}

// The board vanishes under way: one question (Cancel by default), the project closed, no hang.
TEST(Rs232Pty, QlbsimKilledDuringUploadAndRunTo) {
    for (bool duringRun : {false, true}) {
        PtyBench bench({"--steps-per-poll", "1"});
        ASSERT_TRUE(Rs232OpenPort() && Rs232Handshake());
        bench.Image(0x100000);
        const auto logged = [&bench] {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(bench.logPath, ec);
            return ec ? std::uintmax_t(0) : size;
        };
        const std::uintmax_t before = logged();
        // The board goes once the upload or the run is under way: its log has grown.
        std::thread killer([&] {
            testing_support::WaitFor([&] { return logged() >= before + 512; }, testing_support::Nap);
            bench.process->stop();
        });
        if (duringRun)
            Rs232RunTo(0xFFF000);
        else
            Rs232WriteCode();
        killer.join();
        EXPECT_EQ(bench.messages.Texts(), (std::vector<std::string>{Rs232DataMessage})) << duringRun;
        EXPECT_FALSE(Rs232IpConnected);
        EXPECT_FALSE(fs::exists(bench.link)) << "the link goes with the process";
    }
}

} // namespace

} // namespace rs232_pty_test
