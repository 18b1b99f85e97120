// The plug-in's virtual registers: one table for all builds; a build defines its subset and the host's
// handles are written back into the table (0 for a VTR the build does not define).
#pragma once

#include "agsi/agsi.h"

namespace agsi {

enum class Vtr {
    PORT0,
    PORT1,
    PORT2,
    PORT3,
    PORT_T0,
    PORT_T1,
    PORT_T2,
    PORT_T2CC,
    UART0_OV,
    S0IN,
    S0OUT,
    UART1_OV,
    S1IN,
    S1OUT,
    PORT_SPI,
    EXTINT,
    PMU,
    PORT_I2CM,
    PORT_I2CS,
    Count
};

extern VtrDefinition VtrDefinitions[static_cast<int>(Vtr::Count)];

inline VtrDefinition &DefinitionOf(Vtr vtr) {
    return VtrDefinitions[static_cast<int>(vtr)];
}
inline AgsiHandle VtrHandle(Vtr vtr) {
    return DefinitionOf(vtr).handle;
}

// Reads and writes through the host; a VTR the build does not define is never passed to the host
// (reads give 0, writes report failure).
uint32_t ReadVtr(Vtr vtr);
int WriteVtr(Vtr vtr, uint32_t value);

} // namespace agsi
