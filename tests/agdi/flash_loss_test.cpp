// A board lost in the middle of each step of a flash download (reading the chip's identity, clearing
// lock bits, erase, blank check, program, verify, setting lock bits), pulled or fallen silent: the step fails
// with the driver's own texts and the connection error, naming no address of the chip, the phase ends
// without hanging, the connection's end is posted once, and the driver then downloads to a new board. The
// reads of the chip (blank check, verify) lost at any of their requests name no address either.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/agdi/flash_fixture.h"
#include "tests/support/wait_for.h"

namespace flash_loss_test {

using namespace agditest;

namespace {

enum class Loss { Pulled, Silent };

// One chunk inside block 0x3000 of the Intel device: one lock command each way.
std::vector<agdihost::HexRecord> OneBlock() {
    return {{0x3010, std::vector<uint8_t>(16, 0x5A)}};
}

struct Step {
    const char *name;
    uint32_t flags;
    bool intel;   // the Intel device with lock commands, else the JEDEC one
    bool erasing; // the step is in the erase phase (0x0313), else in the program phase (0x0314)
    bool filled;  // the chip holds the image before the download
    std::vector<agdihost::HexRecord> image;
};

const Step kSteps[] = {
    {"identity read", kReadId, false, true, false, TwoRunImage()},
    {"clearing lock bits", kClearLock, true, true, false, OneBlock()},
    {"erase", kSectorErase, false, true, false, TwoRunImage()},
    {"blank check", kBlankCheck, false, false, false, TwoRunImage()},
    {"program", kProgram, false, false, false, TwoRunImage()},
    {"verify", kVerify, false, false, true, TwoRunImage()},
    {"setting lock bits", kSetLock, true, false, false, OneBlock()},
};

// The phase's result and the requests it made.
struct PhaseRun {
    uint32_t result = 0;
    unsigned requests = 0;
};

class DriverFlashLoss : public testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        folder_.write("SST.ini", kJedecDevice);
        folder_.write("INTEL.ini", kIntelDevice);
    }
    qlbsim::BoardConfig board(const Step &step) const {
        return step.intel ? IntelBoard(GetParam()) : ChipBoard(GetParam());
    }
    std::string options(const Step &step) const {
        return Options(step.flags, folder_, step.intel ? "INTEL.ini" : "SST.ini");
    }

