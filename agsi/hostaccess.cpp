/*
 * Turns the host's SFR and memory callbacks into byte reads and writes: SFR access goes through
 * the host accessor, memory reads tag a masked address with its space, and data addresses above
 * 0xFF read as 0 and are never written.
 */
#include "agsi/hostaccess.h"

#include "agsi/plugin.h"

namespace agsi {

uint8_t ReadSfr(uint32_t sfr) {
    uint32_t current = 0, previous = 0;
    // The host also reports a previous value, which is dropped; only the current one, cut to 8
    // bits, is returned.
    HostCallbacks.AgsiReadSFR(sfr, &current, &previous, 0xFF);
    return static_cast<uint8_t>(current);
}

namespace {
uint8_t ReadByte(uint32_t address) {
    uint8_t value = 0;
    if (!HostCallbacks.AgsiReadMemory(address, 1, &value)) return 0;
    return value;
}
} // namespace

uint8_t ReadSfrImage(uint32_t sfr) {
    return ReadByte(AGSI_SPACE_DATA | (sfr & 0xFF));
}

uint8_t ReadCode(uint32_t address) {
    return ReadByte(AGSI_SPACE_CODE | (address & 0xFFFFFF));
}

uint8_t ReadData(uint32_t address) {
    return address > 0xFF ? 0 : ReadByte(AGSI_SPACE_DATA | address);
}

void WriteData(uint32_t address, uint8_t value) {
    if (address <= 0xFF) HostCallbacks.AgsiWriteMemory(AGSI_SPACE_DATA | address, 1, &value);
}

void WriteSfr(uint32_t sfr, uint32_t value, uint32_t mask) {
    HostCallbacks.AgsiWriteSFR(sfr, value, mask);
}

void WriteSfrIfChanged(uint32_t sfr, uint8_t updated, uint8_t read, uint32_t mask) {
    if ((updated & mask) != (read & mask)) HostCallbacks.AgsiWriteSFR(sfr, updated, mask);
}

} // namespace agsi
