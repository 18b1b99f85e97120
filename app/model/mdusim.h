#pragma once
// The multiplication/division unit (MD0..MD5, ARCON): the order in which the program writes the
// operands selects the operation, the unit computes for a fixed number of clock periods and the
// read of the last result register ends the operation. It learns of the program's accesses only
// through the step's access record (StepAccesses) and takes those it uses.

#include <cstdint>

struct MduSimType {
    uint8_t MduSequence = 0;    // state of the write-sequence machine (0..14)
    uint16_t MduCycle = 0;      // clock periods the current operation has run
    uint8_t MduDone = 0;        // 1 once the current operation has delivered its result
    uint8_t MduError = 0;       // copied into MDEF at every tick
    uint8_t MduOverflow = 0;    // copied into MDOV at every tick
    uint16_t MduShiftCount = 0; // shift count of the current normalization or shift
    uint32_t MduResult = 0;     // result of the current normalization or shift
    uint8_t MduNoShift = 0;     // 1 when the normalization needed no shift

    bool operator==(const MduSimType &) const = default;
};
extern MduSimType MduSim;

// One clock period of the unit.
void MduTick();
// `clocks` clock periods at once (same result as that many ticks).
void MduRun(unsigned clocks);
// Back to idle; registers, MduState, the overflow and the shift values stay.
void MduReset();

// One clock period of each operation, called by MduTick.
void MduDiv32();
void MduDiv16();
void MduMul16();
void MduNormalize();
void MduShift();

void ResetMduUnit();
