// Typed access to the host for the models: SFR values, memory bytes and the "write back what changed" rule.
#pragma once

#include <cstdint>

namespace agsi {

// The SFR's current value through the host's accessor.
uint8_t ReadSfr(uint32_t sfr);
// A byte of the host's memory image (no accessor, no watches); 0 where the host refuses the read.
uint8_t ReadSfrImage(uint32_t sfr);
uint8_t ReadCode(uint32_t address);
uint8_t ReadData(uint32_t address);
void WriteData(uint32_t address, uint8_t value);
void WriteSfr(uint32_t sfr, uint32_t value, uint32_t mask = 0xFF);
// Writes the new bits under mask only when they differ from the value the update read, so a model never
// loses an update to a value the host held before.
void WriteSfrIfChanged(uint32_t sfr, uint8_t updated, uint8_t read, uint32_t mask = 0xFF);

} // namespace agsi
