#include "agsi/clock.h"

namespace agsi {

void ClockCallback() {}
void ClockReset() {}

} // namespace agsi
