#include "agsi/watchdog.h"

namespace agsi {

void WdconWriteWatch() {}
void TimedAccessWatch() {}
void WatchdogCallback() {}
void WatchdogStateReset() {}

} // namespace agsi
