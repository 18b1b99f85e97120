// The multiplication/division unit: operations selected by the write order, their results and
// durations, errors of out-of-order writes, and the end of an operation by the result read.
#include "tests/model/periph_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include "app/model/mdusim.h"
#include "app/model/stepaccesses.h"

namespace {

constexpr uint8_t MDEF = 0x80, MDOV = 0x40;

class MduTest : public PeriphFixture {
  protected:
    // One instruction that writes an MDU register; its step ticks the unit once.
    static void Write(int md, uint8_t value) {
        CpuSfrType &sfr = SfrAt(Address(md));
        sfr.Value = value;
        StepAccesses.SfrWritten = &sfr;
        MduTick();
    }
    static void ReadResult(int md) {
        StepAccesses.SfrRead = &SfrAt(Address(md));
        MduTick();
    }
    // md 0..5, or 6 for ARCON.
    static uint8_t Address(int md) {
        const uint8_t addresses[7] = {SfrAddrMD0, SfrAddrMD1, SfrAddrMD2,  SfrAddrMD3,
                                      SfrAddrMD4, SfrAddrMD5, SfrAddrARCON};
        return addresses[md];
    }
    static uint32_t Md32() {
        return Sfr(SfrAddrMD0) | Sfr(SfrAddrMD1) << 8 | Sfr(SfrAddrMD2) << 16 |
               uint32_t(Sfr(SfrAddrMD3)) << 24;
    }
    static uint16_t Md54() { return static_cast<uint16_t>(Sfr(SfrAddrMD4) | Sfr(SfrAddrMD5) << 8); }
};

constexpr int ARCON = 6;

struct OperationCase {
    std::string name;
    std::vector<std::pair<int, uint8_t>> writes; // in program order
    int duration;                                // clock periods after the starting write
    uint32_t md32;                               // MD3..MD0 when done
    uint16_t md54;                               // MD5:MD4 when done
    uint8_t arcon;                               // ARCON when done
    uint8_t state;                               // MduState when done
    int endsOn;                                  // register whose read ends the operation
};

TEST_F(MduTest, OperationsGiveTheirResultsAfterTheirDuration) {
    const std::vector<OperationCase> cases = {
        {"32/16 division",
         {{0, 0x78}, {1, 0x56}, {2, 0x34}, {3, 0x12}, {4, 0x10}, {5, 0x00}},
         16,
         0x01234567,
         0x0008,
         0x00,
         4,
         5},
        {"32/16 division by 0",
         {{0, 0x78}, {1, 0x56}, {2, 0x34}, {3, 0x12}, {4, 0x00}, {5, 0x00}},
         16,
         0x12345678,
         0x0000,
         MDOV,
         4,
         5},
        {"16/16 division", {{0, 0x39}, {1, 0x30}, {4, 0x10}, {5, 0x00}}, 8, 0x00000303, 0x0009, 0x00, 5, 5},
        {"16/16 division by 0",
         {{0, 0x39}, {1, 0x30}, {4, 0x00}, {5, 0x00}},
         8,
         0x00003039,
         0x0000,
         MDOV,
         5,
         5},
        {"multiplication", {{0, 0x34}, {4, 0x00}, {1, 0x12}, {5, 0x01}}, 9, 0x00123400, 0x0100, MDOV, 6, 3},
        {"small multiplication",
         {{0, 0x10}, {4, 0x10}, {1, 0x00}, {5, 0x00}},
         9,
         0x00000100,
         0x0010,
         0x00,
         6,
         3},
        {"shift right by 4",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0x80}, {ARCON, 0x24}},
         5,
         0x08000000,
         0,
         0x20,
         10,
         3},
        {"shift left by 3", {{0, 0x01}, {1, 0}, {2, 0}, {3, 0}, {ARCON, 0x03}}, 5, 0x00000008, 0, 0x00, 9, 3},
        {"normalization", {{0, 0}, {1, 0}, {2, 0x01}, {3, 0}, {ARCON, 0x00}}, 11, 0x80000000, 0, 15, 12, 3},
        {"normalization without shift",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0x80}, {ARCON, 0x00}},
         3,
         0x80000000,
         0,
         MDOV,
         12,
         3},
        // 32 shifts of a zero operand land in SLR.
        {"normalization of 0",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {ARCON, 0x00}},
         19,
         0x00000000,
         0,
         0x20,
         12,
         3},
    };
    for (const OperationCase &c : cases) {
        SetUp();
        MduReset();
        Sfr(SfrAddrMD4) = Sfr(SfrAddrMD5) = 0;
        for (const auto &[md, value] : c.writes)
            Write(md, value);
        Repeat(c.duration - 1, MduTick);
        EXPECT_EQ(MduSim.MduDone, 0) << c.name << ": done early";
        MduTick();
        EXPECT_EQ(MduSim.MduDone, 1) << c.name;
        EXPECT_EQ(Md32(), c.md32) << c.name;
        EXPECT_EQ(Md54(), c.md54) << c.name;
        EXPECT_EQ(Sfr(SfrAddrARCON), c.arcon) << c.name;
        EXPECT_EQ(CpuState.MduState, c.state) << c.name;

        Repeat(3, MduTick);
        EXPECT_EQ(Md32(), c.md32) << c.name << ": result kept until read";
        ReadResult(c.endsOn);
        EXPECT_EQ(MduSim.MduSequence, 0) << c.name << ": the read ends the operation";
    }
}

