// The 35 host functions as a plug-in finds them by name, forwarding to the bound test host. Built twice:
// complete, and without AgsiGetSymbolByValue (AGSIHOST_WITHOUT_GET_SYMBOL_BY_VALUE) for the host that
// lacks a function.
#include "tests/support/agsihost/hostinterface.h"

#include <cstdio>
#include <cstdlib>

// extern "C" keeps each name unmangled so a plug-in can look it up by its plain name, and default
// visibility keeps it exported even when the module is built with hidden symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The host that every export forwards to, shared by all of them in this module; it is null until
// AgsiHostBind is called and is never owned here.
AgsiHostInterface *BoundHost = nullptr;

// Every export reaches the host through this function, so a plug-in call made before binding, or
// after binding null, prints a message and aborts instead of dereferencing null.
AgsiHostInterface &Host() {
    if (!BoundHost) {
        std::fprintf(stderr, "agsihost: a plug-in called the host while no test host is bound\n");
        std::abort();
    }
    return *BoundHost;
}
} // namespace

// The test finds this by name as an AgsiHostBindFn and binds its host before the plug-in calls in;
// passing null unbinds it, after which any call aborts.
EXPORT void AgsiHostBind(AgsiHostInterface *host) {
    BoundHost = host;
}

// Each forwarding export passes its arguments through unchanged and returns whatever the bound
// host returns.
EXPORT int AgsiDefineSFR(const char *name, uint32_t sfr, uint32_t type, uint32_t bit) {
    return Host().DefineSFR(name, sfr, type, bit);
}
EXPORT AgsiHandle AgsiDefineVTR(const char *name, uint32_t type, uint32_t initial) {
    return Host().DefineVTR(name, type, initial);
}
EXPORT int AgsiDeclareInterrupt(const InterruptDefinition *source) {
    return Host().DeclareInterrupt(source);
}
EXPORT int AgsiSetWatchOnSFR(uint32_t sfr, AgsiCallback callback, uint32_t access) {
    return Host().SetWatchOnSFR(sfr, callback, access);
}
EXPORT int AgsiSetWatchOnVTR(AgsiHandle vtr, AgsiCallback callback, uint32_t access) {
    return Host().SetWatchOnVTR(vtr, callback, access);
}
EXPORT AgsiHandle AgsiCreateTimer(AgsiCallback callback) {
    return Host().CreateTimer(callback);
}
EXPORT int AgsiDefineMenuItem(const PeripheralMenuEntry *entry) {
    return Host().DefineMenuItem(entry);
}
EXPORT int AgsiWriteSFR(uint32_t sfr, uint32_t value, uint32_t mask) {
    return Host().WriteSFR(sfr, value, mask);
}
// The output pointers go to the host as given; only the host decides what is written through them.
EXPORT int AgsiReadSFR(uint32_t sfr, uint32_t *current, uint32_t *previous, uint32_t mask) {
    return Host().ReadSFR(sfr, current, previous, mask);
}
EXPORT int AgsiWriteVTR(AgsiHandle vtr, uint32_t value) {
    return Host().WriteVTR(vtr, value);
}
EXPORT int AgsiReadVTR(AgsiHandle vtr, uint32_t *value) {
    return Host().ReadVTR(vtr, value);
}
EXPORT void AgsiSetSFRReadValue(uint32_t value) {
    Host().SetSFRReadValue(value);
}
EXPORT int AgsiReadMemory(uint32_t address, uint32_t length, uint8_t *buffer) {
    return Host().ReadMemory(address, length, buffer);
}
EXPORT int AgsiWriteMemory(uint32_t address, uint32_t length, const uint8_t *buffer) {
    return Host().WriteMemory(address, length, buffer);
}
EXPORT void AgsiSetTimer(AgsiHandle timer, uint32_t interval) {
    Host().SetTimer(timer, interval);
}
EXPORT uint32_t AgsiGetProgramCounter() {
    return Host().GetProgramCounter();
}
EXPORT uint32_t AgsiIsInInterrupt() {
    return Host().IsInInterrupt();
}
EXPORT void AgsiUpdateWindows() {
    Host().UpdateWindows();
}
EXPORT void AgsiHandleFocus(AgsiWindow window) {
    Host().HandleFocus(window);
}
EXPORT uint32_t AgsiGetExternalClockRate() {
    return Host().GetExternalClockRate();
}
EXPORT double AgsiGetClockFactor() {
    return Host().GetClockFactor();
}
EXPORT void AgsiExecuteCommand(const char *command) {
    Host().ExecuteCommand(command);
}

// Defines an export that takes no arguments and only reports its own name, turned into a string by
// #name (for example "AgsiGetStates"), so the symbol exists for lookup and any call is seen by the
// test.
#define UNUSED_HOST_FUNCTION(name)                                                                           \
    EXPORT void name() {                                                                                     \
        Host().UnusedFunctionCalled(#name);                                                                  \
    }
// The last entry sits under #ifndef, so defining AGSIHOST_WITHOUT_GET_SYMBOL_BY_VALUE leaves
// AgsiGetSymbolByValue out of the module's exports.
UNUSED_HOST_FUNCTION(AgsiSetWatchOnMemory)
UNUSED_HOST_FUNCTION(AgsiGetLastMemoryAddress)
UNUSED_HOST_FUNCTION(AgsiIsSimulatorAccess)
UNUSED_HOST_FUNCTION(AgsiGetStates)
UNUSED_HOST_FUNCTION(AgsiIsSleeping)
UNUSED_HOST_FUNCTION(AgsiStopSimulator)
UNUSED_HOST_FUNCTION(AgsiTriggerReset)
UNUSED_HOST_FUNCTION(AgsiGetInternalClockRate)
UNUSED_HOST_FUNCTION(AgsiMessage)
UNUSED_HOST_FUNCTION(AgsiGetTargetKey)
UNUSED_HOST_FUNCTION(AgsiSetTargetKey)
UNUSED_HOST_FUNCTION(AgsiGetSymbolByName)
#ifndef AGSIHOST_WITHOUT_GET_SYMBOL_BY_VALUE
UNUSED_HOST_FUNCTION(AgsiGetSymbolByValue)
#endif
