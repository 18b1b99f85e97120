#include "agsi/pmu.h"

namespace agsi {

void PmuCallback() {}

} // namespace agsi
