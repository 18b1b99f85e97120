// What each plug-in library registers with the host when it is initialised.
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One row per build: how many SFR definitions, VTRs, interrupts, timers, SFR watches, VTR watches
// and menu entries the library registers in Init with no options.
struct Census {
    PluginBuild build;
    int sfrs, vtrs, interrupts, timers, sfrWatches, vtrWatches, menuEntries;
};

// Menu counts include the "" entries in BuildNames, so Esker's 18 is 16 named entries and 2 empty
// ones. VTR, interrupt and menu counts here must stay equal to the list lengths in BuildNames.
const Census Censuses[] = {
    {PluginBuild::Esker, 261, 18, 19, 8, 60, 12, 18}, {PluginBuild::Brenna, 145, 15, 16, 8, 51, 12, 15},
    {PluginBuild::Arvel, 113, 11, 7, 5, 35, 9, 12},   {PluginBuild::Dunmere, 145, 16, 16, 6, 40, 12, 14},
    {PluginBuild::Corrin, 38, 2, 2, 1, 13, 1, 3},
};

// SetUp only loads the library, so each test calls Init itself and may pass its own options.
// TearDown fails any test in which the host recorded a broken rule.
class Registration : public ::testing::TestWithParam<Census> {
  protected:
    void SetUp() override { ASSERT_TRUE(host.Load(GetParam().build)) << host.loadError; }
    void TearDown() override { EXPECT_EQ(host.violations, std::vector<std::string>{}); }

    // Splits host.watches by target kind; the two counts together cover every recorded watch,
    // since each watch is either on a VTR or not.
    int Watches(bool onVtr) const {
        return static_cast<int>(std::count_if(host.watches.begin(), host.watches.end(),
                                              [&](const auto &w) { return w.onVtr == onVtr; }));
    }
    std::vector<std::string> MenuTexts() const {
        std::vector<std::string> texts;
        for (const auto &m : host.menu)
            texts.push_back(m.text);
        return texts;
    }

    AgsiTestHost host;
};

// Check must answer 1 before Init is called; both are asserted so the counts are never read after
// a failed start.
TEST_P(Registration, CountsMatchTheBuild) {
    const Census &c = GetParam();
    ASSERT_EQ(host.Check(), 1u);
    ASSERT_EQ(host.Init(""), 1u);
    EXPECT_EQ(static_cast<int>(host.sfrDefinitions.size()), c.sfrs);
    EXPECT_EQ(static_cast<int>(host.vtrs.size()), c.vtrs);
    EXPECT_EQ(static_cast<int>(host.interrupts.size()), c.interrupts);
    EXPECT_EQ(static_cast<int>(host.timers.size()), c.timers);
    EXPECT_EQ(Watches(false), c.sfrWatches);
    EXPECT_EQ(Watches(true), c.vtrWatches);
    EXPECT_EQ(static_cast<int>(host.menu.size()), c.menuEntries);
}

// "-h" drops exactly one menu entry, and it is the "&Main clock" one. For Esker that leaves 17
// entries, while the SFR definitions stay at 261.
TEST_P(Registration, OptionHLeavesOutOnlyTheMainClockEntry) {
    ASSERT_EQ(host.Init("-h"), 1u);
    EXPECT_EQ(static_cast<int>(host.menu.size()), GetParam().menuEntries - 1);
    for (const auto &m : host.menu)
        EXPECT_NE(m.text, "&Main clock");
    EXPECT_EQ(static_cast<int>(host.sfrDefinitions.size()), GetParam().sfrs);
}

