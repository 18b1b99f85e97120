// An in-system device against the simulated board's gated chip (--flash-gate, --reset-control): after
// the download the target's system reset, then the board anew; the status poll runs again after every
// download that ends connected, and a board that does not come back after the reset ends the
// connection without hanging.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/agdi/flash_fixture.h"
#include "tests/support/wait_for.h"

using namespace agditest;

namespace {

// The chip answers while SFR 0xF8 bit 0 is 1 (every command opens it through S0); S1 sets bit 1, the
// target's reset line. Addresses 0x1000..0x1FFF reach the chip 64 KB higher.
const char *kInSystemDevice = "[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=0xB5\nNAME=InSystem\nTIMEOUT=3000\n"
                              "[GEOMETRY]\nSIZE=17\nERASE_BLOCK=1\n"
                              "[ERASE_BLOCK_0]\nREGION_SIZE=16\nREGION_NUMBER=32\n"
                              "[COMMANDS]\n"
                              "RESET=-S0 -0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xF0\n"
                              "PROGRAM=-S0 -0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xA0 -ADDR -#WR\n"
                              "SECTOR_ERASE=-S0 -0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x80 -0x5555 -#0xAA "
                              "-0x2AAA -#0x55 -ADDR -#0x30\n"
                              "READ_BEGIN=-S0\n"
                              "SYSTEM_RESET=-S1\n"
                              "[STATUS]\nREADY_SEQ=-ADDR -#RD\nREADY_OPR=XOR\nREADY_VAL=0x00\n"
                              "[IN_SYSTEM]\nRANGE=0x1000-0x1FFF\nOFFSET=0x10000\nRSTTIME=2000\n"
                              "[CONTROLS]\nGATE=0xF8.0\nRST=0xF8.1\n"
                              "[SEQUENCE0]\nALWAYS=GATE=1\n"
                              "[SEQUENCE1]\nALWAYS=RST=1\n";

const char *kResetWrite = "0AF80103"; // WRITE_SFR 0xF8: the gate still open, the reset line set

qlbsim::BoardConfig GatedBoard(const std::string &firmware) {
    qlbsim::BoardConfig config = ChipBoard(firmware);
    config.flashGate = {{0xF8, 0}};
    config.resetControl = {{0xF8, 1}};
    return config;
}

// The second run ends 0x100 bytes above the window.
std::vector<agdihost::HexRecord> Image() {
    return TwoRunImage(0x1F00, 0x200);
}

class DriverFlashInSystem : public testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        folder_.write("INSYS.ini", kInSystemDevice);
        folder_.write("SST.ini", kJedecDevice);
    }
    // Both phases; their results.
    std::pair<uint32_t, uint32_t> download(agdihost::AgdiHost &host) {
        host.setFlashImage(Image());
        auto phases = std::async(std::launch::async, [&host] {
            const uint32_t erase = host.Init(AG_INIT_FLASH_ERASE, nullptr);
            return std::make_pair(erase, host.Init(AG_INIT_FLASH_PROGRAM, nullptr));
        });
        EXPECT_EQ(phases.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready)
            << "HUNG: the download";
        return phases.get();
    }
    ConfigHome config_;
    TempFolder folder_;
};

// The status poll is running: a board that falls silent is noticed without any export.
void ExpectPollNotices(BoardServer &server, agdihost::AgdiHost &host) {
    qlbsim::Faults faults;
    faults.silentAfter = server.board().requestCount();
    server.board().setFaults(faults);
    EXPECT_TRUE(host.waitForPost(AG_MSG_ENDED)) << "no status poll after the download";
    EXPECT_EQ(host.boxes().size(), 1u);
}

TEST_P(DriverFlashInSystem, ResetAfterTheDownloadThenTheBoardAnew) {
    BoardServer server(GatedBoard(GetParam()));
    auto host = LoadedHost("8051", Options(kSectorErase | kProgram | kVerify, folder_, "INSYS.ini"));
    ASSERT_EQ(host->connect(), 0u);
    const size_t before = server.requests().size();
    EXPECT_EQ(download(*host), std::make_pair(0u, 0u));
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Erase Sectors...", "Flash Erase Done.",
                                                             "Flash Write Done: 812 bytes programmed.\n",
                                                             "Flash Verify Done: 812 bytes verified.\n"}));
    const std::vector<uint8_t> &cells = server.board().flash()->cells();
    const std::vector<agdihost::HexRecord> image = Image();
    EXPECT_TRUE(std::equal(image[0].data.begin(), image[0].data.end(), cells.begin() + 0x0100));
    EXPECT_TRUE(std::equal(image[1].data.begin(), image[1].data.begin() + 0x100, cells.begin() + 0x11F00));
    EXPECT_TRUE(std::equal(image[1].data.begin() + 0x100, image[1].data.end(), cells.begin() + 0x2000));
    // The reset (no reply), the poll, then the connect exchange and nothing else: no second reset of
    // the debug IP, no breakpoint block.
    const std::vector<std::string> requests = server.requests();
    const auto reset = std::find(requests.begin() + before, requests.end(), kResetWrite);
    ASSERT_NE(reset, requests.end());
    EXPECT_EQ(std::count(requests.begin() + before, requests.end(), kResetWrite), 1);
    EXPECT_EQ(std::vector<std::string>(reset, requests.end()),
              (std::vector<std::string>{kResetWrite, "06", requests[0], "14", "2100", "05"}));
    EXPECT_TRUE(host->boxes().empty());
    EXPECT_TRUE(host->posts().empty());
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0xF0000090, &byte, 1), 0u);
    ExpectPollNotices(server, *host);
    host->end();
}

