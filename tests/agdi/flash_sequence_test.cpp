// The driver's flash commands in-process against the simulated board's chip: the ready poll's
// sampling, and programs split around an in-system device's window.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agdi/driver_entry.h"
#include "agdi/driver_state.h"
#include "agdi/flash_download.h"
#include "agdi/flash_files.h"
#include "tests/agdi/board_server.h"

using agditest::BoardServer;

namespace {

intptr_t Send(void *, uint32_t, uintptr_t, intptr_t) {
    return 0;
}
void Post(void *, uint32_t, uintptr_t, intptr_t) {}

// Fixture driving the driver's global entry points against a simulated board with a default flash
// chip; each test connects through connect() and installs one device through use(), and TearDown
// ends the connection so the next test starts unconnected.
class DriverFlashCommands : public testing::Test {
  protected:
    // Fills the descriptor's options and device, enumerates the target and hands over the host
    // window before connecting; a connect that does not return 0 stops the test.
    void connect(const char *options) {
        std::snprintf(descriptor.options, sizeof descriptor.options, "%s", options);
        std::snprintf(descriptor.device, sizeof descriptor.device, "8051");
        agdi::EnumTarget(&descriptor, 2);
        agdi::Init(AG_INIT_HOST_WINDOW, &window);
        ASSERT_EQ(agdi::Init(AG_INIT_CONNECT, nullptr), 0u);
    }
    // Parses the device text under the driver's profile and makes it the only and current entry of
    // the driver's table, so the commands under test run this text and no file from a folder.
    void use(const std::string &ini) {
        board::FlashDeviceType d;
        std::string error;
        ASSERT_TRUE(board::ReadFlashDeviceText(ini, board::kDriverFlashProfile, d, error)) << error;
        agdi::Flash().table.Devices = {d};
        agdi::Flash().table.Current = 0;
    }
    void TearDown() override { agdi::Init(AG_INIT_END, nullptr); }

    // A board with the default chip config; tests that need another firmware replace it through
    // setConfig before they connect.
    BoardServer server{[] {
        qlbsim::BoardConfig config;
        config.flash = qlbsim::FlashChipConfig{};
        return config;
    }()};
    AgTargetDescriptor descriptor{};
    AgHostWindow window{nullptr, &Send, &Post, nullptr};
};

TEST_F(DriverFlashCommands, ReadyPollCountsFourMatchingSamplesInARow) {
    struct Case {
        const char *name;
        bool jtag;
        const char *opr;
        std::vector<std::pair<uint32_t, uint8_t>> cells; // planted at 0x100 + offset
        int ready;
    };
    // Plain test, ready value 0x55; XOR test, ready value 0 (a byte and the one after it agree).
    const std::vector<Case> cases = {
        {"JTAG: samples 12..15", true, "OR", {{24, 0x55}, {26, 0x55}, {28, 0x55}, {30, 0x55}}, 1},
        {"JTAG: one mismatch breaks the run",
         true,
         "OR",
         {{24, 0x55}, {26, 0x55}, {30, 0x55}, {32, 0x55}},
         0},
        {"JTAG: bytes past half the count are no samples",
         true,
         "OR",
         {{32, 0x55}, {34, 0x55}, {36, 0x55}, {38, 0x55}},
         0},
        {"WYRL: all four samples", false, "OR", {{0, 0x55}, {2, 0x55}, {4, 0x55}, {6, 0x55}}, 1},
        {"WYRL: one mismatch among four", false, "OR", {{0, 0x55}, {2, 0x55}, {4, 0x55}}, 0},
        {"WYRL: XOR of equal pairs",
         false,
         "XOR",
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}},
         1},
        {"WYRL: XOR of a toggling pair",
         false,
         "XOR",
         {{0, 1}, {1, 1}, {2, 0x40}, {3, 0}, {4, 3}, {5, 3}, {6, 4}, {7, 4}},
         0},
        {"WYRL: \"xor\" is the plain test",
         false,
         "xor",
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}},
         0},
    };
    // Each case connects afresh (-T1 for the JTAG cases, -T0 otherwise) and ends at its bottom, so
    // neither the device nor the mode carries over to the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.jtag ? "-U1 -T1" : "-U1 -T0");
        use(std::string("[STATUS]\nREADY_SEQ=-ADDR -#RD\nREADY_OPR=") + c.opr +
            (std::string(c.opr) == "XOR" ? "\nREADY_VAL=0\n" : "\nREADY_VAL=0x55\n"));
        std::vector<uint8_t> &cells = server.board().flash()->cells();
        std::fill(cells.begin(), cells.end(), 0xFF);
        // Bytes 0x100..0x13F become 0x80 + (i & 0x3F), that is 0x80..0xBF: none equals 0x55, and
        // neighbours differ, so neither test matches where nothing was planted; e.g. offsets 2 and
        // 3 hold 0x82 and 0x83, whose XOR is 1, not 0.
        uint8_t distinct = 0;
        for (int i = 0; i < 64; ++i) // every byte differs from its neighbour unless planted
            cells[0x100 + i] = static_cast<uint8_t>(0x80 + (distinct++ & 0x3F));
        for (const auto &[offset, value] : c.cells)
            cells[0x100 + offset] = value;
        // FlashReadyOnce gives 1 when four samples in a row meet the ready test, else 0.
        EXPECT_EQ(agdi::FlashReadyOnce(0x100), c.ready);
        agdi::Init(AG_INIT_END, nullptr);
    }
}

