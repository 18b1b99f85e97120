// Interrupt arbitration and entry with the classic sources of the built-in core.
#include <algorithm>
#include <iterator>

#include "app/model/BuiltinCore.h"
#include "tests/model/sim_fixture.h"

namespace {

constexpr uint8_t TCON = 0x88, IE = 0xA8, IP = 0xB8, SCON = 0x98;
constexpr uint8_t IE0 = 0x02, TF0 = 0x20, EX0 = 0x01, ET0 = 0x02, ES = 0x10, EA = 0x80;
constexpr uint8_t RI = 0x01;

class Interrupts : public SimFixture {
  protected:
    // NOPs everywhere, RETI at every vector; the program starts at 0x80.
    void LoadVectors(uint8_t architecture = ARCH_GARRET) {
        Load({}, architecture, 0, 0x200);
        for (uint8_t vector : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B})
            CodeMemory[vector] = 0x32;
        ApplyBuiltinCore();
        CpuState.Pc = 0x80;
    }
};

TEST_F(Interrupts, NothingIsAcceptedWhileEaIsClear) {
    LoadVectors();
    Sfr(IE) = ET0;
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x81u);
    EXPECT_EQ(Sfr(TCON), TF0);
}

// Enable bits count from the step after they change, whether the program or a register window
// (between steps) writes them.
TEST_F(Interrupts, EnableChangesTakeEffectOnTheNextStep) {
    LoadVectors();
    const uint8_t enableExternal0[] = {0x75, IE, EA | EX0}; // MOV IE,#EA|EX0
    std::copy(std::begin(enableExternal0), std::end(enableExternal0), &CodeMemory[0x80]);
    Sfr(IE) = EA | ET0;
    Sfr(TCON) = IE0; // requesting, not enabled yet
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x83u);
    SimStep(); // enabled by the program
    EXPECT_EQ(CpuState.Pc, 0x03u);
    SimStep(); // RETI
    EXPECT_EQ(CpuState.Pc, 0x83u);

    Sfr(IE) = EA | ET0; // enabled from outside
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
    SimStep();    // RETI
    Sfr(IE) = EA; // disabled from outside
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x84u);
    EXPECT_EQ(Sfr(TCON), TF0);
}

TEST_F(Interrupts, EarlierSourceWinsAndTheOtherFollowsAfterReti) {
    LoadVectors();
    Sfr(IE) = EA | EX0 | ET0;
    Sfr(TCON) = IE0 | TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x03u);
    EXPECT_EQ(Sfr(TCON), TF0); // IE0 cleared on entry, TF0 waits
    EXPECT_EQ(CpuState.InServiceLow, 1);
    SimStep(); // RETI
    EXPECT_EQ(CpuState.Pc, 0x80u);
    EXPECT_EQ(CpuState.InServiceLow, 0);
    SimStep(); // accepted right after RETI
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
    EXPECT_EQ(Sfr(TCON), 0);
}

TEST_F(Interrupts, HighPriorityNestsInLowAndFirstRetiEndsOnlyTheHighLevel) {
    LoadVectors();
    CodeMemory[0x03] = 0x00; // the low routine runs on instead of returning
    Sfr(IE) = EA | EX0 | ET0;
    Sfr(IP) = ET0; // timer 0 high
    Sfr(TCON) = IE0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x03u);
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
    EXPECT_EQ(CpuState.InServiceHigh, 1);
    EXPECT_EQ(CpuState.InServiceLow, 1);
    SimStep(); // RETI of the high routine
    EXPECT_EQ(CpuState.Pc, 0x03u);
    EXPECT_EQ(CpuState.InServiceHigh, 0);
    EXPECT_EQ(CpuState.InServiceLow, 1);
}

TEST_F(Interrupts, LowRequestWaitsForTheHighRoutine) {
    LoadVectors();
    CodeMemory[0x0B] = 0x00; // high routine: NOP, then RETI
    CodeMemory[0x0C] = 0x32;
    Sfr(IE) = EA | EX0 | ET0;
    Sfr(IP) = ET0;
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
    Sfr(TCON) = IE0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0Cu); // not taken during the high routine
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x80u);
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x03u);
}

TEST_F(Interrupts, LevelStyleSourceReentersWhenItsRoutineLeavesTheRequest) {
    LoadVectors();
    Sfr(IE) = EA | ES;
    Sfr(SCON) = RI;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x23u);
    EXPECT_EQ(Sfr(SCON), RI); // no automatic clear
    SimStep();                // RETI
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x23u);
}

TEST_F(Interrupts, EntryOn24BitCorePushesThreeBytesAndRetiReturns) {
    LoadVectors(ARCH_FENWICK);
    CodeMemory.resize(0x20000);
    CpuState.Pc = 0x12345;
    Sfr(IE) = EA | ET0;
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
    EXPECT_EQ(Ram(0x08), 0x45);
    EXPECT_EQ(Ram(0x09), 0x23);
    EXPECT_EQ(Ram(0x0A), 0x01);
    EXPECT_EQ(CpuState.Iram[0x0A].Written, 1);
    EXPECT_EQ(SfrAt(SfrAddrSP).Written, 0);
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x12345u);
}

TEST_F(Interrupts, EntryStepIsTimedAsTheSkippedInstruction) {
    LoadVectors(ARCH_ARVEL);
    CodeMemory[0x80] = 0xA4; // MUL AB
    Sfr(IE) = EA | ET0;
    Sfr(TCON) = TF0;
    EXPECT_EQ(Step(), ClocksArvel[0xA4]);
    EXPECT_EQ(Clk80C51Periods, 48u);
    EXPECT_EQ(CpuState.Pc, 0x0Bu);
}

// A source whose bits did not resolve against the core is never read at SFR address 0: it never
// fires (enable or request unresolved) or is never high (priority unresolved).
TEST_F(Interrupts, SourcesWithUnresolvedBitsAreSkipped) {
    LoadVectors();
    CpuInterruptsType noEnable = CpuState.Interrupts[1];
    noEnable.EnableSfr = 0;
    noEnable.Vector = 0x40;
    CpuInterruptsType badBit = CpuState.Interrupts[1];
    badBit.RequestBit = 9;
    badBit.Vector = 0x50;
    CpuInterruptsType noPriority = CpuState.Interrupts[1];
    noPriority.PrioritySfr = 0;
    noPriority.Vector = 0x60;
    CpuState.Interrupts = {noEnable, badBit, noPriority};
    UpdateSimConfig();
    Sfr(IE) = 0xFF;
    Sfr(IP) = 0xFF;
    Sfr(TCON) = TF0;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x60u);
    EXPECT_EQ(CpuState.InServiceLow, 1);
    EXPECT_EQ(CpuState.InServiceHigh, 0);
}

} // namespace
