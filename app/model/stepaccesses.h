#pragma once
// The SFRs that the current step's instruction wrote and read through its operands (one of each
// at most), kept apart from the access marks: the interpreter fills the record, the peripheral
// units read it (an SBUF write, an MDU register access, a capture-register write). A unit takes
// the access it acts on, so that the later clock periods of the same step do not act on it again;
// the marks stay as the instruction left them, so that a data breakpoint the user set on SBUF,
// SBUF1, MD0..MD5 or ARCON still fires (one that a unit consumed could never fire).

#include "app/model/VexoTypes.h"

struct StepAccessRecord {
    CpuSfrType *SfrWritten = nullptr;
    CpuSfrType *SfrRead = nullptr;
};
// Emptied by the step after the units ran, and when the settings change.
inline StepAccessRecord StepAccesses;

// True when the step wrote `sfr` and no unit took that write yet; takes it.
inline bool TakeSfrWrite(const CpuSfrType &sfr) {
    if (StepAccesses.SfrWritten != &sfr) return false;
    StepAccesses.SfrWritten = nullptr;
    return true;
}
inline bool TakeSfrRead(const CpuSfrType &sfr) {
    if (StepAccesses.SfrRead != &sfr) return false;
    StepAccesses.SfrRead = nullptr;
    return true;
}
