// The I/O ports P0 to P3: each a latch (the SFR the program writes) and pins (a VTR the host's user drives),
// combined as the quasi-bidirectional 8051 port: a pin whose latch bit is 0 is held low, the program reads
// latch AND pins. Port 1 bits 0 to 3 are shared with the compare outputs of timer 2 (compareoutput.h).
#pragma once

#include <cstdint>

namespace agsi {

// Host watches: the program reads or writes a latch, the user or a script writes the pins.
void Port0ReadWatch();
void Port0WriteWatch();
void Port0PinWatch();
void Port1ReadWatch();
void Port1WriteWatch();
void Port1PinWatch();
void Port2ReadWatch();
void Port2WriteWatch();
void Port2PinWatch();
void Port3ReadWatch();
void Port3WriteWatch();
void Port3PinWatch();

// Writes made on a port's behalf (its dialog, the compare unit): the port's own watch for that register
// is off during the write, so it does not take the write for the program's or the user's.
void WritePortLatch(int port, uint8_t value, uint8_t mask = 0xFF);
void WritePortPins(int port, uint32_t value);

// The pin levels known to the ports become the pin VTRs' initial value (0xFF).
void ForgetKnownPins();

} // namespace agsi
