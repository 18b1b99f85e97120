// Power management: keeps the STATUS bits HIP and LIP equal to the interrupt level in service.
#pragma once

namespace agsi {

// Watch on EIE, IE, TCON, EIF, SCON0, SCON1, T2CON, T2IF and WDCON.
void PmuCallback();
// Runs the callback while EA is set (the clock model calls this after every instruction, so no host timer
// of its own is needed and STATUS follows a return from an interrupt at once).
void PmuServeRequest();

} // namespace agsi
