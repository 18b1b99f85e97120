// What the dialogs' handlers share for writing what the user typed or clicked into SFRs and VTRs.
#pragma once

#include "agsi/numberentry.h"
#include "agsi/vtr.h"

#include <cstdint>

namespace agsi {

// The SFR's current value under the mask (the plug-in's own read runs no read watch).
uint32_t ReadSfr(uint32_t sfr, uint32_t mask = 0xFF);

// The typed byte into the SFR: -1 when the entry was refused, else the result of the write.
int EditToSfr(EditField &edit, uint32_t sfr);
// The typed 16-bit value into two SFRs, low byte first: -1 when refused, else the result of the last write.
int EditToSfrPair(EditField &edit, uint32_t lowSfr, uint32_t highSfr);
// Sets (on) or clears the mask's bits of the SFR; the result of the write.
int SetSfrBit(uint32_t sfr, uint32_t mask, bool on);
// Sets or clears the mask's bits of the VTR; the result of the write.
int SetVtrBit(Vtr vtr, uint32_t mask, bool on);

// The "Port error" box (a pin set to 1 while its latch holds it low), when a toolkit is installed; -1.
int PortError();
// 0 when the pin (mask) may be changed by the user, or -1 after the "Port error" box when its latch bit
// is 0 (the pin is driven low as an output).
int CheckPortPin(uint32_t portSfr, uint32_t mask);
// The same for new levels of a whole port: -1 when any pin set to 1 has its latch bit 0.
int CheckPortPins(uint32_t portSfr, uint32_t levels);

// Rewrites the SFR's value through the host's memory and SFR interfaces and asks the host to repaint;
// a call made while one is under way (from a watch its own write ran) does nothing.
void WriteSfrAndRefresh(uint32_t sfr);

extern const char *const PortErrorText;

} // namespace agsi
