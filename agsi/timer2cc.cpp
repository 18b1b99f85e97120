#include "agsi/timer2cc.h"

namespace agsi {

void Timer2CCCallback() {}
void CaptureOnWriteCrcl() {}
void CaptureOnWriteCcl1() {}
void CaptureOnWriteCcl2() {}
void CaptureOnWriteCcl3() {}
void Timer2CCStateReset() {}

} // namespace agsi