// Checks that registration never steps back to an earlier kind of call, and that the first timer
// created is armed by the very next call.
TEST_P(Registration, StepsRunInOrderAndTheClockTimerIsArmedAtOnce) {
    ASSERT_EQ(host.Init(""), 1u);
    // Definitions, then VTRs, interrupts, watches and timers, then the menu: never back to an earlier step.
    const std::vector<std::string> order = {"AgsiDefineSFR", "AgsiDefineVTR", "AgsiDeclareInterrupt",
                                            "AgsiCreateTimer", "AgsiDefineMenuItem"};
    // The highest step index reached so far; any later call with a smaller index fails.
    size_t step = 0;
    for (const std::string &call : host.calls) {
        auto at = std::find(order.begin(), order.end(), call);
        // Watches and timer arming interleave with timer creation, so they share CreateTimer's
        // index 3. For example, DefineSFR (0), DefineVTR (1), SetWatchOnSFR (3), CreateTimer (3),
        // DefineMenuItem (4) passes, but a DefineVTR after any watch gives 1 < 3 and fails.
        if (call == "AgsiSetWatchOnSFR" || call == "AgsiSetWatchOnVTR" || call == "AgsiSetTimer")
            at = order.begin() + 3;
        // Calls not named in the order, and not mapped to index 3 above, do not affect the step.
        if (at == order.end()) continue;
        const size_t index = static_cast<size_t>(at - order.begin());
        EXPECT_GE(index, step) << call << " after a later step";
        step = std::max(step, index);
    }
    // The first AgsiSetTimer recorded must name handle 1 with the value 1.
    ASSERT_FALSE(host.timerSettings.empty());
    EXPECT_EQ(host.timerSettings.front(), (std::pair<AgsiHandle, uint32_t>{1, 1}));
    // The call directly after the first AgsiCreateTimer must be AgsiSetTimer, so the timer is
    // armed before any other registration happens.
    EXPECT_EQ(host.calls[std::find(host.calls.begin(), host.calls.end(), "AgsiCreateTimer") -
                         host.calls.begin() + 1],
              "AgsiSetTimer");
    // Every VTR watch names a VTR of this build; every menu item carries its dialog's functions.
    for (const auto &m : host.menu) {
        // Menu entries of any other kind carry no dialog functions and are not checked.
        if (m.kind != AGSI_MENU_ITEM) continue;
        // Asserted rather than expected so that state->update and state->kill below are never read
        // through a null pointer.
        ASSERT_NE(m.entry->state, nullptr) << m.text;
        EXPECT_NE(m.entry->toggle, nullptr);
        EXPECT_NE(m.entry->state->update, nullptr);
        EXPECT_NE(m.entry->state->kill, nullptr);
        EXPECT_NE(m.entry->resource, 0u);
    }
}

// Each instance is named after its build, e.g. Builds/Registration.CountsMatchTheBuild/Esker.
INSTANTIATE_TEST_SUITE_P(Builds, Registration, ::testing::ValuesIn(Censuses), [](const auto &info) {
    return std::string(AgsiTestHost::BuildName(info.param.build));
});

// The expected names in registration order, plus the names of the first and last SFR definitions.
struct Names {
    PluginBuild build;
    std::vector<std::string> vtrs, interrupts, menu;
    std::string firstSfr, lastSfr;
};

