// Input pins as the simulated core sees them. Port reads: an instruction that reads a port as its
// operand sees the latch AND the pins; a read-modify-write instruction reads the latch, as on the
// 8051. Counter and gate inputs start high, like the port pins.
#include "tests/model/sim_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class PortPins : public SimFixture {
  protected:
    // `code` at address 0 after a reset; port 1 latch 0xFF, pins 0x0F; A and the carry as given.
    void Prepare(const std::vector<uint8_t> &code, uint8_t acc = 0, bool carry = false) {
        ProjectSettings.Architecture = ARCH_GARRET;
        CodeMemory.clear();
        CodeMemory.resize(0x100);
        std::copy(code.begin(), code.end(), CodeMemory.begin());
        SimReset();
        Sfr(SfrAddrSP) = 0x07;
        Sfr(0x90) = 0xFF;
        for (int pin = 0; pin < 8; ++pin)
            CpuState.PortPins[1][pin] = pin < 4 ? 1 : 0;
        Acc() = acc;
        Psw() = carry ? 0x80 : 0x00;
        Ram(0x00) = 0x30; // R0
    }
};

TEST_F(PortPins, OperandReadsSeeLatchAndPins) {
    const struct {
        const char *name;
        std::vector<uint8_t> code;
        uint8_t acc;
        bool carry;
        uint8_t (*result)();
        uint8_t expected;
    } cases[] = {
        {"MOV A,P1", {0xE5, 0x90}, 0x00, false, [] { return Acc(); }, 0x0F},
        {"MOV 30h,P1", {0x85, 0x90, 0x30}, 0x00, false, [] { return Ram(0x30); }, 0x0F},
        {"MOV R1,P1", {0xA9, 0x90}, 0x00, false, [] { return Ram(0x01); }, 0x0F},
        {"MOV @R0,P1", {0xA6, 0x90}, 0x00, false, [] { return Ram(0x30); }, 0x0F},
        {"ADD A,P1", {0x25, 0x90}, 0x01, false, [] { return Acc(); }, 0x10},
        {"SUBB A,P1", {0x95, 0x90}, 0x10, false, [] { return Acc(); }, 0x01},
        {"ORL A,P1", {0x45, 0x90}, 0x30, false, [] { return Acc(); }, 0x3F},
        {"ANL A,P1", {0x55, 0x90}, 0x3C, false, [] { return Acc(); }, 0x0C},
        {"XRL A,P1", {0x65, 0x90}, 0xFF, false, [] { return Acc(); }, 0xF0},
        {"XCH A,P1", {0xC5, 0x90}, 0x55, false, [] { return Acc(); }, 0x0F},
        {"PUSH P1", {0xC0, 0x90}, 0x00, false, [] { return Ram(0x08); }, 0x0F},
        {"CJNE A,P1 equal", {0xB5, 0x90, 0x10}, 0x0F, false, [] { return uint8_t(CpuState.Pc); }, 0x03},
        {"JB P1.7 not taken", {0x20, 0x97, 0x10}, 0x00, false, [] { return uint8_t(CpuState.Pc); }, 0x03},
        {"JNB P1.7 taken", {0x30, 0x97, 0x10}, 0x00, false, [] { return uint8_t(CpuState.Pc); }, 0x13},
        {"MOV C,P1.7", {0xA2, 0x97}, 0x00, false, [] { return uint8_t(Psw() >> 7); }, 0},
        {"ORL C,P1.7", {0x72, 0x97}, 0x00, false, [] { return uint8_t(Psw() >> 7); }, 0},
        {"ANL C,/P1.7", {0xB0, 0x97}, 0x00, true, [] { return uint8_t(Psw() >> 7); }, 1},
    };
    for (const auto &c : cases) {
        Prepare(c.code, c.acc, c.carry);
        SimStep();
        EXPECT_EQ(c.result(), c.expected) << c.name;
    }
}

