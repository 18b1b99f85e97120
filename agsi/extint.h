// The external interrupts: the levels of the pins INT0 to INT6 (VTR EXTINT) become the request flags IE0,
// IE1 and INT2F to INT6F, by level or by edge as each build says; on entry of INT3 or INT4 their flag is
// cleared and, while the pin is still low, set again.
#pragma once

namespace agsi {

// Watch on EXTINT, EIE, EIF, IE and TCON.
void ExtIntCallback();

} // namespace agsi
