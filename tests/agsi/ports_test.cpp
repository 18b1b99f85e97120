// The I/O ports through the host: latch AND pins on a program read, pins following latch writes, a pin
// raised against a low latch falling back with "Port error", and port 1's bits held by the compare unit.
#include "agsi/compareoutput.h"
#include "agsi/dialogs.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ports_test {

namespace {

constexpr uint32_t P0 = 0x80, P1 = 0x90, P2 = 0xA0, P3 = 0xB0;
const uint32_t Latches[4] = {P0, P1, P2, P3};
const char *const Pins[4] = {"PORT0", "PORT1", "PORT2", "PORT3"};

std::vector<std::string> Boxes;
const agsi::DialogToolkit Recorder{nullptr, nullptr, [](const char *caption, const char *text) {
                                       Boxes.push_back(caption + (":" + std::string(text)));
                                   }};
const std::string PortErrorBox =
    "Port error:You have tried to modify a port pin\nwhich is configured as output!\n";

class Ports : public ModelTest {
  protected:
    void SetUp() override {
        Boxes.clear();
        agsi::InstallDialogToolkit(&Recorder);
        StartModels(host, PluginBuild::Esker);
    }
    void TearDown() override {
        agsi::InstallDialogToolkit(nullptr);
        agsi::ResetCompareOutputStates();
        ModelTest::TearDown();
    }
};

TEST_F(Ports, PinsStayHighThroughInitialisationAndTheFirstReset) {
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(host.Vtr(Pins[p]), 0xFFu) << Pins[p];
        EXPECT_EQ(host.ProgramReadSfr(Latches[p]), 0xFF) << Pins[p];
    }
    EXPECT_EQ(host.Reset(), 1u);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(host.Vtr(Pins[p]), 0xFFu) << "a reset leaves the pins as they are";
}

TEST_F(Ports, EdgeCasesOnEveryPort) {
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(Pins[p]);
        // Latch 0xF0, pins high: the program reads latch AND pins.
        host.ProgramWriteSfr(Latches[p], 0xF0);
        EXPECT_EQ(host.Vtr(Pins[p]), 0xF0u);
        host.UserWriteVtr(Pins[p], 0xF0);
        EXPECT_EQ(host.ProgramReadSfr(Latches[p]), 0xF0);
        // A low latch drives its pins low; raising the latch leaves them low until the user raises them.
        host.ProgramWriteSfr(Latches[p], 0x00);
        EXPECT_EQ(host.Vtr(Pins[p]), 0u);
        host.ProgramWriteSfr(Latches[p], 0xFF);
        EXPECT_EQ(host.Vtr(Pins[p]), 0u);
        EXPECT_EQ(host.ProgramReadSfr(Latches[p]), 0x00);
        host.UserWriteVtr(Pins[p], 0xA5);
        EXPECT_EQ(host.Vtr(Pins[p]), 0xA5u);
        EXPECT_EQ(host.ProgramReadSfr(Latches[p]), 0xA5);
        // Pins driven high against a low latch fall back, with one box.
        host.ProgramWriteSfr(Latches[p], 0x0F);
        Boxes.clear();
        host.UserWriteVtr(Pins[p], 0xFF);
        EXPECT_EQ(host.Vtr(Pins[p]), 0x0Fu);
        EXPECT_EQ(Boxes, std::vector<std::string>{PortErrorBox});
        // Lowering a pin under a high latch is no error.
        Boxes.clear();
        host.UserWriteVtr(Pins[p], 0x0E);
        EXPECT_EQ(host.Vtr(Pins[p]), 0x0Eu);
        EXPECT_TRUE(Boxes.empty());
    }
}

// Every latch write writes the pins (the known pins AND the latch), also when they do not change.
TEST_F(Ports, EveryLatchWriteWritesThePins) {
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(Pins[p]);
        std::vector<uint32_t> written;
        host.writes.clear();
        for (uint8_t latch : {0xFF, 0xFF, 0x3C, 0x3C, 0xFF})
            host.ProgramWriteSfr(Latches[p], latch);
        for (const auto &w : host.writes)
            if (w.toVtr && w.target == host.VtrHandleOf(Pins[p])) written.push_back(w.value);
        EXPECT_EQ(written, (std::vector<uint32_t>{0xFF, 0xFF, 0x3C, 0x3C, 0x3C}));
    }
}

