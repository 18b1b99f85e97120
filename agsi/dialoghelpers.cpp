/*
 * Turns what the user types or clicks in a dialog into SFR and VTR writes through the host's
 * callbacks, and refuses port changes whose latch holds a pin low. The edit helpers read the
 * current value with ReadSfr and give it to the entry parser; a negative parse result skips the
 * write. WriteSfrAndRefresh uses a file-level busy flag, so a watch that its own writes fire does
 * not run it again.
 */
#include "agsi/dialoghelpers.h"

#include "agsi/dialogs.h"
#include "agsi/plugin.h"

namespace agsi {

const char *const PortErrorText = "You have tried to modify a port pin\nwhich is configured as output!\n";

namespace {
// True only while one WriteSfrAndRefresh call runs.
bool WriteSfrAndRefreshBusy = false;
} // namespace

int PortError() {
    // Repaints first; the beep and the box each appear only if the toolkit supplies them, and the
    // result is -1 either way.
    HostCallbacks.AgsiUpdateWindows();
    if (const DialogToolkit *toolkit = InstalledDialogToolkit()) {
        if (toolkit->beep) toolkit->beep();
        if (toolkit->showError) toolkit->showError("Port error", PortErrorText);
    }
    return -1;
}

uint32_t ReadSfr(uint32_t sfr, uint32_t mask) {
    uint32_t current = 0, previous = 0;
    HostCallbacks.AgsiReadSFR(sfr, &current, &previous, mask);
    // The host's previous value is discarded, so with the default mask 0xFF only the low byte
    // comes back.
    return current & mask;
}

int EditToSfr(EditField &edit, uint32_t sfr) {
    const int32_t value = ParseByteEntry(edit, ReadSfr(sfr));
    if (value < 0) return -1;
    return HostCallbacks.AgsiWriteSFR(sfr, static_cast<uint32_t>(value), 0xFF);
}

int EditToSfrPair(EditField &edit, uint32_t lowSfr, uint32_t highSfr) {
    // With high 0x12 and low 0x34 the parser gets 0x1234 (4660).
    const uint32_t previous = ReadSfr(highSfr) * 256 + ReadSfr(lowSfr);
    const int32_t value = ParseWordEntry(edit, previous);
    if (value < 0) return -1;
    // 0x1234 writes 0x34 to lowSfr and then 0x12 to highSfr; the result of the low write is
    // dropped.
    HostCallbacks.AgsiWriteSFR(lowSfr, value & 0xFF, 0xFF);
    return HostCallbacks.AgsiWriteSFR(highSfr, (value >> 8) & 0xFF, 0xFF);
}

int SetSfrBit(uint32_t sfr, uint32_t mask, bool on) {
    // The 0xFF or 0 is applied only under the mask: mask 0x04 with on changes bit 2 alone.
    return HostCallbacks.AgsiWriteSFR(sfr, on ? 0xFF : 0, mask);
}

int SetVtrBit(Vtr vtr, uint32_t mask, bool on) {
    const uint32_t value = ReadVtr(vtr);
    // Read, modify, write, because WriteVtr takes no mask.
    return WriteVtr(vtr, on ? value | mask : value & ~mask);
}

int CheckPortPin(uint32_t portSfr, uint32_t mask) {
    return ReadSfr(portSfr, mask) == 0 ? PortError() : 0;
}

int CheckPortPins(uint32_t portSfr, uint32_t levels) {
    const uint32_t latch = ReadSfr(portSfr);
    // With levels 0x05 and latch 0xFC, 0x05 & 0x03 is 0x01, so the box is shown.
    return (levels & ~latch & 0xFF) != 0 ? PortError() : 0;
}

void WriteSfrAndRefresh(uint32_t sfr) {
    if (WriteSfrAndRefreshBusy) return;
    WriteSfrAndRefreshBusy = true;
    uint8_t byte = static_cast<uint8_t>(ReadSfr(sfr));
    // The byte goes out through data memory, is read back, and that read-back value is written as
    // the SFR before the repaint.
    HostCallbacks.AgsiWriteMemory(AGSI_SPACE_DATA + sfr, 1, &byte);
    HostCallbacks.AgsiReadMemory(AGSI_SPACE_DATA + sfr, 1, &byte);
    HostCallbacks.AgsiWriteSFR(sfr, byte, 0xFF);
    HostCallbacks.AgsiUpdateWindows();
    WriteSfrAndRefreshBusy = false;
}

} // namespace agsi
