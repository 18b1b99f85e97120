// A compiled program (fixtures/pins) reads the input pins that the windows set between steps: port 1
// pins through moves, a bit test and ANL A, while its read-modify-writes keep to the latch; T0 edges
// counted by timer 0 in counter mode; the gate input of timer 0. The port reads, the counted pulses
// and whether the gated timer counted are checked against the reference simulator s51 as well.
#include "tests/model/sim_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/BuiltinCore.h"
#include "app/model/hexfile.h"
#include "tests/platform/temp_folder.h"

namespace {

std::string FixturePath(const std::string &name) {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/model/fixtures/pins/" + name;
}

uint32_t SymbolAddress(const std::string &symbol) {
    std::ifstream map(FixturePath("pins.map"));
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string space, address, name;
        if (fields >> space >> address >> name && space == "C:" && name == symbol)
            return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// What the test does to the pins at each call of sync(), in the program's order.
enum class Pin { Port1, T0, Gate0 };
struct PinChange {
    Pin pin;
    uint8_t level; // the port's pins byte, or 0/1
};
const PinChange kChanges[] = {
    {Pin::Port1, 0x0F}, {Pin::Port1, 0xFF}, {Pin::Port1, 0xA5}, {Pin::Port1, 0xFF},
    {Pin::T0, 0},       {Pin::T0, 1},       {Pin::T0, 0},       {Pin::T0, 1},
    {Pin::T0, 0},       {Pin::T0, 1},       {Pin::Gate0, 1},    {Pin::Gate0, 0},
};

// The results the program stores at 0x30 (port reads), 0x40 (TL0 counting T0) and 0x48 (TL0 gated).
struct Results {
    std::vector<uint8_t> seen, counts, gated;
    uint8_t p1 = 0;
};

Results Collect(const uint8_t *iram, uint8_t p1) {
    return {{iram + 0x30, iram + 0x37}, {iram + 0x40, iram + 0x46}, {iram + 0x48, iram + 0x4A}, p1};
}

class PinsProgram : public SimFixture {
  protected:
    // Runs the program to done() in the simulator, changing the pins at each sync().
    static Results RunOurs() {
        const uint32_t sync = SymbolAddress("_sync"), done = SymbolAddress("_done");
        EXPECT_NE(sync, 0u);
        ProjectSettings.Architecture = ARCH_GARRET;
        EXPECT_TRUE(ReadHexImage(FixturePath("pins.ihx"), CodeMemory).Ok);
        ApplyBuiltinCore();
        SimReset();
        CpuState.Peripherals[PI_TIMER0].Enabled = 1;
        UpdateSimConfig();
        std::size_t next = 0;
        for (long steps = 0; CpuState.Pc != done && steps < 200000; ++steps) {
            if (CpuState.Pc == sync && next < std::size(kChanges)) {
                const PinChange &change = kChanges[next++];
                if (change.pin == Pin::Port1)
                    for (int i = 0; i < 8; ++i)
                        CpuState.PortPins[1][i] = (change.level >> i) & 1;
                else
                    CpuState.PinLevels[change.pin == Pin::T0 ? PIN_T0 : PIN_GATE0] = change.level;
            }
            SimStep();
        }
        EXPECT_EQ(CpuState.Pc, done);
        EXPECT_EQ(next, std::size(kChanges));
        uint8_t iram[256];
        for (int a = 0; a < 256; ++a)
            iram[a] = CpuState.Iram[a].Value;
        return Collect(iram, SfrAt(0x90).Value);
    }
};

TEST_F(PinsProgram, ProgramReadsThePinsSetBetweenSteps) {
    const Results r = RunOurs();
    // P1 with pins 0x0F: MOV, JNB P1.7, ANL A; then XRL and CLR on the latch (0x7E, not 0x8E); pins
    // 0xA5: MOV and JNB P1.0; all pins high: the latch.
    EXPECT_EQ(r.seen, (std::vector<uint8_t>{0x0F, 0, 0x0C, 0x7E, 0xA5, 1, 0xFF}));
    EXPECT_EQ(r.p1, 0xFF);
    // Falling edges of T0 count, rising ones do not.
    EXPECT_EQ(r.counts, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3}));
    // The gate holds timer 0 while its pin is high and lets it count while it is low.
    EXPECT_EQ(r.gated[0], 0);
    EXPECT_GT(r.gated[1], 0);
}

