#include "agsi/serial.h"

namespace agsi {

void Sbuf0WriteWatch() {}
void S0InWatch() {}
void Uart0OverflowWatch() {}
void Uart0TimerCallback() {}
void Sbuf1WriteWatch() {}
void S1InWatch() {}
void Uart1OverflowWatch() {}
void Uart1TimerCallback() {}
void Uart0WatchesOff() {}
void Uart0WatchesOn() {}
void Uart0StateReset() {}
void Uart1WatchesOff() {}
void Uart1WatchesOn() {}
void Uart1StateReset() {}

} // namespace agsi
