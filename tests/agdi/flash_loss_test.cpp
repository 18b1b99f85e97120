// A board lost in the middle of each step of a flash download (erase, program, verify), pulled or
// fallen silent: the step fails with the driver's own texts and the connection error, the phase ends
// without hanging, the connection's end is posted once, and the driver then downloads to a new board.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "tests/agdi/flash_fixture.h"

using namespace agditest;

namespace {

constexpr uint32_t kSectorErase = 0x20, kProgram = 0x200, kVerify = 0x400;

enum class Step { Erase, Program, Verify };
enum class Loss { Pulled, Silent };

std::vector<agdihost::HexRecord> Image() {
    std::vector<uint8_t> a(300), b(5000);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 13 + 5);
    return {{0x0100, a}, {0x3000, b}};
}

uint32_t Flags(Step step) {
    switch (step) {
    case Step::Erase:
        return kSectorErase;
    case Step::Program:
        return kProgram;
    case Step::Verify:
        return kVerify;
    }
    return 0;
}

// One download of the step alone; `lossAt` (requests into the step's phase) makes the board go then.
// The phase's result, and the requests the phase made.
struct PhaseRun {
    uint32_t result = 0;
    unsigned requests = 0;
};

class DriverFlashLoss : public testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        folder_.write("SST.ini", kJedecDevice);
    }

    PhaseRun download(BoardServer &server, agdihost::AgdiHost &host, Step step,
                      std::optional<unsigned> lossAt, Loss loss) {
        if (step == Step::Verify) { // the chip already holds the program
            std::vector<uint8_t> &cells = server.board().flash()->cells();
            for (const agdihost::HexRecord &r : Image())
                std::copy(r.data.begin(), r.data.end(), cells.begin() + r.address);
        }
        EXPECT_EQ(host.connect(), 0u);
        host.setFlashImage(Image());
        PhaseRun run;
        if (step != Step::Erase) EXPECT_EQ(host.Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        const unsigned before = server.board().requestCount();
        if (lossAt) {
            qlbsim::Faults faults;
            (loss == Loss::Pulled ? faults.disconnectAfter : faults.silentAfter) = before + *lossAt;
            server.board().setFaults(faults);
        }
        const uint32_t phase = step == Step::Erase ? AG_INIT_FLASH_ERASE : AG_INIT_FLASH_PROGRAM;
        auto result = std::async(std::launch::async, [&] { return host.Init(phase, nullptr); });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the phase hangs";
        run.result = result.get();
        run.requests = server.board().requestCount() - before;
        return run;
    }

    TempFolder config_, folder_;
};

TEST_P(DriverFlashLoss, EachStepFailsWithItsTextsAndTheDriverGoesOn) {
    const char *cable =
        "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation";
    for (Step step : {Step::Erase, Step::Program, Step::Verify})
        for (Loss loss : {Loss::Pulled, Loss::Silent}) {
            SCOPED_TRACE(testing::Message() << "step " << int(step) << ", loss " << int(loss));
            unsigned span = 0;
            { // the same download on a board that stays: how many requests the phase makes
                BoardServer server(ChipBoard(GetParam()));
                auto host = LoadedHost("8051", Options(Flags(step), folder_));
                const PhaseRun whole = download(server, *host, step, std::nullopt, loss);
                ASSERT_EQ(whole.result, 0u);
                span = whole.requests;
                host->end();
            }
            ASSERT_GT(span, 6u);
            BoardServer server(ChipBoard(GetParam()));
            auto host = LoadedHost("8051", Options(Flags(step), folder_));
            const PhaseRun lost = download(server, *host, step, span / 2, loss);
            const qlbsim::FlashChip &chip = *server.board().flash();
            std::vector<std::string> texts;
            switch (step) {
            case Step::Erase:
                EXPECT_EQ(lost.result, 1u);
                texts = {"Flash Erase Sectors...\n", "Flash Erase failed.\n"};
                EXPECT_GT(chip.eraseCount(), 0u);
                EXPECT_LT(chip.eraseCount(), 32u) << "lost in the middle of the erase";
                break;
            case Step::Program:
                EXPECT_EQ(lost.result, 1u);
                EXPECT_LT(chip.programCount(), 5300u) << "lost in the middle of the program";
                break;
            case Step::Verify: {
                ASSERT_TRUE(lost.result == 0xFF000100u || lost.result == 0xFF003000u)
                    << std::hex << lost.result;
                char text[64];
                std::snprintf(text, sizeof text, "*** Error: Flash Verify Failed at %04X\n",
                              lost.result & 0xFFFFFF);
                texts = {text};
                break;
            }
            }
            EXPECT_EQ(FlashOutputs(*host), texts);
            ASSERT_EQ(host->boxes().size(), 1u);
            EXPECT_EQ(host->boxes()[0].caption, "Connection error");
            EXPECT_EQ(host->boxes()[0].text, cable);
            EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            // The exports are quiet now, a second phase included.
            const size_t traffic = server.log().size();
            uint8_t byte = 0;
            EXPECT_EQ(host->read(0xF0000090, &byte, 1), 1u);
            host->Init(AG_INIT_FLASH_PROGRAM, nullptr);
            EXPECT_EQ(server.log().size(), traffic);
            host->end();
            // A new board takes the same download.
            BoardServer fresh(ChipBoard(GetParam()));
            EXPECT_EQ(download(fresh, *host, step, std::nullopt, loss).result, 0u);
            EXPECT_EQ(host->posts().size(), 1u);
            EXPECT_EQ(host->boxes().size(), 1u);
            host->end();
        }
}

INSTANTIATE_TEST_SUITE_P(Firmware, DriverFlashLoss, testing::Values("3.05", "3.04"));

} // namespace
