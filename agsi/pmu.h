// Power management: keeps the STATUS bits HIP and LIP equal to the interrupt level in service.
#pragma once

namespace agsi {

// Watch on EIE, IE, TCON, EIF, SCON0, SCON1, T2CON, T2IF and WDCON.
void PmuCallback();

} // namespace agsi
