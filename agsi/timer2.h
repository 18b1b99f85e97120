// The 8052-style timer 2: a 16-bit timer or counter with auto-reload or capture, the inputs T2 and T2EX,
// and at every overflow the pulse that clocks serial channel 0.
#pragma once

namespace agsi {

void Timer2Callback();
// One pulse per overflow to serial channel 0.
void Timer2BaudOverflow();

void Timer2StateReset();

} // namespace agsi
