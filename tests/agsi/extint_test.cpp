// The external interrupts and power management in every build: pins to request flags by level or edge,
// the compare channels' hold on INT3F to INT6F, the re-assertion of INT3 and INT4 on entry with each
// build's competing requests, and STATUS following the interrupt level in service.
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace extint_test {

namespace {

constexpr uint32_t TCON = 0x88, EIF = 0x91, SCON0 = 0x98, IE = 0xA8, IP = 0xB8, T2CON = 0xC8, T2IF = 0xC9,
                   CCEN = 0xCE, WDCON = 0xD8, EIE = 0xE8, STATUS = 0xE9, EIP = 0xF8;
const PluginBuild AllBuilds[] = {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                 PluginBuild::Dunmere, PluginBuild::Corrin};

class ExtInt : public ModelTest, public ::testing::WithParamInterface<PluginBuild> {
  protected:
    void SetUp() override { StartModels(host, GetParam()); }
    void Pins(uint32_t levels) { host.UserWriteVtr("EXTINT", levels); }
};

TEST_P(ExtInt, Int0AndInt1ByLevelOrEdge) {
    struct Case {
        const char *what;
        uint8_t tcon;     // IT0 / IT1
        uint32_t pin;     // EXTINT bit
        uint8_t flag;     // IE0 / IE1
        uint8_t after[3]; // flag after pin low, high, low
    };
    const Case cases[] = {{"int0_level", 0x00, 0x01, 0x02, {1, 0, 1}},
                          {"int0_edge", 0x01, 0x01, 0x02, {1, 1, 1}},
                          {"int1_level", 0x00, 0x02, 0x08, {1, 0, 1}},
                          {"int1_edge", 0x04, 0x02, 0x08, {1, 1, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, GetParam());
        fresh.ProgramWriteSfr(TCON, c.tcon);
        const uint32_t levels[3] = {0x7F & ~c.pin, 0x7F, 0x7F & ~c.pin};
        for (int i = 0; i < 3; ++i) {
            fresh.UserWriteVtr("EXTINT", levels[i]);
            EXPECT_EQ((fresh.Sfr(TCON) & c.flag) != 0, c.after[i] != 0) << i;
        }
        // Edge mode: the program clears the flag; a held low pin does not set it again.
        fresh.ProgramWriteSfr(TCON, c.tcon);
        fresh.UserWriteVtr("EXTINT", levels[2]);
        EXPECT_EQ((fresh.Sfr(TCON) & c.flag) != 0, c.tcon == 0);
    }
}

TEST_P(ExtInt, Int2ByLevelInt5AndInt6LatchAFallingEdge) {
    Pins(0x7B);
    EXPECT_EQ(host.Sfr(EIF) & 0x01, 0x01);
    Pins(0x7F);
    EXPECT_EQ(host.Sfr(EIF) & 0x01, 0x00);
    Pins(0x1F); // INT5 and INT6 fall
    EXPECT_EQ(host.Sfr(EIF) & 0x18, 0x18);
    Pins(0x7F); // rising leaves them set
    EXPECT_EQ(host.Sfr(EIF) & 0x18, 0x18);
    host.ProgramWriteSfr(EIF, 0x00);
    EXPECT_EQ(host.Sfr(EIF) & 0x18, 0x00) << "only the program clears them";
}

// Channel 0 of Esker's compare unit in compare mode owns INT3F; elsewhere 0xCE is no compare register.
TEST_P(ExtInt, CompareChannelHoldsTheFlagOnlyInEsker) {
    host.ProgramWriteSfr(CCEN, 0x02);
    Pins(0x77); // INT3 low
    EXPECT_EQ((host.Sfr(EIF) & 0x02) != 0, GetParam() != PluginBuild::Esker);
}

// Sets up INT3 enabled and requested by a low pin, plus one competing request, lets the model arm with no
// interrupt in service, then enters an interrupt: a re-assertion clears INT3F and sets it again.
struct CompeteCase {
    const char *what;
    PluginBuild build;
    std::vector<std::pair<uint32_t, uint8_t>> sfrs; // register image before the entry
    uint32_t pins;
    bool reasserts;
};

class Competing : public ::testing::TestWithParam<CompeteCase> {};

TEST_P(Competing, DecidesTheReassertionOfInt3) {
    const CompeteCase &c = GetParam();
    AgsiTestHost host;
    StartModels(host, c.build);
    for (const auto &[sfr, value] : c.sfrs)
        host.SetSfr(sfr, value);
    host.ProgramWriteSfr(EIE, static_cast<uint8_t>(host.Sfr(EIE) | 0x02));
    host.UserWriteVtr("EXTINT", c.pins);
    host.inInterrupt = 1;
    host.writes.clear();
    host.UserWriteVtr("EXTINT", c.pins);
    const bool cleared = std::any_of(host.writes.begin(), host.writes.end(), [](const auto &w) {
        return !w.toVtr && w.target == EIF && w.mask == 0x02 && (w.value & 0x02) == 0;
    });
    EXPECT_EQ(cleared, c.reasserts);
    EXPECT_EQ(host.Sfr(EIF) & 0x02, 0x02) << "the pin is still low";
    EXPECT_EQ(host.violations, std::vector<std::string>{});
}

const PluginBuild E = PluginBuild::Esker, B = PluginBuild::Brenna, A = PluginBuild::Arvel,
                  D = PluginBuild::Dunmere, C = PluginBuild::Corrin;
INSTANTIATE_TEST_SUITE_P(
    Builds, Competing,
    ::testing::Values(
        CompeteCase{"esker_alone", E, {}, 0x77, true}, CompeteCase{"dunmere_alone", D, {}, 0x77, true},
        CompeteCase{"esker_timer0", E, {{IE, 0x02}, {TCON, 0x20}}, 0x77, false},
        CompeteCase{"dunmere_timer0", D, {{IE, 0x02}, {TCON, 0x20}}, 0x77, true},
        CompeteCase{"arvel_timer0", A, {{IE, 0x02}, {TCON, 0x20}}, 0x77, false},
        CompeteCase{"corrin_serial0", C, {{IE, 0x10}, {SCON0, 0x01}}, 0x77, false},
        CompeteCase{"esker_tf2_in_t2if", E, {{IE, 0x20}, {T2IF, 0x01}}, 0x77, false},
        CompeteCase{"esker_t2con_is_no_flag", E, {{IE, 0x20}, {T2CON, 0x80}}, 0x77, true},
        CompeteCase{"brenna_tf2_in_t2con", B, {{IE, 0x20}, {T2CON, 0x80}}, 0x77, false},
        CompeteCase{"brenna_exf2_in_t2con", B, {{IE, 0x20}, {T2CON, 0x40}}, 0x77, false},
        CompeteCase{"esker_int2", E, {{EIE, 0x01}}, 0x73, false},
        CompeteCase{"arvel_int2_never", A, {{EIE, 0x01}}, 0x73, true},
        CompeteCase{"esker_low_int4", E, {{EIE, 0x04}}, 0x67, true},
        CompeteCase{"esker_high_int4", E, {{EIE, 0x04}, {EIP, 0x04}}, 0x67, false},
        CompeteCase{"esker_high_watchdog", E, {{EIE, 0x20}, {EIP, 0x20}, {WDCON, 0x08}}, 0x77, false},
        CompeteCase{"corrin_watchdog_never", C, {{EIE, 0x20}, {EIP, 0x20}, {WDCON, 0x08}}, 0x77, true},
        // Every build tests the CCEN pair of channel 0 before it clears INT3F on entry.
        CompeteCase{"brenna_ccen_compare", B, {{CCEN, 0x02}}, 0x77, false},
        CompeteCase{"arvel_ccen_compare", A, {{CCEN, 0x02}}, 0x77, false},
        CompeteCase{"dunmere_ccen_compare", D, {{CCEN, 0x02}}, 0x77, false},
        CompeteCase{"corrin_ccen_compare", C, {{CCEN, 0x02}}, 0x77, false},
        CompeteCase{"brenna_ccen_capture", B, {{CCEN, 0x03}}, 0x77, true},
        CompeteCase{"esker_own_high_low_timer0", E, {{EIP, 0x02}, {IE, 0x02}, {TCON, 0x20}}, 0x77, true},
        CompeteCase{"esker_own_high_high_timer0",
                    E,
                    {{EIP, 0x02}, {IE, 0x02}, {IP, 0x02}, {TCON, 0x20}},
                    0x77,
                    false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_P(ExtInt, Int3ReassertionFollowsThePin) {
    for (bool pinLow : {true, false}) {
        SCOPED_TRACE(pinLow);
        AgsiTestHost fresh;
        StartModels(fresh, GetParam());
        fresh.ProgramWriteSfr(EIE, 0x02);
        fresh.UserWriteVtr("EXTINT", 0x77); // requested, nothing in service: armed
        fresh.inInterrupt = 1;
        // The host enters INT3 and clears its flag (request-clear) where the build declares it; the model
        // sees the pin at the time.
        fresh.UserWriteVtr("EXTINT", pinLow ? 0x77 : 0x7F);
        EXPECT_EQ(fresh.Sfr(EIF) & 0x02, pinLow ? 0x02 : 0x00);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

// On entry the CCEN pair of channel 0 guards only the clearing of INT3F: a pin still low sets the flag
// again, with a repaint, in compare mode too, and that watched write brings STATUS up to the level.
TEST_P(ExtInt, EntryInCompareModeSetsTheFlagAgainWithoutClearingIt) {
    for (const uint8_t ccen : {0x00, 0x02}) {
        SCOPED_TRACE(ccen);
        AgsiTestHost fresh;
        StartModels(fresh, GetParam());
        fresh.ProgramWriteSfr(CCEN, ccen);
        fresh.ProgramWriteSfr(EIE, 0x02);
        fresh.ProgramWriteSfr(EIF, 0x02);
        fresh.UserWriteVtr("EXTINT", 0x77); // pin 3 low, nothing in service: armed
        fresh.inInterrupt = 1;
        std::vector<std::string> transcript;
        fresh.onSfrWrite = [&](uint32_t sfr, uint32_t value, uint32_t mask) {
            if (sfr == EIF) transcript.push_back("EIF " + std::to_string(value) + "/" + std::to_string(mask));
        };
        fresh.onUpdateWindows = [&] { transcript.push_back("repaint"); };
        fresh.UserWriteVtr("EXTINT", 0x77);
        // Outside Esker 0xCE is no compare register, yet every build reads its pair before the clearing.
        const std::vector<std::string> expected =
            ccen == 0x02 ? std::vector<std::string>{"EIF 2/2", "repaint"}
                         : std::vector<std::string>{"EIF 0/2", "repaint", "EIF 2/2", "repaint"};
        EXPECT_EQ(transcript, expected);
        EXPECT_EQ(fresh.Sfr(EIF) & 0x02, 0x02);
        EXPECT_EQ(fresh.Sfr(STATUS) & 0x60, 0x20);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

// Every value of the EXTINT VTR, 32 bits wide, in and out of compare mode and with an interrupt in service
// or not: the flags follow the pins the Part names and the plug-in breaks no host rule.
TEST_P(ExtInt, EveryExtintValueInEveryMode) {
    for (const char *config : {"", "-h"})
        for (const uint8_t ccen : {0x00, 0xAA}) {
            SCOPED_TRACE(std::string(config) + " CCEN " + std::to_string(ccen));
            AgsiTestHost fresh;
            StartModels(fresh, GetParam(), config);
            fresh.ProgramWriteSfr(CCEN, ccen);
            fresh.ProgramWriteSfr(EIE, 0x1F);
            fresh.ProgramWriteSfr(IE, 0x85);
            for (uint64_t v = 0; v < 0x180; ++v) {
                const uint32_t value = v < 0x100 ? uint32_t(v) : uint32_t(v * 0x9E3779B1u);
                fresh.inInterrupt = static_cast<uint32_t>(v % 3);
                fresh.UserWriteVtr("EXTINT", value);
                const bool pin2Low = !(value & 0x04);
                if (*config) {
                    EXPECT_EQ(fresh.Sfr(EIF), 0) << value;
                    continue;
                }
                EXPECT_EQ((fresh.Sfr(EIF) & 0x01) != 0, pin2Low) << value;
                if (!(fresh.Sfr(TCON) & 0x05)) {
                    EXPECT_EQ((fresh.Sfr(TCON) & 0x02) != 0, !(value & 0x01)) << value;
                    EXPECT_EQ((fresh.Sfr(TCON) & 0x08) != 0, !(value & 0x02)) << value;
                }
            }
            EXPECT_EQ(fresh.violations, std::vector<std::string>{});
        }
}

TEST_P(ExtInt, StatusShowsTheLevelInService) {
    struct Step {
        uint32_t level;
        uint8_t status;
    };
    for (const Step &s : {Step{2, 0x40}, Step{1, 0x20}, Step{0, 0x00}, Step{1, 0x20}, Step{2, 0x40}}) {
        host.inInterrupt = s.level;
        host.ProgramWriteSfr(TCON, 0x00); // a watched write
        EXPECT_EQ(host.Sfr(STATUS) & 0x60, s.status) << s.level;
    }
    // No host timer calls the unit again, also while EA is set (a build has only the host timers it
    // registers): instructions alone leave STATUS, and the next watched write shows the level.
    host.ProgramWriteSfr(IE, 0x80);
    host.inInterrupt = 0;
    host.RunInstructions(10);
    EXPECT_EQ(host.Sfr(STATUS) & 0x60, 0x40);
    host.ProgramWriteSfr(TCON, 0x00);
    EXPECT_EQ(host.Sfr(STATUS) & 0x60, 0x00);
}

// Every declared source entered with EA clear and returned from, as a host without arbitration would.
TEST_P(ExtInt, EnteringEverySourceWithEaClearIsHarmless) {
    host.UserWriteVtr("EXTINT", 0x00);
    for (const InterruptDefinition *source : host.interrupts) {
        host.inInterrupt = (host.Sfr(source->prioritySfr) & source->priorityMask) ? 2 : 1;
        if (source->requestClear)
            host.ProgramWriteSfr(source->requestSfr,
                                 static_cast<uint8_t>(host.Sfr(source->requestSfr) & ~source->requestMask));
        host.RunInstructions(3);
        host.inInterrupt = 0;
        host.RunInstructions(3);
    }
    // With EA clear STATUS catches up at the next watched write.
    host.ProgramWriteSfr(TCON, 0x00);
    EXPECT_EQ(host.Sfr(STATUS) & 0x60, 0);
}

TEST(ExtIntUnderH, NothingChanges) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Esker, "-h");
    host.UserWriteVtr("EXTINT", 0x00);
    host.inInterrupt = 2;
    host.ProgramWriteSfr(TCON, 0x00);
    EXPECT_EQ(host.Sfr(EIF), 0);
    EXPECT_EQ(host.Sfr(STATUS), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, ExtInt, ::testing::ValuesIn(AllBuilds),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });

} // namespace

} // namespace extint_test
