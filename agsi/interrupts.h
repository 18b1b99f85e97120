// The interrupt sources each build declares, in declaration order. The host keeps the pointers.
#pragma once

#include "agsi/agsi.h"

namespace agsi {

extern const InterruptDefinition *const EskerInterrupts[19];
extern const InterruptDefinition *const BrennaInterrupts[16];
extern const InterruptDefinition *const DunmereInterrupts[16];
extern const InterruptDefinition *const ArvelInterrupts[7];
extern const InterruptDefinition *const CorrinInterrupts[2];

} // namespace agsi