// A core may place MD0..MD5 and ARCON elsewhere: once the settings are updated the unit takes the
// operands and gives the result there.
TEST_F(MduTest, UnitUsesTheRegistersWhereTheCorePlacesThem) {
    uint8_t address = 0xE9;
    for (uint8_t *sfr :
         {&SfrAddrMD0, &SfrAddrMD1, &SfrAddrMD2, &SfrAddrMD3, &SfrAddrMD4, &SfrAddrMD5, &SfrAddrARCON})
        *sfr = address++;
    UpdateSimConfig();
    MduReset();
    for (const auto &[md, value] :
         std::vector<std::pair<int, uint8_t>>{{0, 0x39}, {1, 0x30}, {4, 0x10}, {5, 0x00}})
        Write(md, value); // 16/16 division
    Repeat(8, MduTick);
    EXPECT_EQ(MduSim.MduDone, 1);
    EXPECT_EQ(Md32(), 0x00000303u);
    EXPECT_EQ(Md54(), 0x0009);
    ReadResult(5);
    EXPECT_EQ(MduSim.MduSequence, 0);
    for (uint8_t standard = 0xF9; standard != 0; ++standard)
        EXPECT_EQ(Sfr(standard), 0) << std::hex << int(standard);
}

TEST_F(MduTest, WritingDuringADivisionAbandonsItWithOneClockOfError) {
    for (int md : {1, 2, 3, 4, 5}) {
        SetUp();
        MduReset();
        for (int i = 0; i < 6; ++i)
            Write(i, static_cast<uint8_t>(0x11 * (i + 1)));
        Repeat(4, MduTick);
        Write(md, 0x99);
        MduTick(); // the abort state raises the error
        EXPECT_EQ(MduSim.MduSequence, 0) << "MD" << md;
        MduTick();
        EXPECT_TRUE(Sfr(SfrAddrARCON) & MDEF) << "MD" << md;
        MduTick();
        EXPECT_FALSE(Sfr(SfrAddrARCON) & MDEF) << "MD" << md << ": the error shows for one clock period";
        Repeat(20, MduTick);
        EXPECT_EQ(Sfr(SfrAddrMD0), 0x11) << "MD" << md << ": no result delivered";
    }
}

TEST_F(MduTest, RewritingMd0RestartsWithAnErrorUntilArconIsRead) {
    Write(0, 1);
    Write(1, 2);
    Write(0, 3); // out of order
    Repeat(5, MduTick);
    EXPECT_EQ(MduSim.MduSequence, 1);
    EXPECT_TRUE(Sfr(SfrAddrARCON) & MDEF);
    // The restarted sequence still works.
    Write(1, 0);
    Write(4, 3);
    Write(5, 0);
    Repeat(8, MduTick);
    EXPECT_EQ(Sfr(SfrAddrMD0), 1); // 3 / 3
    EXPECT_TRUE(Sfr(SfrAddrARCON) & MDEF);
    StepAccesses.SfrRead = &SfrAt(SfrAddrARCON);
    MduTick();
    MduTick();
    EXPECT_FALSE(Sfr(SfrAddrARCON) & MDEF);
}

// An ARCON write while another operation runs starts no count of its own: the counters are cleared
// only in states 0 and 1, so a shift started during a division goes on with the division's count, and
// with the shift values an earlier shift left.
TEST_F(MduTest, ShiftStartedDuringAnOperationContinuesItsCount) {
    struct Case {
        const char *name;
        int ticksBeforeArcon; // clock periods of the division before the ARCON write
        int ticksAfter;
        uint32_t md32;
        uint8_t state;
        uint8_t sequence;
    };
    const Case cases[] = {
        // The division has counted 2 when the shift starts; the earlier shift of 1 place completes at
        // count 3, two clock periods later, with the result it computed then, and MD3's read ends it.
        {"early", 1, 2, 0x20000000u, 9, 0},
        // Past that count the shift never completes: the registers keep the operands and MD3's read
        // does not end the operation.
        {"late", 5, 20, 0x00000001u, 1, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An earlier shift leaves its values behind: 1 place, result 0x20000000.
        Write(0, 0);
        Write(1, 0);
        Write(2, 0);
        Write(3, 0x40);
        Write(ARCON, 0x21); // right by 1
        Repeat(10, MduTick);
        ReadResult(3);
        ASSERT_EQ(Md32(), 0x20000000u);
        ASSERT_EQ(MduSim.MduSequence, 0);

        for (int i = 0; i < 6; ++i)
            Write(i, static_cast<uint8_t>(i == 0 ? 0x01 : 0));
        Repeat(c.ticksBeforeArcon, MduTick);
        Write(ARCON, 0x04); // left by 4, during the division
        Repeat(c.ticksAfter, MduTick);
        EXPECT_EQ(Md32(), c.md32);
        EXPECT_EQ(CpuState.MduState, c.state);
        ReadResult(3);
        EXPECT_EQ(MduSim.MduSequence, c.sequence);
    }
}

TEST_F(MduTest, ResetIdlesTheMachineAndKeepsRegistersAndOverflow) {
    for (int i = 0; i < 6; ++i)
        Write(i, static_cast<uint8_t>(i < 4 ? 0x55 : 0));
    Repeat(16, MduTick); // division by 0: overflow
    MduReset();
    EXPECT_EQ(MduSim.MduSequence, 0);
    EXPECT_EQ(Sfr(SfrAddrMD0), 0x55);
    MduTick();
    EXPECT_TRUE(Sfr(SfrAddrARCON) & MDOV);
}

} // namespace
