// The peripheral models of Esker together: a gap of 2^33 clock periods between two updates (a host that
// was stopped, a long operation) hangs none of them, and every model comes back to its reset state.
#include "agsi/mdu.h"
#include "agsi/modeltime.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

namespace {

TEST(Models, AGapOf2To33PeriodsHangsNoModel) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Esker);
    host.ProgramWriteSfr(0xCE, 0xAA);  // CCEN: four channels compare
    host.ProgramWriteSfr(0xC8, 0x81);  // timer 2 counting
    host.ProgramWriteSfr(0xF9, 1);     // MD0: a sequence begun
    host.ProgramWriteSfr(0xE8, 0x02);  // EINT3
    host.UserWriteVtr("EXTINT", 0x77); // INT3 requested
    agsi::CycleCount += uint64_t{1} << 33;
    host.RunInstructions(100);
    host.ProgramReadSfr(0xCC);              // TL2
    host.ProgramWriteSfr(0xD8, 0);          // WDCON: undone, and the watchdog catches up
    EXPECT_EQ(host.Sfr(0xD8) & 0x08, 0x08); // WDIF: the watchdog timed out once
    EXPECT_EQ(host.Sfr(0x91) & 0x1E, 0x1E); // every channel arrived at its value, INT3 from its pin
    EXPECT_EQ(host.HostReset(), 1u);
    EXPECT_EQ(host.Sfr(0xD8), 0);
    EXPECT_EQ(agsi::MduSequenceState(), 0);
    EXPECT_EQ(host.violations, std::vector<std::string>{});
}

} // namespace
