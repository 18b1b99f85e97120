#include "app/model/timer0sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"

Timer0SimType Timer0Sim;

namespace {
constexpr uint8_t kTR0 = 0x10, kTF0 = 0x20, kTR1 = 0x40, kTF1 = 0x80;
}

bool TimerCountStep(uint8_t mode, uint8_t &tl, uint8_t &th) {
    switch (mode) {
    case 0: // 13 bits: the upper three bits of TL survive a carry into TH, not an overflow
        if (th == 0xFF && (tl & 0x1F) == 0x1F) {
            th = 0;
            tl = 0;
            return true;
        }
        if ((tl & 0x1F) < 0x1F) {
            ++tl;
        } else {
            tl &= 0xE0;
            ++th;
        }
        return false;
    case 1:
        if (th == 0xFF && tl == 0xFF) {
            th = 0;
            tl = 0;
            return true;
        }
        if (tl < 0xFF) {
            ++tl;
        } else {
            tl = 0;
            ++th;
        }
        return false;
    default: // mode 2: 8 bits with reload from TH
        if (tl < 0xFF) {
            ++tl;
            return false;
        }
        tl = th;
        return true;
    }
}

void Timer0Run(unsigned clocks) {
    if (clocks == 0) return;
    Timer0SimType &s = Timer0Sim;
    const uint8_t tmod = SimSfrValue(SfrAddrTMOD);
    uint8_t &tcon = SimSfrValue(SfrAddrTCON);
    uint8_t &tl = SimSfrValue(SfrAddrTL0);
    uint8_t &th = SimSfrValue(SfrAddrTH0);

    bool lastCounts = false;
    // Constant steps let the compiler turn the divisions into multiplications.
    const unsigned prescaled = (SimSfrValue(SfrAddrCKCON) & 0x08) ? AdvancePrescaler(s.Timer0Prescale, 12, 4, clocks, lastCounts)
                                                                : AdvancePrescaler(s.Timer0Prescale, 12, 12, clocks, lastCounts);

    unsigned counts = 0;
    if (tcon & kTR0) {
        // The gate holds the timer while its pin is non-zero.
        const bool gateOpen = !(tmod & 0x08) || CpuState.PinLevels[PIN_GATE0] == 0;
        if (tmod & 0x04) {
            // Counter: a falling edge of T0. Pins change only between steps, so only the first
            // clock period of the run can see one.
            const uint8_t pin = CpuState.PinLevels[PIN_T0];
            if (gateOpen && s.Timer0LastT0 == 1 && pin == 0) counts = 1;
            s.Timer0LastT0 = pin;
        } else if (gateOpen) {
            counts = prescaled;
        }
    }

    const uint8_t mode = tmod & 0x03;
    if (mode != 3) {
        for (unsigned i = 0; i < counts; ++i)
            if (TimerCountStep(mode, tl, th)) tcon |= kTF0;
        return;
    }
    // Mode 3: TL0 is an 8-bit timer; TH0 a second one, run by TR1 at timer 0's prescaled rate.
    for (unsigned i = 0; i < counts; ++i)
        if (++tl == 0) tcon |= kTF0;
    if (tcon & kTR1)
        for (unsigned i = 0; i < prescaled; ++i)
            if (++th == 0) tcon |= kTF1;
}

void Timer0Tick() {
    Timer0Run(1);
}

void ResetTimer0Unit() {
    Timer0Sim = Timer0SimType{};
}