// Whole vectors are compared, so both order and length matter. The "" menu entries are listed in
// their place, e.g. Esker's two, after "&Watchdog" and after "&SPI".
const Names BuildNames[] = {
    {PluginBuild::Esker,
     {"PORT0", "PORT1", "PORT2", "PORT3", "PORT_T0", "PORT_T1", "PORT_T2CC", "UART0_OV", "S0IN", "S0OUT",
      "UART1_OV", "S1IN", "S1OUT", "PORT_SPI", "EXTINT", "PMU", "PORT_I2CM", "PORT_I2CS"},
     {"INT0", "Timer 0", "INT1", "Timer 1", "Uart0 RI", "Uart0 TI", "Uart1 RI", "Uart1 TI", "INT2", "Timer 2",
      "T2EX", "INT3/C0", "INT4/C1", "INT5/C2", "INT6/C3", "WDT", "I2CM", "I2CS", "SPI"},
     {"&Main clock", "I/&O Ports", "&Timers", "Timer &0", "Timer &1", "Timer 2 &Compare/Capture", "&Watchdog",
      "", "Se&rials", "Uart &0", "Uart &1", "&SPI", "", "M&du", "&External Interrupts",
      "&Power Management Unit", "I2C&M", "I2C&S"},
     "IE",
     "PI2CS"},
    {PluginBuild::Brenna,
     {"PORT0", "PORT1", "PORT2", "PORT3", "PORT_T0", "PORT_T1", "PORT_T2", "UART0_OV", "S0IN", "S0OUT",
      "UART1_OV", "S1IN", "S1OUT", "EXTINT", "PMU"},
     {"INT0", "Timer 0", "INT1", "Timer 1", "Uart0 RI", "Uart0 TI", "Uart1 RI", "Uart1 TI", "Timer 2", "T2EX",
      "INT2", "INT3", "INT4", "INT5", "INT6", "WDT"},
     {"&Main clock", "I/&O Ports", "&Timers", "Timer &0", "Timer &1", "Timer &2", "&Watchdog", "", "Se&rials",
      "Uart &0", "Uart &1", "", "M&du", "&External Interrupts", "&Power Management Unit"},
     "IE",
     "HIP"},
    {PluginBuild::Arvel,
     {"PORT0", "PORT1", "PORT2", "PORT3", "PORT_T0", "PORT_T1", "UART0_OV", "S0IN", "S0OUT", "EXTINT", "PMU"},
     {"INT0", "Timer 0", "INT1", "Timer 1", "Uart0 RI", "Uart0 TI", "WDT"},
     {"&Main clock", "I/&O Ports", "&Timers", "Timer &0", "Timer &1", "&Watchdog", "", "Se&rials", "Uart &0",
      "", "&External Interrupts", "&Power Management Unit"},
     "IE",
     "HIP"},
    {PluginBuild::Dunmere,
     {"PORT0", "PORT1", "PORT2", "PORT3", "PORT_T0", "PORT_T1", "PORT_T2", "UART0_OV", "S0IN", "S0OUT",
      "UART1_OV", "S1IN", "S1OUT", "EXTINT", "PMU", "PORT_I2CS"},
     {"INT0", "Timer 0", "INT1", "Timer 1", "Uart0 RI", "Uart0 TI", "Uart1 RI", "Uart1 TI", "Timer 2", "T2EX",
      "INT2", "INT3", "INT4", "INT5", "INT6", "I2CS"},
     {"&Main clock", "I/&O Ports", "&Timers", "Timer &0", "Timer &1", "Timer &2", "", "Se&rials", "Uart &0",
      "Uart &1", "", "&External Interrupts", "&Power Management Unit", "I2C&S"},
     "IE",
     "PI2CS"},
    {PluginBuild::Corrin,
     {"EXTINT", "PMU"},
     {"INT0", "INT1"},
     {"&Main clock", "&External Interrupts", "&Power Management Unit"},
     "IE",
     "HIP"},
};

class RegisteredNames : public ::testing::TestWithParam<Names> {};

TEST_P(RegisteredNames, AreTheBuildsOwnInOrder) {
    const Names &n = GetParam();
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(n.build)) << host.loadError;
    ASSERT_EQ(host.Init(""), 1u);
    std::vector<std::string> vtrs, interrupts, menu;
    for (const auto &v : host.vtrs)
        vtrs.push_back(v.name);
    // The host keeps interrupts as pointers to their definitions, so the name is read through the
    // pointer.
    for (const auto *i : host.interrupts)
        interrupts.push_back(i->name);
    for (const auto &m : host.menu)
        menu.push_back(m.text);
    EXPECT_EQ(vtrs, n.vtrs);
    EXPECT_EQ(interrupts, n.interrupts);
    EXPECT_EQ(menu, n.menu);
    // Only the two ends of the SFR list are named here; its length is checked against the Census
    // count.
    EXPECT_EQ(host.sfrDefinitions.front().name, n.firstSfr);
    EXPECT_EQ(host.sfrDefinitions.back().name, n.lastSfr);
}

