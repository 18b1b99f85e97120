// The reset of all peripherals (entry code 3): what each build writes, in which order, and its result.
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct SfrWrite {
    uint32_t sfr, value, mask;
    bool operator==(const SfrWrite &) const = default;
};

std::vector<SfrWrite> SfrWrites(const AgsiTestHost &host) {
    std::vector<SfrWrite> out;
    for (const auto &w : host.writes)
        if (!w.toVtr) out.push_back({w.target, w.value, w.mask});
    return out;
}

bool Wrote(const AgsiTestHost &host, uint32_t sfr) {
    return std::any_of(host.writes.begin(), host.writes.end(),
                       [&](const auto &w) { return !w.toVtr && w.target == sfr; });
}

// The writes appear in this order (other writes may come between them).
void ExpectInOrder(const std::vector<SfrWrite> &actual, const std::vector<SfrWrite> &expected) {
    size_t at = 0;
    for (const SfrWrite &e : expected) {
        auto found = std::find(actual.begin() + at, actual.end(), e);
        ASSERT_NE(found, actual.end()) << std::hex << "missing or out of order: SFR 0x" << e.sfr << " := 0x"
                                       << e.value << " mask 0x" << e.mask;
        at = static_cast<size_t>(found - actual.begin()) + 1;
    }
}

class ResetOf : public ::testing::TestWithParam<PluginBuild> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.Load(GetParam())) << host.loadError;
        ASSERT_EQ(host.Init(""), 1u);
        host.writes.clear();
    }
    void TearDown() override { EXPECT_EQ(host.violations, std::vector<std::string>{}); }
    AgsiTestHost host;
};

TEST_P(ResetOf, WritesItsRegistersAndSucceeds) {
    const PluginBuild build = GetParam();
    const bool hasPorts = build != PluginBuild::Corrin;
    host.SetSfr(0x90, 0xFF);
    if (hasPorts) host.UserWriteVtr("PORT1", 0x5A); // under a high latch: the pins stay as written
    for (uint32_t port : {0x80u, 0x90u, 0xA0u, 0xB0u})
        host.SetSfr(port, 0x12);
    host.UserWriteVtr("EXTINT", 0x11);
    host.writes.clear(); // the external interrupts took the pins

    EXPECT_EQ(host.Reset(), 1u);

    const std::vector<SfrWrite> writes = SfrWrites(host);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), (SfrWrite{0x9D, 0, 0xFF})); // before the clock model's reset
    EXPECT_EQ(writes.back(), (SfrWrite{0xA8, 0, 0x80}));  // EA last
    EXPECT_EQ(host.Sfr(0xE9), 0);                         // STATUS
    for (uint32_t port : {0x80u, 0x90u, 0xA0u, 0xB0u})
        EXPECT_EQ(host.Sfr(port), hasPorts ? 0xFF : 0x12);
    EXPECT_EQ(Wrote(host, 0x80), hasPorts);
    // The user's pins stay as they are.
    if (hasPorts) {
        EXPECT_EQ(host.Vtr("PORT1"), 0x5Au);
    }
    EXPECT_EQ(host.Vtr("EXTINT"), 0x11u);
    // Extended interrupt control belongs to the builds that have INT2 to INT6.
    const bool extended = build != PluginBuild::Arvel && build != PluginBuild::Corrin;
    EXPECT_EQ(Wrote(host, 0xE8), extended);
    EXPECT_EQ(Wrote(host, 0xF8), extended);
    EXPECT_EQ(Wrote(host, 0x91), extended);
    // Serial channel 0: buffer empty, no byte waiting.
    if (hasPorts) {
        EXPECT_EQ(host.Sfr(0x99), 0);
        EXPECT_EQ(host.Vtr("S0IN"), 0xFFFFu);
    }
    const bool serial1 =
        build == PluginBuild::Esker || build == PluginBuild::Brenna || build == PluginBuild::Dunmere;
    EXPECT_EQ(Wrote(host, 0xC1), serial1);
    if (serial1) {
        EXPECT_EQ(host.Vtr("S1IN"), 0xFFFFu);
    }
    EXPECT_EQ(Wrote(host, 0xEC), build == PluginBuild::Esker);                                  // SPI
    EXPECT_EQ(Wrote(host, 0xF4), build == PluginBuild::Esker);                                  // I2C master
    EXPECT_EQ(Wrote(host, 0xF1), build == PluginBuild::Esker || build == PluginBuild::Dunmere); // I2C slave
}

