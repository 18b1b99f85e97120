/*
 * Accumulates the reset's outcome: every SFR or VTR write ANDs its host result into one flag that
 * StartResetWrites sets back to 1.
 */
#include "agsi/resetwrites.h"

#include "agsi/plugin.h"

namespace agsi {

namespace {
uint32_t ResetResult = 1;
} // namespace

void StartResetWrites() {
    ResetResult = 1;
}

void ResetSfr(uint32_t sfr, uint32_t value, uint32_t mask) {
    ResetResult &= HostCallbacks.AgsiWriteSFR(sfr, value, mask);
}

void ResetVtr(Vtr vtr, uint32_t value) {
    ResetResult &= WriteVtr(vtr, value);
}

uint32_t ResetWritesResult() {
    return ResetResult & 1;
}

} // namespace agsi