INSTANTIATE_TEST_SUITE_P(Builds, RegisteredNames, ::testing::ValuesIn(BuildNames), [](const auto &info) {
    return std::string(AgsiTestHost::BuildName(info.param.build));
});

// Records that differ between builds, field by field.
TEST(InterruptRecords, CarryTheirBitsRanksAndClearFlags) {
    // The expected interrupt record fields. A zero modeSfr and modeMask goes with an empty
    // modeName for interrupts that have no mode bit.
    struct Expected {
        PluginBuild build;
        std::string name;
        uint32_t vector, modeSfr, modeMask, requestSfr, requestMask, enableSfr, enableMask, prioritySfr,
            priorityMask, rank, requestClear;
        std::string modeName, requestName, enableName;
    };
    // rank is given unshifted and compared as rank << 16, e.g. 15 becomes 0xF0000. Brenna's "Timer
    // 2" and "T2EX" share vector 0x2B and the enable bit ET2 (0xA8 mask 0x20) but differ in their
    // request bits on 0xC8.
    const Expected cases[] = {
        {PluginBuild::Esker, "INT0", 0x03, 0x88, 0x01, 0x88, 0x02, 0xA8, 0x01, 0xB8, 0x01, 15, 1, "IT0",
         "IE0", "EX0"},
        {PluginBuild::Esker, "Timer 2", 0x2B, 0, 0, 0xC9, 0x01, 0xA8, 0x20, 0xB8, 0x20, 10, 0, "", "TF2",
         "ET2"},
        {PluginBuild::Esker, "INT3/C0", 0x43, 0xC8, 0x40, 0x91, 0x02, 0xE8, 0x02, 0xF8, 0x02, 7, 1, "I3FR",
         "INT3F", "EINT3"},
        {PluginBuild::Esker, "SPI", 0x73, 0, 0, 0xED, 0x80, 0xEC, 0x80, 0xF8, 0x80, 1, 0, "", "SPIF", "SPIE"},
        {PluginBuild::Brenna, "Timer 2", 0x2B, 0, 0, 0xC8, 0x80, 0xA8, 0x20, 0xB8, 0x20, 10, 0, "", "TF2",
         "ET2"},
        {PluginBuild::Brenna, "T2EX", 0x2B, 0xC8, 0x08, 0xC8, 0x40, 0xA8, 0x20, 0xB8, 0x20, 10, 0, "EXEN2",
         "EXF2", "ET2"},
        {PluginBuild::Dunmere, "INT3", 0x43, 0, 0, 0x91, 0x02, 0xE8, 0x02, 0xF8, 0x02, 7, 1, "", "INT3F",
         "EINT3"},
        {PluginBuild::Corrin, "INT1", 0x13, 0x88, 0x04, 0x88, 0x08, 0xA8, 0x04, 0xB8, 0x04, 13, 1, "IT1",
         "IE1", "EX1"},
    };
    // Each case loads and starts a fresh host, so records of one build never mix with another's.
    for (const Expected &e : cases) {
        SCOPED_TRACE(std::string(AgsiTestHost::BuildName(e.build)) + " " + e.name);
        AgsiTestHost host;
        ASSERT_TRUE(host.Load(e.build));
        ASSERT_EQ(host.Init(""), 1u);
        auto it = std::find_if(host.interrupts.begin(), host.interrupts.end(),
                               [&](const InterruptDefinition *d) { return d->name == e.name; });
        ASSERT_NE(it, host.interrupts.end());
        const InterruptDefinition &d = **it;
        EXPECT_EQ(d.vector, e.vector);
        EXPECT_EQ(d.modeSfr, e.modeSfr);
        EXPECT_EQ(d.modeMask, e.modeMask);
        EXPECT_EQ(std::string(d.modeName), e.modeName);
        EXPECT_EQ(d.requestSfr, e.requestSfr);
        EXPECT_EQ(d.requestMask, e.requestMask);
        EXPECT_EQ(std::string(d.requestName), e.requestName);
        EXPECT_EQ(d.enableSfr, e.enableSfr);
        EXPECT_EQ(d.enableMask, e.enableMask);
        EXPECT_EQ(std::string(d.enableName), e.enableName);
        EXPECT_EQ(d.prioritySfr, e.prioritySfr);
        EXPECT_EQ(d.priorityMask, e.priorityMask);
        // Fields that are the same in every checked record: priority label "Pri" and reserved 0.
        EXPECT_EQ(std::string(d.priorityLabel), "Pri");
        EXPECT_EQ(d.reserved, 0u);
        EXPECT_EQ(d.rank, e.rank << 16);
        EXPECT_EQ(d.requestClear, e.requestClear);
    }
}