// s51 with the same pin changes at the same places (T0 is P3.4, the gate input INT0 is P3.2).
// The gate is where the two disagree: this simulator's timer counts while its gate pin is 0, s51's (as
// an 8051's) while INT0 is 1. s51 gets the opposite gate level, so that both hold the timer in the
// first spin and let it count in the second; only whether each spin counted is compared, since the
// timer counts the core's clock periods, fewer per instruction on Garret than on s51's 12-clock 8052.
TEST_F(PinsProgram, PortReadsAndCountedPulsesMatchTheReferenceSimulator) {
    if (std::system("command -v s51 >/dev/null 2>&1") != 0) GTEST_SKIP() << "s51 is not installed";
    const uint32_t sync = SymbolAddress("_sync"), done = SymbolAddress("_done");
    char line[64];
    std::snprintf(line, sizeof line, "break 0x%x\nrun\n", sync);
    std::string commands = line;
    uint8_t p3 = 0xFF;
    for (const PinChange &change : kChanges) {
        const uint8_t mask = change.pin == Pin::T0 ? 0x10 : 0x04;
        const bool high = change.pin == Pin::Gate0 ? change.level == 0 : change.level != 0;
        if (change.pin != Pin::Port1) p3 = high ? (p3 | mask) : (p3 & ~mask);
        std::snprintf(line, sizeof line, "set hw port[%d] 0x%02x\nrun\n", change.pin == Pin::Port1 ? 1 : 3,
                      change.pin == Pin::Port1 ? change.level : p3);
        if (&change == &kChanges[std::size(kChanges) - 1])
            std::snprintf(line, sizeof line, "set hw port[3] 0x%02x\ndelete\nbreak 0x%x\nrun\n", p3, done);
        commands += line;
    }
    commands += "di 0x30 0x4f\nds 0x90 0x90\nquit\n";
    const testing_support::TempFolder scratch;
    const std::string script = (scratch / "pins_s51.txt").string();
    std::ofstream(script) << commands;
    const std::string out = (scratch / "pins_s51.out").string();
    const std::string command =
        "timeout 60 s51 -t 8052 '" + FixturePath("pins.ihx") + "' <'" + script + "' >'" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Dump lines "0xAA b0 b1 ... b7  text": internal RAM 0x30..0x4F, then the SFR P1 at 0x90.
    uint8_t iram[256] = {};
    int p1 = -1;
    std::ifstream dump(out);
    std::string text;
    while (std::getline(dump, text)) {
        std::istringstream fields(text);
        std::string first, byte;
        if (!(fields >> first) || first.size() != 4 || first.rfind("0x", 0) != 0) continue;
        const unsigned address = static_cast<unsigned>(std::stoul(first, nullptr, 16));
        for (unsigned i = 0; i < 8 && fields >> byte && byte.size() == 2; ++i) {
            const uint8_t value = static_cast<uint8_t>(std::stoul(byte, nullptr, 16));
            if (address == 0x90)
                p1 = value;
            else if (address >= 0x30 && address < 0x50)
                iram[address + i] = value;
        }
    }
    ASSERT_GE(p1, 0) << "no SFR dump from s51:\n" << commands;
    const Results s51 = Collect(iram, static_cast<uint8_t>(p1));

    const Results ours = RunOurs();
    EXPECT_EQ(ours.seen, s51.seen);
    EXPECT_EQ(ours.p1, s51.p1);
    // s51 counts T0 at the rising edge, the simulator at the falling one: after each whole pulse
    // (low, then high again) both have counted it.
    for (int pulse = 0; pulse < 3; ++pulse)
        EXPECT_EQ(ours.counts[2 * pulse + 1], s51.counts[2 * pulse + 1]) << "pulse " << pulse;
    for (int spin = 0; spin < 2; ++spin)
        EXPECT_EQ(ours.gated[spin] != 0, s51.gated[spin] != 0) << "spin " << spin;
}

} // namespace
