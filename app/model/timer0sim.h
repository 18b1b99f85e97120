#pragma once
// Timer 0 of the simulated core: an MCS-51 timer/counter in modes 0 to 3 selected by TMOD.

#include <cstdint>

#include "app/model/simconfig.h"

struct Timer0SimType {
    uint8_t Timer0Prescale = 0; // clock periods of the current group of 12
    uint8_t Timer0LastT0 = 1;   // level of pin T0 seen by the last counter-function call

    bool operator==(const Timer0SimType &) const = default;
};
// Not reset by the simulator reset, so the prescaler phase carries across resets.
extern Timer0SimType Timer0Sim;

// One clock period of timer 0.
void Timer0Tick();
// `clocks` clock periods of timer 0 at once (same result as that many ticks).
inline void Timer0Run(unsigned clocks);
// The same, every case; Timer0Run takes the most common one itself.
void Timer0RunFull(unsigned clocks);

// `counts` counts of timer 0 or 1 in mode 0, 1 or 2 on the register pair at once, with the result
// of counting one by one. Returns the number of overflows; `lastOverflowed` tells whether the last
// count overflowed.
inline unsigned TimerCount(uint8_t mode, uint8_t &tl, uint8_t &th, unsigned counts, bool &lastOverflowed) {
    switch (mode) {
    case 0: { // 13 bits: TH and TL bits 4..0; TL bits 7..5 stay until an overflow clears all of TL
        const unsigned end = (th << 5 | (tl & 0x1Fu)) + counts;
        const unsigned overflows = end >> 13;
        const unsigned value = end & 0x1FFF;
        tl = static_cast<uint8_t>((overflows != 0 ? 0 : tl & 0xE0) | (value & 0x1F));
        th = static_cast<uint8_t>(value >> 5);
        lastOverflowed = overflows != 0 && value == 0;
        return overflows;
    }
    case 1: {
        const unsigned end = (th << 8 | tl) + counts;
        const unsigned overflows = end >> 16;
        tl = static_cast<uint8_t>(end);
        th = static_cast<uint8_t>(end >> 8);
        lastOverflowed = overflows != 0 && (end & 0xFFFF) == 0;
        return overflows;
    }
    default: { // mode 2: 8 bits, reloaded from TH at each overflow
        const unsigned untilOverflow = 0x100u - tl;
        if (counts < untilOverflow) {
            tl = static_cast<uint8_t>(tl + counts);
            lastOverflowed = false;
            return 0;
        }
        const unsigned reloadPeriod = 0x100u - th;
        unsigned phase = counts - untilOverflow; // counts after the first overflow
        unsigned overflows = 1;
        if (phase >= reloadPeriod) {
            overflows += phase / reloadPeriod;
            phase %= reloadPeriod;
        }
        tl = static_cast<uint8_t>(th + phase);
        lastOverflowed = phase == 0;
        return overflows;
    }
    }
}

void ResetTimer0Unit();

// True when `clocks` more clock periods take a prescaler at `prescale` (below 12) past no count:
// counts fall on multiples of 4 (fast bit set in CKCON) or of 12.
inline bool PrescalerWithoutCount(unsigned prescale, unsigned clocks, bool fast) {
    const unsigned next = prescale + clocks;
    return fast ? (next >> 2) == (prescale >> 2) : next < 12;
}

// Most steps end before the prescaler reaches a count; the timer function (a counter samples its
// pin in every run) then only moves the prescaler on, here, without the call.
inline void Timer0Run(unsigned clocks) {
    uint8_t &prescale = Timer0Sim.Timer0Prescale;
    if (!(SimConfig.Tmod->Value & 0x04) &&
        PrescalerWithoutCount(prescale, clocks, SimConfig.Ckcon->Value & 0x08)) {
        prescale = static_cast<uint8_t>(prescale + clocks);
        return;
    }
    Timer0RunFull(clocks);
}