// The board answers the poll after the reset late (its reply and the ones behind it come out only after
// further reads), or with two stray replies behind its own: the poll's reply is waited for and dropped,
// the two strays are dropped by the connect's clean-up of two reads, and the connect gets its own
// replies. Without the wait for the poll's reply the clean-up would leave one stray for the identify.
TEST_P(DriverFlashInSystem, ALateOrDoubledPollReplyIsNotTakenForTheConnectsReply) {
    const std::string options = Options(kProgram, folder_, "INSYS.ini");
    unsigned pollAt = 0; // the poll's number among the program phase's requests
    {
        BoardServer server(GatedBoard(GetParam()));
        auto host = LoadedHost("8051", options);
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(Image());
        ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        const unsigned before = server.board().requestCount();
        ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
        // The phase ends with the poll and the connect's four requests.
        pollAt = server.board().requestCount() - before - 4;
        host->end();
    }
    for (const bool late : {true, false}) {
        SCOPED_TRACE(late ? "late" : "two strays");
        BoardServer server(GatedBoard(GetParam()));
        auto host = LoadedHost("8051", options);
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(Image());
        ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        qlbsim::Faults faults;
        if (late)
            faults.holdPollReply = true;
        else
            faults.strayAfter = server.board().requestCount() + pollAt, faults.strayCount = 2;
        server.board().setFaults(faults);
        server.board().releaseHeld(30);
        auto program =
            std::async(std::launch::async, [&] { return host->Init(AG_INIT_FLASH_PROGRAM, nullptr); });
        ASSERT_EQ(program.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready)
            << "HUNG: the reconnect";
        EXPECT_EQ(program.get(), 0u);
        EXPECT_FALSE(server.board().holdingReply());
        EXPECT_EQ(server.requestsWithoutPolls(0).back(), "05") << "the connect ended the download";
        EXPECT_TRUE(host->boxes().empty());
        EXPECT_TRUE(host->posts().empty()) << "the board was connected anew";
        uint8_t byte = 0;
        EXPECT_EQ(host->read(0xF0000090, &byte, 1), 0u);
        host->end();
    }
}

// A device that is not in-system: no reset, and the poll runs again too, also after a phase failed
// (the host then calls no second phase).
TEST_P(DriverFlashInSystem, ThePollRunsAgainAfterEveryEndOfADownload) {
    struct Case {
        const char *name;
        uint32_t flags;
        const char *file;
        uint32_t erase, program; // the results; no program phase after a failed erase phase
    };
    const Case cases[] = {
        {"a whole download", kProgram | kVerify, "SST.ini", 0, 0},
        {"an unknown device", kProgram, "NONE.ini", 1, 0},
        {"a failed blank check", kBlankCheck | kProgram, "SST.ini", 0, 0xFF00123F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardServer server(ChipBoard(GetParam()));
        server.board().flash()->cells()[0x00123F] = 0x00;
        auto host = LoadedHost("8051", Options(c.flags, folder_, c.file));
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(Image());
        EXPECT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), c.erase);
        if (c.erase == 0) {
            EXPECT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), c.program);
        }
        const std::vector<board::Bytes> requests = server.board().requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const board::Bytes &r) { return r[0] == board::CMD_IDENTIFY; }),
                  1)
            << "no reconnect";
        ExpectPollNotices(server, *host);
        host->end();
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, DriverFlashInSystem, testing::Values("3.05", "3.04"));

// The board falls silent with the reset: the reconnect gives up within its bound, the download's
// result stands, and the connection's end is posted once, with no connection-error box.
TEST(DriverFlashInSystemLoss, ABoardThatDoesNotComeBackEndsTheConnection) {
    ConfigHome config;
    TempFolder folder;
    folder.write("INSYS.ini", kInSystemDevice);
    const std::string options = Options(kProgram, folder, "INSYS.ini");
    unsigned resetAt = 0; // requests into the program phase
    {
        BoardServer server(GatedBoard("3.05"));
        auto host = LoadedHost("8051", options);
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(Image());
        ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        const size_t before = server.requests().size();
        ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
        const std::vector<std::string> requests = server.requests();
        const auto reset = std::find(requests.begin() + before, requests.end(), kResetWrite);
        ASSERT_NE(reset, requests.end());
        resetAt = unsigned(reset - requests.begin() - before) + 1;
        host->end();
    }
    BoardServer server(GatedBoard("3.05"));
    auto host = LoadedHost("8051", options);
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(Image());
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    qlbsim::Faults faults;
    faults.silentAfter = unsigned(server.requests().size()) + resetAt;
    server.board().setFaults(faults);
    auto program = std::async(std::launch::async, [&] { return host->Init(AG_INIT_FLASH_PROGRAM, nullptr); });
    ASSERT_EQ(program.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready)
        << "HUNG: the reconnect";
    EXPECT_EQ(program.get(), 0u) << "the reconnect's result is not the download's";
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Write Done: 812 bytes programmed.\n"}));
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
    EXPECT_TRUE(host->boxes().empty());
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0xF0000090, &byte, 1), 1u) << "the connection has ended";
    host->end();
}

} // namespace
