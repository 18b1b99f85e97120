/*
 * Declares the host entries, each of which takes the driver's state lock around its work and,
 * after a loss, refuses the board or ends the lost connection.
 */
#pragma once
// The twelve host entries behind the library's exports (agdi/export), callable in-process by tests.

#include "agdi/agdi.h"

namespace agdi {

// Answers 1 for a connect, download phase or reset that cannot be made now; every call ends in
// EndAfterInit.
uint32_t Init(uint32_t code, void *arg);
uint32_t MemAcc(uint32_t code, uint8_t *buffer, AgAddressRecord *record, uint32_t length);
uint32_t MemAtt(uint32_t code, uint32_t attribute, AgAddressRecord *record);
uint32_t AllReg(uint32_t code);
uint32_t RegAcc(uint32_t code, uint32_t reg, void *value);
uint32_t BpInfo(uint32_t code, uint32_t *address);
AgBreakpointNode *BreakFunc(uint32_t code, uint32_t *address, AgBreakpointNode *node);
// Code 1 is the stop, made without waiting for the state lock; any other code returns 0 while
// another step or go runs.
uint32_t GoStep(uint32_t code, uint32_t count, uint32_t *address);
uint32_t Serial(uint32_t code, uint32_t channel, uint32_t count, uint8_t *buffer);
int32_t HistFunc(int32_t code, int32_t index, int32_t direction);
int32_t EnumTarget(AgTargetDescriptor *descriptor, int32_t kind);
int32_t Capabilities(int32_t code, AgCapRecord *record);

} // namespace agdi
