// The reset of all peripherals (AgsiEntry code 3): reset values of the build's SFRs and VTRs and the state
// of every peripheral model.
#pragma once

#include "agsi/vtr.h"

#include <cstdint>

namespace agsi {

// 1, or 0 when any SFR or VTR write of the reset failed (the reset still runs to its end).
uint32_t ResetAllPeripherals();

// The reset's writes, also used by the models' own state resets: a failed write makes the result 0.
void ResetSfr(uint32_t sfr, uint32_t value, uint32_t mask = 0xFF);
void ResetVtr(Vtr vtr, uint32_t value);

} // namespace agsi