TEST_F(Ports, WithoutAToolkitTheErrorShowsNothingAndThePinStillFallsBack) {
    agsi::InstallDialogToolkit(nullptr);
    host.ProgramWriteSfr(P2, 0x00);
    host.UserWriteVtr("PORT2", 0xFF);
    EXPECT_EQ(host.Vtr("PORT2"), 0u);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(Ports, CompareChannelsHoldPort1Bits) {
    struct Case {
        const char *what;
        agsi::CompareOutput state;
        uint8_t latchAfter, pinsAfter;
        bool error;
    };
    // Channel 1 (bit 1); P1 and PORT1 start at 0xFF, the program writes 0x00 and then raises every pin.
    const Case cases[] = {
        {"mode_0_owns_the_latch_bit", agsi::CompareMode0, 0x02, 0x02, true},
        {"mode_1_latch_is_a_shadow", agsi::CompareMode1, 0x00, 0x02, true},
        {"no_compare_ordinary_bit", agsi::NoCompare, 0x00, 0x00, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        agsi::SetCompareOutputState(1, c.state);
        fresh.ProgramWriteSfr(P1, 0x00);
        EXPECT_EQ(fresh.Sfr(P1), c.latchAfter);
        EXPECT_EQ(fresh.Vtr("PORT1"), c.pinsAfter);
        Boxes.clear();
        fresh.UserWriteVtr("PORT1", 0xFF);
        EXPECT_EQ(fresh.Vtr("PORT1"), c.pinsAfter) << "the other pins fall back";
        EXPECT_EQ(Boxes.size(), c.error ? 1u : 0u);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
        agsi::ResetCompareOutputStates();
    }
}

// The pin watch writes the allowed pins back at every write by the user, also when nothing falls back,
// with its own watch off (the host runs no watch of it again); under "-h" it writes nothing.
TEST_F(Ports, ThePinWatchWritesTheAllowedPinsEveryTime) {
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(Pins[p]);
        host.ProgramWriteSfr(Latches[p], 0x3C);
        for (const uint32_t pins : {0x3Cu, 0x3Cu, 0x14u, 0xFFu}) {
            host.writes.clear();
            host.UserWriteVtr(Pins[p], pins);
            ASSERT_EQ(host.writes.size(), 1u);
            EXPECT_TRUE(host.writes[0].toVtr);
            EXPECT_EQ(host.writes[0].target, host.VtrHandleOf(Pins[p]));
            EXPECT_EQ(host.writes[0].value, pins & 0x3C);
        }
    }
}

// Every value of every pin VTR, 32 bits wide, over latches of every kind, with and without "-h" and with
// the compare unit holding port 1 bits: the pins end as the latch allows (as written under "-h"), a
// program read gives latch AND pins, and no host rule is broken.
TEST(PortsBadInput, EveryPinValueInBothModes) {
    const agsi::CompareOutput states[] = {agsi::CompareMode0, agsi::CompareMode1, agsi::NoCompare,
                                          agsi::CompareMode1};
    for (const char *config : {"", "-h"}) {
        SCOPED_TRACE(config);
        AgsiTestHost host;
        StartModels(host, PluginBuild::Esker, config);
        for (int channel = 0; channel < 4; ++channel)
            agsi::SetCompareOutputState(channel, states[channel]);
        for (int p = 0; p < 4; ++p)
            for (uint64_t v = 0; v < 0x140; ++v) {
                const uint32_t value = v < 0x100 ? uint32_t(v) : uint32_t(v * 0x9E3779B1u);
                host.ProgramWriteSfr(Latches[p], static_cast<uint8_t>(v * 29));
                host.UserWriteVtr(Pins[p], value);
                const uint32_t pins = host.Vtr(Pins[p]);
                const uint8_t latch = host.Sfr(Latches[p]);
                const uint8_t shadow = p == 1 ? agsi::Port1ShadowBits() : 0;
                EXPECT_EQ(pins, *config ? value : ((latch | shadow) & value)) << Pins[p] << " " << value;
                EXPECT_EQ(host.ProgramReadSfr(Latches[p]), latch & pins & 0xFF) << Pins[p] << " " << value;
            }
        EXPECT_EQ(host.violations, std::vector<std::string>{});
        agsi::ResetCompareOutputStates();
    }
}

TEST(PortsUnderH, NoWatchWritesAPinAndReadsStillCombine) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Esker, "-h");
    host.ProgramWriteSfr(P0, 0x0F);
    EXPECT_EQ(host.Vtr("PORT0"), 0xFFu);
    host.UserWriteVtr("PORT0", 0xF3);
    EXPECT_EQ(host.Vtr("PORT0"), 0xF3u);
    EXPECT_EQ(host.ProgramReadSfr(P0), 0x03);
    EXPECT_EQ(host.violations, std::vector<std::string>{});
}

TEST(PortsBadInput, PinsDrivenHighAgainstLowLatchesOnAllPortsOfEveryBuildWithPorts) {
    for (PluginBuild b :
         {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel, PluginBuild::Dunmere}) {
        AgsiTestHost host;
        StartModels(host, b);
        for (int round = 0; round < 100; ++round)
            for (int p = 0; p < 4; ++p) {
                host.ProgramWriteSfr(Latches[p], static_cast<uint8_t>(round * 37 + p));
                host.UserWriteVtr(Pins[p], 0xFF);
                EXPECT_EQ(host.Vtr(Pins[p]), static_cast<uint8_t>(round * 37 + p) & host.Vtr(Pins[p]));
                EXPECT_EQ(host.Vtr(Pins[p]) & ~host.Sfr(Latches[p]) & 0xFFu, 0u);
            }
        EXPECT_EQ(host.violations, std::vector<std::string>{}) << AgsiTestHost::BuildName(b);
    }
}

} // namespace

} // namespace ports_test
