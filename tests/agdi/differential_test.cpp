// The driver against the simulator: each SDCC program run to its _done label through agdi-host on the
// simulated board, and through simrun, shows the same PC, internal RAM, SFRs and external RAM.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/diff/sdcc_map.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class DriverMatchesSimrun : public testing::TestWithParam<const char *> {};

} // namespace

TEST_P(DriverMatchesSimrun, AtDone) {
    const std::string base = std::string(VEXO_SOURCE_DIR) + "/tests/fixtures/sdcc/" + GetParam();
    const auto map = vexo::difftest::SdccMap::Read(base + ".map");
    ASSERT_TRUE(map);
    const auto done = map->Symbol("_done");
    ASSERT_TRUE(done);
    uint32_t first = 0x10000, end = 0;
    for (const char *area : {"XSEG", "XISEG"})
        if (const uint32_t length = map->AreaLength(area)) {
            first = std::min(first, map->AreaStart(area));
            end = std::max(end, map->AreaStart(area) + length);
        }
    if (end == 0) first = 0, end = 16;
    const std::string xram = Hex(first) + ":" + Hex(end);

    // The board runs between requests (--free-run), so that it answers at once however long the program
    // runs; the run ends at the run-to address whatever the timing.
    qlbsim::QlbsimProcess board({"--program", base + ".ihx", "--free-run", "--steps-per-poll", "1000"});
    ASSERT_TRUE(board.started());
    const auto host =
        testing_support::RunCommand("VEXO_QLB_SOCKET=" + board.socketPath() + " VEXO_AGDI_TIME_SCALE=0.2 " +
                                    AGDI_HOST_EXE + " " + AGDI_DRIVER_LIBRARY + " --program " + base +
                                    ".ihx --run-to " + Hex(*done) + " --xram " + xram + " 2>&1");
    ASSERT_EQ(host.Status, 0) << host.Output;
    const auto sim = testing_support::RunCommand(std::string(SIMRUN_EXE) + " --arch arvel --until " +
                                                 Hex(*done) + " --xram " + xram + " " + base + ".ihx 2>&1");
    ASSERT_EQ(sim.Status, 0) << sim.Output;
    const auto driverKeys = testing_support::OutputKeys(host.Output);
    const auto simKeys = testing_support::OutputKeys(sim.Output);
    for (const char *key : {"PC", "IRAM", "SFR", "XRAM"})
        EXPECT_EQ(driverKeys.at(key), simKeys.at(key)) << key;
    EXPECT_EQ(driverKeys.at("lost"), "0");
}

INSTANTIATE_TEST_SUITE_P(SdccPrograms, DriverMatchesSimrun,
                         testing::Values("arith", "bits", "memory", "calls", "switch", "asmops", "opcodes",
                                         "large", "sieve"));
