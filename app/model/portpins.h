#pragma once
// The external levels of the port pins (CpuState.PortPins) as bytes.

#include <cstdint>

#include "app/model/vars.h"

// Bit i is 1 when pin i of the port is high.
inline uint8_t PortPinsByte(unsigned port) {
    const uint8_t(&pins)[8] = CpuState.PortPins[port & 3];
    uint8_t byte = 0;
    for (unsigned i = 0; i < 8; ++i)
        byte = static_cast<uint8_t>(byte | (pins[i] != 0 ? 1u << i : 0u));
    return byte;
}
