// agdi-host as a user runs it: the library found through TOOLS.INI, the output keys, exit statuses.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Builds a shell command that gives the simulator's socket path in VEXO_QLB_SOCKET and sets
// VEXO_AGDI_TIME_SCALE. "2>&1" merges standard error into the captured output, so the needle
// checks below also see what agdi-host writes there.
std::string AgdiHost(const std::string &socket, const std::string &arguments) {
    return "VEXO_QLB_SOCKET=" + socket + " VEXO_AGDI_TIME_SCALE=0.02 " + AGDI_HOST_EXE + " " + arguments +
           " 2>&1";
}

} // namespace

TEST(AgdiHostCommand, FindsTheDriverThroughToolsIniAndPrintsTheSession) {
    // The process id in the name keeps test runs that happen at the same time from sharing a
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("agdi-tools-" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    // The INI names BIN\TVN_Vexo_USB.DLL, but the copy is a lower-case .so under bin. The test
    // passes only if the host's lookup bridges the differences in case and extension.
    fs::copy_file(AGDI_DRIVER_LIBRARY, folder / "bin" / "tvn_vexo_usb.so",
                  fs::copy_options::overwrite_existing);
    // The lines end in CRLF. [C51] lists the plain driver as TDRV0 and the USB driver as TDRV1.
    // The library copied above is the one under the USB entry's name.
    std::ofstream(folder / "tools.ini")
        << "[UV2]\r\nCDB0=x\r\n[C51]\r\nTDRV0=BIN\\TVN_Vexo.DLL (\"Vexo 8051 Target "
           "Driver\")\r\nTDRV1=BIN\\TVN_Vexo_USB.DLL (\"Vexo 8051 USB Target "
           "Driver\")\r\n";
    // The "Ip core version" line checked below depends on this option.
    qlbsim::QlbsimProcess board({"--ip-version", "1,0,4"});
    ASSERT_TRUE(board.started());
    // The options carry no -O, -F or -U=0, yet the reported options below begin with "-O0 -T1 -F1
    // ". Those keys come from the driver, not from this text.
    const auto run = testing_support::RunCommand(
        AgdiHost(board.socketPath(), "--tools " + folder.string() +
                                         " --options '-U1 -T1' --program " VEXO_SOURCE_DIR
                                         "/tests/fixtures/sdcc/sieve.ihx --step 2 --code 0:6"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("output=Initialize target success.\noutput=Ip core version: 4.01\n"),
              std::string::npos)
        << run.Output;
    const auto keys = testing_support::OutputKeys(run.Output);
    EXPECT_EQ(keys.at("PC"), "0x0009"); // LJMP 0006, MOV SP,#12
    // Six code bytes for "--code 0:6", in upper-case hex with no separators.
    EXPECT_EQ(keys.at("CODE"), "02000602012B");
    // Only the lengths of IRAM and SFR are checked, because their contents depend on the program
    // run.
    EXPECT_EQ(keys.at("IRAM").size(), 512u);
    EXPECT_EQ(keys.at("SFR").size(), 256u);
    EXPECT_EQ(keys.at("lost"), "0");
    // rfind at position 0 is a prefix test.
    EXPECT_EQ(keys.at("options").rfind("-O0 -T1 -F1 ", 0), 0u);
    fs::remove_all(folder);
}

TEST(AgdiHostCommand, ExitStatuses) {
    // One board serves every case. Only the last case is expected to reach the connection error on
    // it.
    qlbsim::QlbsimProcess board({"--silent-after", "16"});
    ASSERT_TRUE(board.started());
    // Each case gives the arguments, the exit status expected and a text the merged output must
    // contain. Usage, argument and file errors expect 2, and a lost board expects 1.
    const struct {
        std::string arguments;
        int status;
        const char *needle;
    } cases[] = {
        {"", 2, "usage"},
        {AGDI_DRIVER_LIBRARY " --step 1 --run", 2, "at most one"},
        {AGDI_DRIVER_LIBRARY " --program /nonexistent.ihx", 2,
         "HEX file error: Cannot open file \"/nonexistent.ihx\""},
        {AGDI_DRIVER_LIBRARY " --program " VEXO_SOURCE_DIR "/tests/fixtures/sdcc/sieve.map", 2,
         "HEX file error: Selected project source file is corrupted or it is not Intel HEX."},
        {"--tools /nonexistent", 2, "TOOLS.INI"},
        {"/nonexistent.so", 2, "nonexistent"},
        {AGDI_DRIVER_LIBRARY " --run --stop-after 300", 1,
         "message=Connection error|No connection with Qelbrin.\\nPlease check USB cable"},
    };
    // Each case starts a new agdi-host process against the same board process.
    for (const auto &c : cases) {
        const auto run = testing_support::RunCommand(AgdiHost(board.socketPath(), c.arguments));
        EXPECT_EQ(run.Status, c.status) << c.arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.needle), std::string::npos) << c.arguments << "\n" << run.Output;
    }
    // A socket that does not exist counts as a lost board (status 1), not as a usage error (status
    // 2).
    const auto unplugged = testing_support::RunCommand(AgdiHost("/nonexistent.sock", AGDI_DRIVER_LIBRARY));
    EXPECT_EQ(unplugged.Status, 1) << unplugged.Output;
}