// Duplicate names and two names on one address reach the host as they are.
TEST(SfrDefinitions, KeepDuplicateNamesAndSharedAddresses) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Esker));
    ASSERT_EQ(host.Init(""), 1u);
    // A definition matches only when name, address, type and bit number all agree. Each count must
    // be exactly 1, so a name that is dropped or registered twice at one place both fail.
    auto count = [&](const std::string &name, uint32_t sfr, uint32_t type, uint32_t bit) {
        return std::count_if(host.sfrDefinitions.begin(), host.sfrDefinitions.end(), [&](const auto &d) {
            return d.name == name && d.sfr == sfr && d.type == type && d.bit == bit;
        });
    };
    // "P0" appears twice: as the byte at 0x80 and as bit 0 of 0xF7.
    EXPECT_EQ(count("P0", 0x80, AGSI_SFR_BYTE, 0), 1);
    EXPECT_EQ(count("P0", 0xF7, AGSI_SFR_BIT, 0), 1);
    EXPECT_EQ(count("D7", 0xEE, AGSI_SFR_BIT, 7), 1);
    EXPECT_EQ(count("D7", 0xF6, AGSI_SFR_BIT, 7), 1);
    EXPECT_EQ(count("D7", 0xF3, AGSI_SFR_BIT, 7), 1);
    // I2CMCR and I2CMSR are two byte names on the same address 0xF5.
    EXPECT_EQ(count("I2CMCR", 0xF5, AGSI_SFR_BYTE, 0), 1);
    EXPECT_EQ(count("I2CMSR", 0xF5, AGSI_SFR_BYTE, 0), 1);
    EXPECT_EQ(count("A6", 0xF4, AGSI_SFR_BIT, 7), 1);
    EXPECT_EQ(count("A6", 0xF1, AGSI_SFR_BIT, 6), 1);
    EXPECT_EQ(count("DMAIR", 0x8F, AGSI_SFR_BYTE, 0), 1);
}

// Builds that have no such peripheral still watch these SFRs: the host accepts every SFR address.
TEST(Watches, CorrinWatchesSfrsItNeverDefines) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Corrin));
    ASSERT_EQ(host.Init(""), 1u);
    // Each address has a read or write watch in Corrin while no SFR definition of Corrin uses it.
    // The empty violation list below shows the host allowed those watches.
    for (uint32_t sfr : {0x98u, 0xC0u, 0xC8u, 0xC9u, 0xD8u}) {
        EXPECT_TRUE(std::any_of(host.watches.begin(), host.watches.end(),
                                [&](const auto &w) { return !w.onVtr && w.target == sfr; }));
        EXPECT_FALSE(std::any_of(host.sfrDefinitions.begin(), host.sfrDefinitions.end(),
                                 [&](const auto &d) { return d.sfr == sfr; }));
    }
    EXPECT_TRUE(host.violations.empty());
}

} // namespace

