#include "agsi/ports.h"

#include "agsi/compareoutput.h"
#include "agsi/dialoghelpers.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"
#include "agsi/vtr.h"

namespace agsi {

namespace {

struct Port {
    uint32_t latchSfr;
    Vtr pins;
};
constexpr Port PortTable[4] = {
    {sfr::P0, Vtr::PORT0}, {sfr::P1, Vtr::PORT1}, {sfr::P2, Vtr::PORT2}, {sfr::P3, Vtr::PORT3}};

// Cleared while a write on the port's behalf is under way.
bool PinWatchOn[4] = {true, true, true, true};
bool Port1WriteWatchOn = true;
// The pin levels the port last read from or wrote to its pin VTR (which starts at 0xFF).
uint32_t KnownPins[4] = {0xFF, 0xFF, 0xFF, 0xFF};

uint8_t Shadow(int port) {
    return port == 1 ? Port1ShadowBits() : 0;
}

void ReadWatch(int port) {
    const uint8_t latch = ReadSfr(PortTable[port].latchSfr);
    KnownPins[port] = ReadVtr(PortTable[port].pins);
    HostCallbacks.AgsiSetSFRReadValue(latch & KnownPins[port] & 0xFF);
}

// The pins become the known pins AND the latch, written at every latch write. The reset's latch writes
// of 0xFF therefore leave the pins as the user set them.
void WriteWatch(int port) {
    if (port == 1 && !Port1WriteWatchOn) return;
    uint32_t written = 0, previous = 0;
    HostCallbacks.AgsiReadSFR(PortTable[port].latchSfr, &written, &previous, 0xFF);
    uint8_t latch = static_cast<uint8_t>(written);
    // The reset writes the latch whole: the compare unit is reset with it.
    if (port == 1 && !ResetInProgress) {
        const uint8_t owned = Port1OwnedBits();
        latch = static_cast<uint8_t>((written & ~owned) | (previous & owned));
        if (owned) WritePortLatch(1, latch);
        latch |= Port1ShadowBits();
    }
    if (!OptionH) WritePortPins(port, KnownPins[port] & latch);
}

// A pin raised against a low latch falls back. The box blocks until answered where a toolkit shows it.
// The allowed pins are written back also when nothing fell back, as the write watch writes at every write.
void PinWatch(int port) {
    if (!PinWatchOn[port]) return;
    const uint8_t latch = ReadSfr(PortTable[port].latchSfr);
    const uint32_t pins = KnownPins[port] = ReadVtr(PortTable[port].pins);
    const uint32_t allowed = (latch | Shadow(port)) & pins;
    if (allowed != pins) PortError();
    if (!OptionH) WritePortPins(port, allowed);
}

} // namespace

void WritePortLatch(int port, uint8_t value, uint8_t mask) {
    if (port < 0 || port > 3) return;
    if (port != 1) {
        HostCallbacks.AgsiWriteSFR(PortTable[port].latchSfr, value, mask);
        return;
    }
    ScopedClear off(Port1WriteWatchOn);
    HostCallbacks.AgsiWriteSFR(sfr::P1, value, mask);
}

void WritePortPins(int port, uint32_t value) {
    if (port < 0 || port > 3) return;
    ScopedClear off(PinWatchOn[port]);
    WriteVtr(PortTable[port].pins, value);
    KnownPins[port] = value;
}

void ForgetKnownPins() {
    for (uint32_t &pins : KnownPins)
        pins = 0xFF;
}

void Port0ReadWatch() {
    ReadWatch(0);
}
void Port0WriteWatch() {
    WriteWatch(0);
}
void Port0PinWatch() {
    PinWatch(0);
}
void Port1ReadWatch() {
    ReadWatch(1);
}
void Port1WriteWatch() {
    WriteWatch(1);
}
void Port1PinWatch() {
    PinWatch(1);
}
void Port2ReadWatch() {
    ReadWatch(2);
}
void Port2WriteWatch() {
    WriteWatch(2);
}
void Port2PinWatch() {
    PinWatch(2);
}
void Port3ReadWatch() {
    ReadWatch(3);
}
void Port3WriteWatch() {
    WriteWatch(3);
}
void Port3PinWatch() {
    PinWatch(3);
}

} // namespace agsi
