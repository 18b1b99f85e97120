/*
 * Reads and writes virtual registers through the host, using the handle stored in each table
 * entry.
 */
#include "agsi/vtr.h"

#include "agsi/plugin.h"

namespace agsi {

// Indexed by Vtr, so the entries must stay in the enum's order. The last field, the handle, starts
// at 0.
VtrDefinition VtrDefinitions[static_cast<int>(Vtr::Count)] = {
    {"PORT0", AGSI_VTR_PIN, 0xFF, 0},     {"PORT1", AGSI_VTR_PIN, 0xFF, 0},
    {"PORT2", AGSI_VTR_PIN, 0xFF, 0},     {"PORT3", AGSI_VTR_PIN, 0xFF, 0},
    {"PORT_T0", AGSI_VTR_PIN, 0x03, 0},   {"PORT_T1", AGSI_VTR_PIN, 0x30, 0},
    {"PORT_T2", AGSI_VTR_PIN, 0x03, 0},   {"PORT_T2CC", AGSI_VTR_PIN, 0x3F, 0},
    {"UART0_OV", AGSI_VTR_PIN, 0, 0},     {"S0IN", AGSI_VTR_SERIAL, 0, 0},
    {"S0OUT", AGSI_VTR_SERIAL, 0, 0},     {"UART1_OV", AGSI_VTR_PIN, 0, 0},
    {"S1IN", AGSI_VTR_SERIAL, 0, 0},      {"S1OUT", AGSI_VTR_SERIAL, 0, 0},
    {"PORT_SPI", AGSI_VTR_PIN, 0xFFF, 0}, {"EXTINT", AGSI_VTR_PIN, 0x7F, 0},
    {"PMU", AGSI_VTR_PIN, 0x03, 0},       {"PORT_I2CM", AGSI_VTR_PIN, 0x03, 0},
    {"PORT_I2CS", AGSI_VTR_PIN, 0x03, 0},
};

uint32_t ReadVtr(Vtr vtr) {
    uint32_t value = 0;
    // Without a handle, no host call is made and the 0 set above is returned.
    if (AgsiHandle h = VtrHandle(vtr)) HostCallbacks.AgsiReadVTR(h, &value);
    return value;
}

int WriteVtr(Vtr vtr, uint32_t value) {
    AgsiHandle h = VtrHandle(vtr);
    return h ? HostCallbacks.AgsiWriteVTR(h, value) : 0;
}

} // namespace agsi
