#include "app/model/timer0sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"

Timer0SimType Timer0Sim;

namespace {
constexpr uint8_t kTR0 = 0x10, kTF0 = 0x20, kTR1 = 0x40, kTF1 = 0x80;
}

void Timer0RunFull(unsigned clocks) {
    if (clocks == 0) return;
    Timer0SimType &s = Timer0Sim;
    const uint8_t tmod = SimConfig.Tmod->Value;
    uint8_t &tcon = SimConfig.Tcon->Value;

    bool lastCounts = false;
    // Constant steps let the compiler turn the divisions into shifts and multiplications.
    const unsigned prescaled = (SimConfig.Ckcon->Value & 0x08)
                                   ? AdvancePrescaler(s.Timer0Prescale, 12, 4, clocks, lastCounts)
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
        if (counts == 0) return; // most steps: the prescaler only
        bool lastOverflowed = false;
        if (TimerCount(mode, SimConfig.Tl0->Value, SimConfig.Th0->Value, counts, lastOverflowed) != 0)
            tcon |= kTF0;
        return;
    }
    // Mode 3: TL0 is an 8-bit timer; TH0 a second one, run by TR1 at timer 0's prescaled rate.
    uint8_t &tl = SimConfig.Tl0->Value;
    const unsigned tlEnd = tl + counts;
    tl = static_cast<uint8_t>(tlEnd);
    if (tlEnd > 0xFF) tcon |= kTF0;
    if (tcon & kTR1) {
        uint8_t &th = SimConfig.Th0->Value;
        const unsigned thEnd = th + prescaled;
        th = static_cast<uint8_t>(thEnd);
        if (thEnd > 0xFF) tcon |= kTF1;
    }
}

void Timer0Tick() {
    Timer0Run(1);
}

void ResetTimer0Unit() {
    Timer0Sim = Timer0SimType{};
}
