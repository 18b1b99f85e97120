#pragma once
// Timer 2 with the compare/capture unit: reload from CRCL/CRCH, four compare/capture channels
// (CRC and CC1 to CC3) with compare outputs on port 1 pins 0 to 3 and capture inputs CC0 to CC3.

#include <cstdint>

struct Timer2CCSimType {
    uint8_t CcuPrescale = 0; // clock periods in the current group of 24
    uint8_t CcuLastT2 = 1;   // pin levels at the previous tick
    uint8_t CcuLastT2EX = 1;
    uint8_t CcuLastMatch[4] = {0, 0, 0, 0}; // compare match seen by the previous compare call
    uint8_t CcuLastCc[4] = {1, 1, 1, 1};    // capture-input levels at the previous tick

    bool operator==(const Timer2CCSimType &) const = default;
};
// Not reset by the simulator reset.
extern Timer2CCSimType Timer2CCSim;

// One clock period of the compare/capture timer and its four channels; CcReloadPulse tells whether
// the timer overflowed in it. Takes the step's write of a low compare register it captures on.
void Timer2CCTick();
// `clocks` clock periods at once (same result as that many ticks).
void Timer2CCRun(unsigned clocks);

void ResetTimer2CCUnit();