    // Connects and runs the download up to the end of the step's phase; with `lossAt` the board goes
    // (as `loss` says) after that many requests of the phase.
    PhaseRun download(BoardServer &server, agdihost::AgdiHost &host, const Step &step,
                      std::optional<unsigned> lossAt, Loss loss) {
        if (step.filled) {
            std::vector<uint8_t> &cells = server.board().flash()->cells();
            for (const agdihost::HexRecord &r : step.image)
                std::copy(r.data.begin(), r.data.end(), cells.begin() + r.address);
        }
        EXPECT_EQ(host.connect(), 0u);
        host.setFlashImage(step.image);
        if (!step.erasing) {
            EXPECT_EQ(host.Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        }
        const unsigned before = server.board().requestCount();
        if (lossAt) {
            qlbsim::Faults faults;
            (loss == Loss::Pulled ? faults.disconnectAfter : faults.silentAfter) = before + *lossAt;
            server.board().setFaults(faults);
        }
        const uint32_t phase = step.erasing ? AG_INIT_FLASH_ERASE : AG_INIT_FLASH_PROGRAM;
        auto result = std::async(std::launch::async, [&] { return host.Init(phase, nullptr); });
        EXPECT_EQ(result.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready)
            << "HUNG: the phase did not end";
        PhaseRun run;
        run.result = result.get();
        run.requests = server.board().requestCount() - before;
        return run;
    }

    ConfigHome config_;
    TempFolder folder_;
};

// What the lost step leaves: its result and texts, and the chip part-way through.
void ExpectStepFailed(const Step &step, const PhaseRun &lost, const agdihost::AgdiHost &host,
                      const qlbsim::FlashChip &chip) {
    std::vector<std::string> texts;
    const std::string name = step.name;
    if (name == "identity read") {
        // The loss is the connection error's to tell: no verdict on the device follows it.
        EXPECT_EQ(lost.result, 1u);
    } else if (name == "clearing lock bits") {
        EXPECT_EQ(lost.result, 1u);
        texts = {"*** Error: Clear Lock-Bits failed.\n"};
    } else if (name == "erase") {
        EXPECT_EQ(lost.result, 1u);
        texts = {"Flash Erase Sectors...", "Flash Erase failed."};
        EXPECT_GT(chip.eraseCount(), 0u);
        EXPECT_LT(chip.eraseCount(), 32u) << "lost in the middle of the erase";
    } else if (name == "program") {
        EXPECT_EQ(lost.result, 1u);
        EXPECT_LT(chip.programCount(), 5300u) << "lost in the middle of the program";
    } else {
        // The blank check, the verify and the lock bits lost on the way: the failure names no address of the
        // chip, and no text blames it.
        EXPECT_EQ(lost.result, 0xFF000000u) << std::hex << lost.result;
    }
    EXPECT_EQ(FlashOutputs(host), texts);
}

TEST_P(DriverFlashLoss, EachStepFailsWithItsTextsAndTheDriverGoesOn) {
    const char *cable =
        "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation";
    for (const Step &step : kSteps)
        for (Loss loss : {Loss::Pulled, Loss::Silent}) {
            SCOPED_TRACE(testing::Message() << step.name << (loss == Loss::Pulled ? ", pulled" : ", silent"));
            unsigned span = 0;
            { // the same download on a board that stays: how many requests the phase makes
                BoardServer server(board(step));
                auto host = LoadedHost("8051", options(step));
                const PhaseRun whole = download(server, *host, step, std::nullopt, loss);
                ASSERT_EQ(whole.result, 0u);
                span = whole.requests;
                host->end();
            }
            ASSERT_GT(span, 6u);
            BoardServer server(board(step));
            auto host = LoadedHost("8051", options(step));
            const PhaseRun lost = download(server, *host, step, span / 2, loss);
            ExpectStepFailed(step, lost, *host, *server.board().flash());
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
            BoardServer fresh(board(step));
            EXPECT_EQ(download(fresh, *host, step, std::nullopt, loss).result, 0u);
            EXPECT_EQ(host->posts().size(), 3u)
                << "the second phase and the end, made while lost, posted again";
            EXPECT_EQ(host->boxes().size(), 1u);
            host->end();
        }
}

// Where a read of the chip is cut: at each of its requests when they are few, else at the first and the last
// few and at a spread between them (firmware 3.04 reads 64 bytes a request).
std::vector<unsigned> ReadCuts(unsigned span) {
    constexpr unsigned kEdge = 6, kSpread = 8;
    std::vector<unsigned> cuts;
    for (unsigned at = 0; at < span; ++at)
        if (span <= 2 * kEdge + kSpread || at < kEdge || at >= span - kEdge ||
            (at - kEdge) % ((span - 2 * kEdge) / kSpread) == 0)
            cuts.push_back(at);
    return cuts;
}

// The blank check and the verify on a board that leaves the bus at any request of their reads, or falls
// silent at the first or a middle one: the download's texts name no address, nor does its result, whether the
// read was cut short or came back whole before the loss.
TEST_P(DriverFlashLoss, AReadOfTheChipOnALostBoardNamesNoAddress) {
    for (const Step &step : kSteps) {
        const std::string name = step.name;
        if (name != "blank check" && name != "verify") continue;
        unsigned span = 0;
        {
            BoardServer server(board(step));
            auto host = LoadedHost("8051", options(step));
            const PhaseRun whole = download(server, *host, step, std::nullopt, Loss::Pulled);
            ASSERT_EQ(whole.result, 0u);
            span = whole.requests;
            host->end();
        }
        std::vector<std::pair<unsigned, Loss>> cuts;
        for (unsigned at : ReadCuts(span))
            cuts.emplace_back(at, Loss::Pulled);
        cuts.emplace_back(0, Loss::Silent);
        cuts.emplace_back(span / 2, Loss::Silent);
        for (const auto &[at, loss] : cuts) {
            SCOPED_TRACE(testing::Message() << name << (loss == Loss::Pulled ? ", pulled" : ", silent")
                                            << " at request " << at << " of " << span);
            BoardServer server(board(step));
            auto host = LoadedHost("8051", options(step));
            const PhaseRun lost = download(server, *host, step, at, loss);
            for (const std::string &text : FlashOutputs(*host))
                EXPECT_EQ(text.find("Failed at"), std::string::npos) << text;
            EXPECT_EQ(lost.result & 0xFFFFFF, 0u)
                << "the result names an address: " << std::hex << lost.result;
            ASSERT_EQ(host->boxes().size(), 1u);
            EXPECT_EQ(host->boxes()[0].caption, "Connection error");
            EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            host->end();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, DriverFlashLoss, testing::Values("3.05", "3.04"));

} // namespace

} // namespace flash_loss_test
