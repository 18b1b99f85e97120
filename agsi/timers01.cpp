#include "agsi/timers01.h"

namespace agsi {

void Timer0Callback() {}
void Timer1Callback() {}
void Timer0StateReset() {}
void Timer1StateReset() {}

} // namespace agsi
