// The reset of all peripherals (AgsiEntry code 3): reset values of the build's SFRs and VTRs and the state
// of every peripheral model.
#pragma once

#include <cstdint>

namespace agsi {

// 1, or 0 when any SFR or VTR write of the reset failed (the reset still runs to its end).
uint32_t ResetAllPeripherals();

} // namespace agsi
