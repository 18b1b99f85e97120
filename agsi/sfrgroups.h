// The SFR and bit definitions of the plug-in, by peripheral, in registration order. Some names occur
// twice with different addresses (P0-P6, A0-A6, D0-D7) and 0xF2 and 0xF5 each carry two names; the host
// gets them as listed.
#pragma once

#include "agsi/registrationsteps.h"

namespace agsi {

extern const SfrDefinition InterruptControlSfrs[31];
extern const SfrDefinition PortSfrs[36];
extern const SfrDefinition Timer01Sfrs[15];
extern const SfrDefinition Timer2CCSfrs[33];
extern const SfrDefinition Timer2Sfrs[16];
extern const SfrDefinition WatchdogSfrs[10];
extern const SfrDefinition Serial0Sfrs[14];
extern const SfrDefinition SpiSfrs[31];
extern const SfrDefinition MduSfrs[15];
extern const SfrDefinition AcceleratorSfrs[1];
extern const SfrDefinition PowerManagementSfrs[7];
extern const SfrDefinition I2cMasterSfrs[43];
extern const SfrDefinition I2cSlaveSfrs[25];

} // namespace agsi
