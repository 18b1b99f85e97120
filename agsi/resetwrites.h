// The writes of the reset of all peripherals, also used by the models' own state resets: a failed write
// makes the reset's result 0.
#pragma once

#include "agsi/vtr.h"

#include <cstdint>

namespace agsi {

void StartResetWrites();
void ResetSfr(uint32_t sfr, uint32_t value, uint32_t mask = 0xFF);
void ResetVtr(Vtr vtr, uint32_t value);
// 1, or 0 when any write since the start failed.
uint32_t ResetWritesResult();

} // namespace agsi