// A read step with a count of 0 reads nothing and the command goes on; older firmware's set-up for a
// PROGRAM without fixed-address writes is the packet with its count of 0.
TEST_F(DriverFlashCommands, ZeroCountReadsAndAnEmptyOlderSetUp) {
    // Firmware 3.04, whose set-up packet is checked below; the connect after this picks up the new
    // config.
    server.board().setConfig([] {
        qlbsim::BoardConfig config;
        config.version = "3.04";
        config.flash = qlbsim::FlashChipConfig{};
        return config;
    }());
    connect("-U1 -T1");
    use("[GENERAL]\nMANUFACTURE=0xBF\n[COMMANDS]\nSECTOR_ERASE=-0x5555 -#RD -ADDR -#RD -0x5555 -#0xAA\n"
        "PROGRAM=-ADDR -#WR\n");
    // Requests made before this index, the connect's included, are left out of the comparison.
    const size_t from = server.requests().size();
    const board::FlashDeviceType &d = *agdi::CurrentFlashDevice();
    const board::SequenceTableType &erase = d.Commands[d.FindCommand(board::FC_SECTOR_ERASE)].Steps;
    // With a count of 0, each RD step of the SECTOR_ERASE sequence reads nothing, so the run still
    // succeeds and only the -#0xAA write reaches the board.
    EXPECT_TRUE(agdi::FlashRunSequence(erase, 0x100, {}, 0));
    EXPECT_EQ(server.requestsWithoutPolls(from), (std::vector<std::string>{"20005555000001", "AA"}))
        << "only the write went out";
    // PROGRAM has no fixed-address writes, so the set-up sends only the packet with its count of
    // 0, which is the last request made.
    EXPECT_TRUE(agdi::FlashSetUpFastProgram(0x100));
    EXPECT_EQ(server.requestsWithoutPolls(from).back(), "2100");
}

TEST_F(DriverFlashCommands, AChipThatNeverGetsReadyEndsTheWait) {
    connect("-U1 -T1");
    use("[STATUS]\nREADY_SEQ=-ADDR -#RD\nREADY_VAL=0x55\n");
    // The chip at 0x100 never shows the ready value 0x55, so the poll has to give up and return 0
    // rather than wait on.
    EXPECT_EQ(agdi::FlashPollReady(0x100, 3000), 0);
}

// A device whose in-system window 0x1000..0x1FFF is moved up by OFFSET: a byte at 0x1234 lands at
// chip address 0x11234, while bytes outside the window keep their address.
const char *kInSystem = "[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=0xB5\n[GEOMETRY]\nSIZE=17\n"
                        "[IN_SYSTEM]\nRANGE=0x1000-0x1FFF\nOFFSET=0x10000\n"
                        "[COMMANDS]\nPROGRAM=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xA0 -ADDR -#WR\n";