TEST_P(ResetOf, ReportsAFailedWriteButStillRunsToItsEnd) {
    auto writesOfOneReset = [&](uint32_t expectedResult) {
        const int before = host.Attempts("AgsiWriteSFR") + host.Attempts("AgsiWriteVTR");
        EXPECT_EQ(host.Reset(), expectedResult);
        return host.Attempts("AgsiWriteSFR") + host.Attempts("AgsiWriteVTR") - before;
    };
    host.writes.clear();
    const int all = writesOfOneReset(1);
    // The latch writes' watches write the port pins first: those writes are the ports', not the reset's.
    int portPinWrites = 0;
    for (const auto &w : host.writes)
        if (w.toVtr) {
            const std::string name = host.FindVtr(w.target)->name;
            if (name.rfind("PORT", 0) != 0 || name.size() != 5) break;
            ++portPinWrites;
        }
    for (const char *function : {"AgsiWriteSFR", "AgsiWriteVTR"}) {
        if (GetParam() == PluginBuild::Corrin && std::string(function) == "AgsiWriteVTR")
            continue; // writes none
        SCOPED_TRACE(function);
        const bool vtr = std::string(function) == "AgsiWriteVTR";
        host.Refuse(function, host.Attempts(function) + 1 + (vtr ? portPinWrites : 0));
        EXPECT_EQ(writesOfOneReset(0), all);
        EXPECT_EQ(host.writes.back().target, 0xA8u);
    }
    EXPECT_EQ(writesOfOneReset(1), all);
}

INSTANTIATE_TEST_SUITE_P(Builds, ResetOf,
                         ::testing::Values(PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                           PluginBuild::Dunmere, PluginBuild::Corrin),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });

TEST(Reset, EskerWritesInItsOrder) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Esker));
    ASSERT_EQ(host.Init(""), 1u);
    host.writes.clear();
    ASSERT_EQ(host.Reset(), 1u);
    ExpectInOrder(
        SfrWrites(host),
        {
            {0x9D, 0, 0xFF}, // before the clock model's reset
            {0xE9, 0, 0xFF}, // STATUS
            {0x80, 0xFF, 0xFF}, {0x90, 0xFF, 0xFF}, {0xA0, 0xFF, 0xFF}, {0xB0, 0xFF, 0xFF},
            {0x87, 0, 0x80},    {0x98, 0, 0xFF},    {0x99, 0, 0xFF},                     // serial channel 0
            {0x87, 0, 0x40},    {0xC0, 0, 0xFF},    {0xC1, 0, 0xFF},                     // serial channel 1
            {0xEC, 0, 0xFF},    {0xEF, 0, 0xFF},    {0xED, 0, 0x07},    {0xEE, 0, 0xFF}, // SPI
            {0x88, 0, 0x0F},    {0xA8, 0, 0x05},    {0xB8, 0, 0x05},                     // interrupt control
            {0xE8, 0, 0x3F},    {0xF8, 0, 0x3F},    {0x91, 0, 0x1F},    {0xF4, 0, 0xFF},
            {0xF6, 0, 0xFF},    {0xF5, 0, 0x7F},    {0xF5, 0, 0x1F}, // I2C master
            {0xF7, 0, 0x7F},    {0xE8, 0, 0x40},    {0xF8, 0, 0x40},    {0x91, 0, 0x40},
            {0xF1, 0, 0x7F},    {0xF3, 0, 0xFF},    {0xF2, 0, 0x03},    {0xF2, 0, 0x01}, // I2C slave
            {0xE8, 0, 0x80},    {0xF8, 0, 0x80},    {0x91, 0, 0x80},    {0xA8, 0, 0x80}, // EA last
        });
    // VTRs: the port pins as they were (each latch write writes its pins), the timers' pins, S0IN,
    // UART0_OV, S1IN, UART1_OV, PORT_SPI, PORT_I2CM, PORT_I2CS, in that order.
    std::vector<std::pair<std::string, uint32_t>> vtrWrites;
    for (const auto &w : host.writes)
        if (w.toVtr) vtrWrites.emplace_back(host.FindVtr(w.target)->name, w.value);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"PORT0", 0xFF}, {"PORT1", 0xFF},  {"PORT2", 0xFF}, {"PORT3", 0xFF},  {"PORT_T0", 0},
        {"PORT_T1", 0},  {"S0IN", 0xFFFF}, {"UART0_OV", 0}, {"S1IN", 0xFFFF}, {"UART1_OV", 0},
        {"PORT_SPI", 0}, {"PORT_I2CM", 0}, {"PORT_I2CS", 0}};
    EXPECT_EQ(vtrWrites, expected);
}

// Bits outside a write's mask keep their value: interrupt enables of other sources survive.
TEST(Reset, ArvelKeepsEveryBitOutsideItsMasks) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Arvel));
    ASSERT_EQ(host.Init(""), 1u);
    host.SetSfr(0xA8, 0xFF); // IE
    host.SetSfr(0x88, 0xFF); // TCON
    host.SetSfr(0xE8, 0xFF); // EIE
    ASSERT_EQ(host.Reset(), 1u);
    EXPECT_EQ(host.Sfr(0xA8), 0x70); // EX0, ET0, EX1, ET1 and EA cleared
    EXPECT_EQ(host.Sfr(0x88), 0x00); // the timers' run and overflow bits too
    EXPECT_EQ(host.Sfr(0xE8), 0xFF); // not this build's to reset
}

} // namespace
