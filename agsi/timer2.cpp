#include "agsi/timer2.h"

namespace agsi {

void Timer2Callback() {}
void Timer2StateReset() {}

} // namespace agsi