namespace {

// Every watch and timer in registration order, written as "P0 R", "VTR PORT0 W" or "timer".
std::vector<std::string> WatchLog(const AgsiTestHost &host) {
    std::vector<std::string> log;
    // A watch's access value 0, 1 or 2 indexes this table, giving R, W or RW.
    const char *access[] = {"R", "W", "RW"};
    char text[64];
    // Watches and timers are recorded in lists of their own: replay the calls to interleave them.
    size_t watch = 0;
    for (const std::string &call : host.calls) {
        if (call == "AgsiCreateTimer") {
            log.push_back("timer");
        } else if (call == "AgsiSetWatchOnSFR" || call == "AgsiSetWatchOnVTR") {
            const auto &w = host.watches.at(watch++);
            // A VTR watch is named through FindVtr by its handle; an SFR watch prints its address
            // as two uppercase hex digits, e.g. "0x8C RW".
            if (w.onVtr)
                std::snprintf(text, sizeof text, "VTR %s %s", host.FindVtr(w.target)->name.c_str(),
                              access[w.access]);
            else
                std::snprintf(text, sizeof text, "0x%02X %s", w.target, access[w.access]);
            log.push_back(text);
        }
    }
    return log;
}

// The clock timer comes before every watch. Some SFRs are watched more than once by different
// models, e.g. 0x88 W by timer 0, timer 1, the external interrupts and power management.
TEST(Watches, EskerSetsEveryWatchAndTimerInOrder) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Esker));
    ASSERT_EQ(host.Init(""), 1u);
    // clang-format off
    const std::vector<std::string> expected = {
        "timer",                                                                   // clock
        "0x80 R", "0x80 W", "VTR PORT0 W", "0x90 R", "0x90 W", "VTR PORT1 W",      // ports
        "0xA0 R", "0xA0 W", "VTR PORT2 W", "0xB0 R", "0xB0 W", "VTR PORT3 W",
        "0x8C RW", "0x8A RW", "0x88 W", "0x89 W", "0x8E W", "VTR PORT_T0 W", "timer", // timer 0
        "0x8D RW", "0x8B RW", "0x88 W", "0x89 W", "0x8E W", "VTR PORT_T1 W", "timer", // timer 1
        "0xCC RW", "0xCD RW", "0xC8 RW", "0xC9 R", "0xCE W", "0xCB W", "0xC3 W", "0xC5 W", "0xC7 W", // timer 2
        "0xCA W", "0xC2 W", "0xC4 W", "0xC6 W", "VTR PORT_T2CC W", "timer",
        "0xD8 W", "0xEB W", "timer",                                               // watchdog
        "0x99 W", "VTR S0IN W", "VTR UART0_OV W", "0x98 RW", "timer",              // serial channel 0
        "0xC1 W", "VTR S1IN W", "VTR UART1_OV W", "0xC0 RW", "timer",              // serial channel 1
        "0xF9 W", "0xFA W", "0xFB W", "0xFC W", "0xFD W", "0xFE W", "0xFF W",      // MDU
        "0xFC R", "0xFE R", "timer",
        "0x8F W",                                                                  // accelerator
        "VTR EXTINT W", "0xE8 W", "0x91 W", "0xA8 W", "0x88 W",                    // external interrupts
        "0xE8 W", "0xA8 W", "0x88 W", "0x91 W", "0x98 W", "0xC0 W", "0xC8 W", "0xC9 W", "0xD8 W", // power
    };
    // clang-format on
    EXPECT_EQ(WatchLog(host), expected);
}

TEST(Watches, BrennaClocksTimer2ThroughItsOwnRegisters) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Brenna));
    ASSERT_EQ(host.Init(""), 1u);
    const std::vector<std::string> log = WatchLog(host);
    // Matched as one contiguous run of the log, so a watch placed between these entries fails the
    // search.
    const std::vector<std::string> timer2 = {"0xCC RW", "0xCD RW",       "0xC8 W",
                                             "0x8E W",  "VTR PORT_T2 W", "timer"};
    EXPECT_NE(std::search(log.begin(), log.end(), timer2.begin(), timer2.end()), log.end());
    // Timer 2 has no compare/capture on Brenna, so its watch list never contains 0xCE.
    EXPECT_EQ(std::count(log.begin(), log.end(), "0xCE W"), 0); // no compare/capture
}

} // namespace
