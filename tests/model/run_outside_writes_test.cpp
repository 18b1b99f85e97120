// SFRs written from outside the steps at a run's stretch end, as the windows' edits are: the units take
// them from the next step on, as the every-step form does when they are written between two steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/model/BuiltinCore.h"
#include "app/model/simrun.h"
#include "tests/model/sim_fixture.h"

namespace {

// Timer 0 in mode 2 counting its interrupts in RAM 30h; the main loop is SJMP $.
class RunOutsideWrites : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        ApplyBuiltinCore();
        CpuState.Peripherals[PI_TIMER0].Enabled = 1;
        Load({0x02, 0x00, 0x80}); // LJMP 0080h
        CodeMemory[0x0B] = 0x05;  // INC 30h; RETI
        CodeMemory[0x0C] = 0x30;
        CodeMemory[0x0D] = 0x32;
        CodeMemory[0x80] = 0x80; // SJMP $
        CodeMemory[0x81] = 0xFE;
        Sfr(SfrAddrTMOD) = 0x02;
        Sfr(SfrAddrIE) = 0x82;
    }
    // What the units left after the run: timer 0's count and flags, and the interrupts served.
    static std::vector<int> State() {
        return {Sfr(SfrAddrTL0), Sfr(SfrAddrTCON), Ram(0x30), int(CpuState.Pc)};
    }
};

int StretchEnds = 0;
bool StartTimer0AtTheFirstEnd(bool) {
    if (++StretchEnds == 1) SfrAt(SfrAddrTCON).Value |= 0x10; // TR0
    return true;
}

TEST_F(RunOutsideWrites, ATimerStartedAtAStretchEndRunsFromTheNextStep) {
    for (int i = 0; i < 2 * RefreshInstructions; ++i) {
        if (i == RefreshInstructions) Sfr(SfrAddrTCON) |= 0x10;
        SimStep();
    }
    const std::vector<int> everyStep = State();
    ASSERT_GT(everyStep[2], 0);

    SetUp();
    StretchEnds = 0;
    SimRunSteps(2 * RefreshInstructions, StartTimer0AtTheFirstEnd);
    EXPECT_EQ(StretchEnds, 2);
    EXPECT_EQ(State(), everyStep);
}

} // namespace