TEST_F(PortPins, ReadModifyWriteReadsTheLatch) {
    const struct {
        const char *name;
        std::vector<uint8_t> code;
        bool carry;
        uint8_t latch; // P1 after the step (reading the pins 0x0F would give another value)
    } cases[] = {
        {"ORL P1,#0", {0x43, 0x90, 0x00}, false, 0xFF},
        {"ORL P1,A", {0x42, 0x90}, false, 0xFF},
        {"ANL P1,#0xFF", {0x53, 0x90, 0xFF}, false, 0xFF},
        {"XRL P1,#0x80", {0x63, 0x90, 0x80}, false, 0x7F},
        {"INC P1", {0x05, 0x90}, false, 0x00},
        {"DEC P1", {0x15, 0x90}, false, 0xFE},
        {"DJNZ P1", {0xD5, 0x90, 0x00}, false, 0xFE},
        {"CPL P1.7", {0xB2, 0x97}, false, 0x7F},
        {"CLR P1.0", {0xC2, 0x90}, false, 0xFE},
        {"SETB P1.7", {0xD2, 0x97}, false, 0xFF},
        {"MOV P1.0,C", {0x92, 0x90}, true, 0xFF},
        {"JBC P1.7", {0x10, 0x97, 0x10}, false, 0x7F},
    };
    for (const auto &c : cases) {
        Prepare(c.code, 0x00, c.carry);
        SimStep();
        EXPECT_EQ(Sfr(0x90), c.latch) << c.name;
    }
    // JBC tests the latch bit: taken although pin 7 is low.
    EXPECT_EQ(CpuState.Pc, 0x13u);
}

// The core decides where the ports are; the pins follow the port, not the address 0x90.
TEST_F(PortPins, PortsMovedByTheCoreReadTheirPins) {
    SfrAddrP1 = 0xE8;
    UpdateSimConfig();
    Prepare({0xE5, 0xE8, 0xF5, 0x30, 0xE5, 0x90}); // MOV A,0xE8; MOV 30h,A; MOV A,0x90
    Sfr(0xE8) = 0xFF;
    SimStep();
    SimStep();
    SimStep();
    EXPECT_EQ(Ram(0x30), 0x0F);
    EXPECT_EQ(Acc(), 0xFF); // 0x90 is no port now: its latch alone
}

// Every port by its own pins; with all pins high (the reset state) a read gives the latch.
TEST_F(PortPins, EachPortReadsItsOwnPinsAndHighPinsChangeNothing) {
    const uint8_t ports[4] = {0x80, 0x90, 0xA0, 0xB0};
    for (int port = 0; port < 4; ++port) {
        Prepare({0xE5, ports[port]});
        Sfr(ports[port]) = 0xA5;
        for (auto &pins : CpuState.PortPins)
            std::fill(std::begin(pins), std::end(pins), 1);
        SimStep();
        EXPECT_EQ(Acc(), 0xA5) << "port " << port << " after reset";
        Prepare({0xE5, ports[port]});
        Sfr(ports[port]) = 0xFF;
        for (int other = 0; other < 4; ++other)
            for (int pin = 0; pin < 8; ++pin)
                CpuState.PortPins[other][pin] = other == port ? (0x3C >> pin) & 1 : 0;
        SimStep();
        EXPECT_EQ(Acc(), 0x3C) << "port " << port;
    }
}

// A timer in counter mode counts no edge that no pin made: not at the program's start, not after a
// reset (the pins and the timer's remembered level are both kept).
TEST_F(PortPins, CounterSeesNoEdgeAtStartOrAfterReset) {
    // MOV TMOD,#0x05; SETB TR0; NOP x4
    const std::vector<uint8_t> code = {0x75, 0x89, 0x05, 0xD2, 0x8C, 0x00, 0x00, 0x00, 0x00};
    for (int run = 0; run < 2; ++run) {
        ProjectSettings.Architecture = ARCH_GARRET;
        CodeMemory.clear();
        CodeMemory.resize(0x100);
        std::copy(code.begin(), code.end(), CodeMemory.begin());
        CpuState.Peripherals[PI_TIMER0].Enabled = 1;
        SimReset();
        for (int step = 0; step < 6; ++step)
            SimStep();
        EXPECT_EQ(Sfr(0x8A), 0) << (run == 0 ? "at the start" : "after a reset");
    }
    // A pin pulled low between steps is one edge.
    CpuState.PinLevels[PIN_T0] = 0;
    SimStep();
    EXPECT_EQ(Sfr(0x8A), 1);
}

} // namespace
