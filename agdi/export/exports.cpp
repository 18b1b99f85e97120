// The library's twelve exports: C names the host finds with dlsym, forwarding to the driver.

#include "agdi/agdi.h"
#include "agdi/driver_entry.h"
#include "agdi/host_boxes.h"

namespace {

// No exception crosses into the host: a failure that escaped (memory exhausted) answers as an error.
template <class R, class Fn> R Guarded(R failure, Fn fn) {
    // Any exception, of any type, becomes the failure value that the calling export passes in.
    try {
        return fn();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

uint32_t AG_Init(uint32_t code, void *arg) {
    // Runs outside the guard, on every call, as in EnumUv351 and DllUv3Cap.
    agdi::InstallHostBoxes();
    // The init, memory and register exports answer 1 on failure.
    return Guarded(1u, [&] { return agdi::Init(code, arg); });
}

uint32_t AG_MemAcc(uint32_t code, uint8_t *buffer, AgAddressRecord *record, uint32_t length) {
    return Guarded(1u, [&] { return agdi::MemAcc(code, buffer, record, length); });
}

uint32_t AG_MemAtt(uint32_t code, uint32_t attribute, AgAddressRecord *record) {
    return Guarded(1u, [&] { return agdi::MemAtt(code, attribute, record); });
}

// The second argument is ignored, because AllReg takes only the code.
uint32_t AG_AllReg(uint32_t code, void *) {
    return Guarded(1u, [&] { return agdi::AllReg(code); });
}

uint32_t AG_RegAcc(uint32_t code, uint32_t reg, void *value) {
    return Guarded(1u, [&] { return agdi::RegAcc(code, reg, value); });
}

uint32_t AG_BpInfo(uint32_t code, uint32_t *address) {
    // This export, and the step, serial, history and enumeration exports, answer 0 on failure.
    return Guarded(0u, [&] { return agdi::BpInfo(code, address); });
}

AgBreakpointNode *AG_BreakFunc(uint32_t code, uint32_t, uint32_t *address, AgBreakpointNode *node) {
    // The unnamed second argument is ignored, and a failure answers with no node.
    return Guarded(static_cast<AgBreakpointNode *>(nullptr),
                   [&] { return agdi::BreakFunc(code, address, node); });
}

uint32_t AG_GoStep(uint32_t code, uint32_t count, uint32_t *address) {
    return Guarded(0u, [&] { return agdi::GoStep(code, count, address); });
}

uint32_t AG_Serial(uint32_t code, uint32_t channel, uint32_t count, uint8_t *buffer) {
    return Guarded(0u, [&] { return agdi::Serial(code, channel, count, buffer); });
}

int32_t AG_HistFunc(int32_t code, int32_t index, int32_t direction) {
    return Guarded(0, [&] { return agdi::HistFunc(code, index, direction); });
}

int32_t EnumUv351(AgTargetDescriptor *descriptor, int32_t kind) {
    agdi::InstallHostBoxes();
    return Guarded(0, [&] { return agdi::EnumTarget(descriptor, kind); });
}

int32_t DllUv3Cap(int32_t code, AgCapRecord *record) {
    agdi::InstallHostBoxes();
    return Guarded(0, [&] { return agdi::Capabilities(code, record); });
}

} // extern "C"