TEST(AgdiHostCommand, FlashDownloadWritesTheProgramIntoTheChip) {
    // The process id keeps runs that happen at the same time from sharing a dump file.
    const fs::path dump = fs::temp_directory_path() / ("agdi-flash-" + std::to_string(::getpid()) + ".bin");
    qlbsim::QlbsimProcess board({"--flash", "BF:B5:17", "--flash-dump", dump.string()});
    ASSERT_TRUE(board.started());
    // Erase the sectors, check, program, verify; the device file of the sample folder.
    const std::string options = "-U1 -T1 -O" + std::to_string(0x20 | 0x4000 | 0x200 | 0x400 | 0x1000) +
                                " -MFSST39SF010A.INI -MD" VEXO_SOURCE_DIR "/data/FLASH";
    const auto run = testing_support::RunCommand(
        AgdiHost(board.socketPath(), AGDI_DRIVER_LIBRARY " --options '" + options +
                                         "' --flash " VEXO_SOURCE_DIR "/tests/fixtures/sdcc/sieve.ihx"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    const auto keys = testing_support::OutputKeys(run.Output);
    EXPECT_EQ(keys.at("erase"), "0x00000000");
    EXPECT_EQ(keys.at("program"), "0x00000000");
    // The three lines are searched as one text, so they must appear one after another in this
    // order.
    EXPECT_NE(run.Output.find(
                  "output=Flash Erase Done.\noutput=Check Flash Blank Done.\noutput=Flash Write Done: "),
              std::string::npos)
        << run.Output;
    // The board is stopped first, so the dump is read only after the board process is done with
    // it.
    board.stop();
    std::ifstream in(dump, std::ios::binary);
    const std::vector<uint8_t> cells((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0x20000 bytes, which is 128 KB: the dump must hold the whole chip.
    ASSERT_EQ(cells.size(), 0x20000u);
    // sieve.ihx begins with LJMP 0006, MOV SP,#12 (as the stepping test reads it back from code).
    EXPECT_EQ(std::vector<uint8_t>(cells.begin(), cells.begin() + 6),
              (std::vector<uint8_t>{0x02, 0x00, 0x06, 0x02, 0x01, 0x2B}));
    fs::remove(dump);
}

// The sample Intel device on qlbsim's Intel chip, its first sector locked: the download clears the lock
// bit of the block under sieve.ihx, erases, programs, verifies and locks that block again, and nothing
// else (the chip's lock dump).
TEST(AgdiHostCommand, FlashDownloadClearsAndSetsTheLockBitsUnderTheProgram) {
    // One name with the process id serves as the base of both dump files.
    const std::string base =
        (fs::temp_directory_path() / ("agdi-locks-" + std::to_string(::getpid()))).string();
    const std::string cells = base + ".bin", locks = base + ".txt";
    qlbsim::QlbsimProcess board({"--flash", "89:9C:17", "--flash-kind", "intel", "--locked-sector", "0x0100",
                                 "--flash-dump", cells, "--lock-dump", locks});
    ASSERT_TRUE(board.started());
    const std::string options = "-U1 -T1 -O" +
                                std::to_string(0x2000 | 0x20 | 0x200 | 0x400 | 0x800 | 0x1000) +
                                " -MFVX28F010L.INI -MD" VEXO_SOURCE_DIR "/data/FLASH";
    const auto run = testing_support::RunCommand(
        AgdiHost(board.socketPath(), AGDI_DRIVER_LIBRARY " --options '" + options +
                                         "' --flash " VEXO_SOURCE_DIR "/tests/fixtures/sdcc/sieve.ihx"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    const auto keys = testing_support::OutputKeys(run.Output);
    EXPECT_EQ(keys.at("erase"), "0x00000000") << run.Output;
    EXPECT_EQ(keys.at("program"), "0x00000000") << run.Output;
    board.stop();
    // After the run, the lock dump must hold exactly one line.
    std::ifstream in(locks);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0x000000\n");
    // Only the first six bytes are compared, the same start of sieve.ihx as in the test above.
    std::ifstream image(cells, std::ios::binary);
    std::vector<uint8_t> bytes(6);
    image.read(reinterpret_cast<char *>(bytes.data()), 6);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x02, 0x00, 0x06, 0x02, 0x01, 0x2B}));
    fs::remove(cells);
    fs::remove(locks);
}

// A Stop pressed the moment the run starts ends the run: the board is told to stop and the host gets the
// stopped PC. `timeout` only ends a hung run (status 124), which the assertion then names.
TEST(AgdiHostCommand, AStopAtTheRunsStartEndsTheRun) {
    qlbsim::QlbsimProcess board({"--program", VEXO_SOURCE_DIR "/data/demo/demo.ihx", "--free-run"});
    ASSERT_TRUE(board.started());
    // The Stop races the start of the run, so five rounds are run, each with a new host process.
    for (int i = 0; i < 5; ++i) {
        // Here the time scale is 0.2 and "timeout 120" wraps the host. "--stop-after 0" presses
        // Stop as the run starts.
        const auto run =
            testing_support::RunCommand("VEXO_QLB_SOCKET=" + board.socketPath() +
                                        " VEXO_AGDI_TIME_SCALE=0.2 timeout 120 " + AGDI_HOST_EXE +
                                        " " AGDI_DRIVER_LIBRARY " --program " VEXO_SOURCE_DIR
                                        "/data/demo/demo.ihx --run --stop-after 0 2>&1");
        // ASSERT ends the loop at the first hang instead of waiting up to 120 s for each of the
        // rounds left.
        ASSERT_NE(run.Status, 124) << "the run hung after its Stop\n" << run.Output;
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(testing_support::OutputKeys(run.Output).at("lost"), "0") << run.Output;
    }
}

// A program whose first byte is 0xAA on firmware 3.04, with a breakpoint there: the probe's one-byte
// read-back is that 0xAA, the poll that confirms it is answered, and the session goes on (the board's
// log shows the exchange). With the debug IP silent from the first request after the connect (the
// upload's wait states): its one message, the session lost.
TEST(AgdiHostCommand, AProgramByteAAIsDataAndASilentIpItsOneMessage) {
    const fs::path folder = fs::temp_directory_path() / ("agdi-aa-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A data record of four bytes at 0x0000 (AA 30 80 FE) and the end record. Its checksum is the
    // two's complement of 04+00+00+00+AA+30+80+FE = 0x25C, whose low byte 5C gives A4.
    std::ofstream(folder / "aa.ihx") << ":04000000AA3080FEA4\n:00000001FF\n";
    // The breakpoint sits on the 0xAA byte at address 0. "--code 0:4" reads back all four program
    // bytes.
    const std::string arguments =
        AGDI_DRIVER_LIBRARY " --program " + (folder / "aa.ihx").string() + " --break 0 --code 0:4";
    {
        const std::string log = (folder / "board.log").string();
        qlbsim::QlbsimProcess board({"--version", "3.04", "--log", log});
        ASSERT_TRUE(board.started());
        const auto run = testing_support::RunCommand(AgdiHost(board.socketPath(), arguments));
        EXPECT_EQ(run.Status, 0) << run.Output;
        // No "message=" line at all may appear, not even one followed by recovery.
        EXPECT_EQ(run.Output.find("message="), std::string::npos) << run.Output;
        const auto keys = testing_support::OutputKeys(run.Output);
        EXPECT_EQ(keys.at("lost"), "0");
        EXPECT_EQ(keys.at("CODE"), "AA3080FE");
        board.stop();
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // The log line of the probe's one-byte read request; the existing comment's read-back and
        // poll are the two lines after it.
        const auto read = std::find(lines.begin(), lines.end(), "P1 0B00000001");
        ASSERT_LE(read + 3, lines.end()) << "the probe's one-byte read";
        // The 0xAA answer must be followed by the answered poll.
        EXPECT_EQ(std::vector<std::string>(read + 1, read + 3), (std::vector<std::string>{"P0 AA", "P1 06"}));
    }
    {
        // Same program and firmware, but the debug IP goes silent from the setting named in the
        // existing comment.
        qlbsim::QlbsimProcess board({"--version", "3.04", "--ip-silent-from", "8"});
        ASSERT_TRUE(board.started());
        const auto run = testing_support::RunCommand(AgdiHost(board.socketPath(), arguments));
        EXPECT_EQ(run.Status, 1) << run.Output;
        const std::string message = "message=Connection error|No connection with debug IP.";
        const size_t first = run.Output.find(message);
        EXPECT_NE(first, std::string::npos) << run.Output;
        // Searching again from just past the first match finds no second copy, so the message is
        // shown once.
        EXPECT_EQ(run.Output.find(message, first + 1), std::string::npos) << "one message\n" << run.Output;
        // The session is reported as lost.
        EXPECT_EQ(testing_support::OutputKeys(run.Output).at("lost"), "1");
    }
    fs::remove_all(folder);
}
