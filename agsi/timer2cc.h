// Timer 2 with compare/capture (Esker): a 16-bit timer with prescaler, three input modes and two reload
// modes, and four channels (CRC and CC1 to CC3) that compare or capture. Compare outputs drive port 1 pins
// 0 to 3 (their hold on the port: compareoutput.h); compare events set INT3F to INT6F.
#pragma once

namespace agsi {

// The update step: host timer callback and watch on the timer's registers and on PORT_T2CC.
void Timer2CCCallback();
// Capture on a write of the channel's low register (CCEN pair 11).
void CaptureOnWriteCrcl();
void CaptureOnWriteCcl1();
void CaptureOnWriteCcl2();
void CaptureOnWriteCcl3();

void Timer2CCStateReset();

} // namespace agsi
