// A host that serves the driver's progress (callback 2) and output texts on its window thread, where its
// user presses Stop, while a flash download or a code transfer runs on another thread and waits there for
// one of them. Nothing runs: the stop returns 1 at once, with that call still waiting, and the download or
// the transfer goes on when it is served. A stop that waited for the driver's state, which the download
// holds through its call, would never return (the hang guard of the round ends the test).

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/flash_fixture.h"
#include "tests/agdi/transfer_session.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using namespace agditest;

namespace stop_progress_test {

// The k to stop at: the first calls one by one, then spread over the whole.
std::vector<uint64_t> StopPoints(uint64_t calls) {
    std::vector<uint64_t> points;
    for (uint64_t k = 1; k <= calls; k = k < 4 ? k + 1 : k + calls / 6 + 1)
        points.push_back(k);
    if (points.back() != calls) points.push_back(calls);
    return points;
}

class DriverStopDuringADownload : public testing::TestWithParam<const char *> {
  protected:
    void SetUp() override { folder_.write("SST.ini", kJedecDevice); }

    struct Run {
        std::unique_ptr<BoardServer> server;
        std::unique_ptr<agdihost::AgdiHost> host;
        WindowThread window;
        std::future<std::pair<uint32_t, uint32_t>> phases;
    };
    // Both phases on a worker, their progress and output texts served on this thread.
    void start(Run &run) {
        run.server = std::make_unique<BoardServer>(ChipBoard(GetParam()));
        run.host =
            LoadedHost("8051", Options(kReadId | kSectorErase | kBlankCheck | kProgram | kVerify, folder_));
        ASSERT_EQ(run.host->connect(), 0u);
        run.host->setFlashImage(TwoRunImage());
        run.window.serveProgress(*run.host);
        run.window.serveOutput(*run.host);
        agdihost::AgdiHost &host = *run.host;
        run.phases = std::async(std::launch::async, [&host] {
            const uint32_t erase = host.Init(AG_INIT_FLASH_ERASE, nullptr);
            return std::make_pair(erase, host.Init(AG_INIT_FLASH_PROGRAM, nullptr));
        });
    }
    // The download went on and ended as one without a stop: the image written and verified.
    void expectWritten(Run &run) {
        EXPECT_EQ(run.phases.get(), std::make_pair(0u, 0u));
        const std::vector<std::string> outputs = FlashOutputs(*run.host);
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(outputs.back(), "Flash Verify Done: 5300 bytes verified.\n");
        const std::vector<uint8_t> &cells = run.server->board().flash()->cells();
        for (const agdihost::HexRecord &r : TwoRunImage())
            EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), cells.begin() + r.address)) << r.address;
        run.host->end();
    }

    ConfigHome config_;
    TempFolder folder_;
};

} // namespace stop_progress_test

using stop_progress_test::DriverStopDuringADownload;

TEST_P(DriverStopDuringADownload, AStopOnTheThreadThatServesItsProgressReturnsAtOnceAndTheDownloadGoesOn) {
    uint64_t calls = 0;
    {
        const testing_support::HangGuard guard(120);
        Run run;
        run.window.serveFromNowOn();
        start(run);
        ServeToTheEnd(run.window, run.phases);
        calls = run.window.sent();
        expectWritten(run);
    }
    ASSERT_GT(calls, 10u);
    for (const uint64_t k : stop_progress_test::StopPoints(calls)) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE("a stop at the download's host call " + std::to_string(k) + " of " +
                     std::to_string(calls));
        Run run;
        run.window.holdFrom(k);
        start(run);
        ASSERT_TRUE(AwaitHeldCall(run.window, run.phases));
        const std::string call = run.window.firstWaiting();
        EXPECT_EQ(run.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_EQ(run.window.firstWaiting(), call)
            << "the stop returned with the download's call still waiting";
        EXPECT_EQ(run.window.sent(), k);
        ServeToTheEnd(run.window, run.phases);
        expectWritten(run);
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, DriverStopDuringADownload, testing::Values("3.05", "3.03"));

// The transfer a go begins with, and the one a code read begins with: a stop while either waits for its
// progress on the stop's thread returns 1 at once; the go then ends without starting the target, the read
// gives the program, and the target holds it.
TEST(DriverStopDuringACodeTransfer, AStopOnTheThreadThatServesItsProgressReturnsAtOnce) {
    uint64_t calls = 0;
    {
        const testing_support::HangGuard guard(120);
        TransferSession s;
        s.window.serveFromNowOn();
        std::future<uint32_t> go =
            std::async(std::launch::async, [&] { return s.host->GoStep(2, 1, nullptr); });
        ServeToTheEnd(s.window, go);
        calls = s.window.sent();
        EXPECT_TRUE(s.targetHoldsTheProgram());
    }
    ASSERT_GT(calls, 5u);
    for (const bool byAGo : {true, false}) {
        for (uint64_t k = 1; k <= calls; ++k) {
            const testing_support::HangGuard guard(120);
            SCOPED_TRACE(std::string(byAGo ? "a go's" : "a code read's") +
                         " transfer, a stop at its progress call " + std::to_string(k) + " of " +
                         std::to_string(calls));
            TransferSession s;
            s.window.holdFrom(k);
            const size_t from = s.server.requests().size();
            std::vector<uint8_t> read(16, 0xEE);
            std::future<uint32_t> work = std::async(std::launch::async, [&] {
                return byAGo ? s.host->GoStep(4, 0, nullptr) : s.host->read(0xFF000000, read.data(), 16);
            });
            ASSERT_TRUE(AwaitHeldCall(s.window, work));
            const std::string call = s.window.firstWaiting();
            EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
            EXPECT_EQ(s.window.firstWaiting(), call)
                << "the stop returned with the transfer's call still waiting";
            ServeToTheEnd(s.window, work);
            EXPECT_EQ(work.get(), 0u);
            for (const std::string &r : s.server.requestsWithoutPolls(from))
                EXPECT_TRUE(r.rfind("02", 0) != 0 && r.rfind("04", 0) != 0)
                    << "the target ran after the stop: " << r;
            EXPECT_FALSE(s.server.board().running());
            EXPECT_TRUE(s.targetHoldsTheProgram());
            if (!byAGo) {
                EXPECT_TRUE(std::equal(read.begin(), read.end(), s.program.begin()));
            }
        }
    }
}