TEST_F(DriverFlashCommands, InSystemChunksSplitAtTheWindowInclusiveAtBothEnds) {
    struct Case {
        const char *name;
        uint32_t address, length;
        // Where each byte lands on the chip, by part: {first address, length, chip address}.
        std::vector<std::array<uint32_t, 3>> parts;
    };
    // In the first case, 0x0F00 + 0x1200 ends at 0x20FF: 0x100 bytes fall below the window, 0x1000
    // inside it (at 0x11000) and 0x100 above it (at 0x2000). The third case puts 0x1FFF inside,
    // which shows that the high end is inclusive.
    const std::vector<Case> cases = {
        {"below, inside, above",
         0x0F00,
         0x1200,
         {{0x0F00, 0x100, 0x0F00}, {0x1000, 0x1000, 0x11000}, {0x2000, 0x100, 0x2000}}},
        {"below and inside", 0x0FF0, 0x20, {{0x0FF0, 0x10, 0x0FF0}, {0x1000, 0x10, 0x11000}}},
        {"starting at the window's high end", 0x1FFF, 2, {{0x1FFF, 1, 0x11FFF}, {0x2000, 1, 0x2000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both firmwares run every case; setConfig swaps the board's config for the reconnect
        // below, and the Init(AG_INIT_END) at the bottom lets the next pass connect afresh.
        for (const char *firmware : {"3.05", "3.04"}) {
            SCOPED_TRACE(firmware);
            qlbsim::BoardConfig config;
            config.version = firmware;
            config.flash = qlbsim::FlashChipConfig{};
            server.board().setConfig(config);
            connect("-U1 -T1");
            use(kInSystem);
            std::vector<uint8_t> data(c.length);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i * 3 + 1);
            ASSERT_TRUE(agdi::FlashProgramChunk(c.address, data.data(), c.length));
            std::vector<uint8_t> back(c.length);
            ASSERT_TRUE(agdi::FlashReadRange(back.data(), c.address, c.length));
            EXPECT_EQ(back, data) << "reads take the same way (and wait for the board)";
            const std::vector<uint8_t> &cells = server.board().flash()->cells();
            uint32_t programmed = 0;
            // Compares the chip cells of every part with the data slice at the same offset; the
            // sum check afterwards shows the parts cover the whole chunk with no byte left out.
            for (const auto &[first, length, chip] : c.parts) {
                for (uint32_t i = 0; i < length; ++i)
                    ASSERT_EQ(cells[chip + i], data[first - c.address + i]) << std::hex << first + i;
                programmed += length;
            }
            EXPECT_EQ(programmed, c.length);
            agdi::Init(AG_INIT_END, nullptr);
        }
    }
}

} // namespace

namespace {

// Builds a device text with MANUFACTURE 0xBF and the given DEVICE id, plus RESET and the two
// ID-reading commands the probe runs; NAME carries the id too.
std::string IdentityDevice(const char *deviceId) {
    return std::string("[GENERAL]\nNAME=ID") + deviceId + "\nMANUFACTURE=0xBF\nDEVICE=" + deviceId +
           "\n[COMMANDS]\nRESET=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xF0\n"
           "MANUFACTURE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0000 -#RD\n"
           "DEVICE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0001 -#RD\n";
}

// The two candidate files differ only in DEVICE; the simulated chip answers with 0xB5, so the
// probe has to pick b.ini over a.ini.
TEST_F(DriverFlashCommands, AutodetectFindsTheDeviceThatAnswersWithItsIdentity) {
    char pattern[] = "/tmp/drvprobe-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder; both XDG_CONFIG_HOME and
    // flashFolder point at it, so the probe searches just these two files.
    const std::filesystem::path folder = ::mkdtemp(pattern);
    std::ofstream(folder / "a.ini") << IdentityDevice("0xB6");
    std::ofstream(folder / "b.ini") << IdentityDevice("0xB5");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    agdi::State().options.flashFolder = folder.string();
    // Without a connection the board is opened for the search and closed again.
    EXPECT_TRUE(agdi::FlashProbeDevices());
    ASSERT_NE(agdi::CurrentFlashDevice(), nullptr);
    EXPECT_EQ(agdi::CurrentFlashDevice()->FileName, "b.ini");
    EXPECT_FALSE(agdi::State().connected);
    // Connected: the live link, which stays up.
    connect(("-U1 -T1 -MD" + folder.string()).c_str());
    EXPECT_TRUE(agdi::FlashProbeDevices());
    EXPECT_EQ(agdi::CurrentFlashDevice()->FileName, "b.ini");
    EXPECT_TRUE(agdi::State().connected);
    // Without b.ini no file matches the chip's answer, so the probe fails but still leaves a
    // current device.
    std::filesystem::remove(folder / "b.ini");
    EXPECT_FALSE(agdi::FlashProbeDevices());
    ASSERT_NE(agdi::CurrentFlashDevice(), nullptr);
    EXPECT_EQ(agdi::CurrentFlashDevice()->FileName, "a.ini") << "no match: the last device tried stays";
    std::filesystem::remove_all(folder);
}

} // namespace
