/*
 * Runs timer 1 over a batch of clock periods and returns its overflows. The prescaler moves with a
 * step of 4 or 12, chosen by CKCON bit 0x10. With TR1 set and the gate open, the timer takes the
 * prescaled counts, or as a counter one falling edge of T1. TimerCount applies them in modes 0 to
 * 2, sets TF1 on overflow, and T1OverflowPulse reports an overflow in the run's last period.
 */
#include "app/model/timer1sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"
#include "app/model/timer0sim.h"

Timer1SimType Timer1Sim;

unsigned Timer1RunFull(unsigned clocks) {
    if (clocks == 0) return 0;
    Timer1SimType &s = Timer1Sim;
    const uint8_t tmod = SimConfig.Tmod->Value;
    const uint8_t tcon = SimConfig.Tcon->Value;

    bool lastCounts = false;
    // Constant steps let the compiler turn the divisions into shifts and multiplications.
    const unsigned prescaled = (SimConfig.Ckcon->Value & 0x10)
                                   ? AdvancePrescaler(s.Timer1Prescale, 12, 4, clocks, lastCounts)
                                   : AdvancePrescaler(s.Timer1Prescale, 12, 12, clocks, lastCounts);

    unsigned counts = 0;
    bool countsInLastPeriod = lastCounts;
    if (tcon & 0x40) { // TR1
        const bool gateOpen = !(tmod & 0x80) || CpuState.PinLevels[PIN_GATE1] == 0;
        if (tmod & 0x40) {
            // Counter: only the first clock period of the run can see an edge of T1.
            const uint8_t pin = CpuState.PinLevels[PIN_T1];
            if (gateOpen && s.Timer1LastT1 == 1 && pin == 0) counts = 1;
            s.Timer1LastT1 = pin;
            // The edge is seen only in the run's first period, which is also its last only when
            // clocks is 1.
            countsInLastPeriod = clocks == 1;
        } else if (gateOpen) {
            counts = prescaled;
        }
    }

    const uint8_t mode = (tmod >> 4) & 0x03;
    if (counts == 0 || mode == 3) { // mode 3 holds the count
        CpuState.T1OverflowPulse = 0;
        return 0;
    }
    bool lastOverflowed = false;
    // Mode 1 with TH1:TL1 at 0xFFFE and 2 counts ends at 0x10000: one overflow, both registers 0,
    // and lastOverflowed true.
    const unsigned overflows =
        TimerCount(mode, SimConfig.Tl1->Value, SimConfig.Th1->Value, counts, lastOverflowed);
    if (overflows != 0) SimConfig.Tcon->Value |= 0x80; // TF1
    CpuState.T1OverflowPulse = (lastOverflowed && countsInLastPeriod) ? 1 : 0;
    return overflows;
}

void Timer1Tick() {
    Timer1Run(1);
}

void ResetTimer1Unit() {
    Timer1Sim = Timer1SimType{};
}
