// What the exported host functions forward to: the test host behind them. The export modules
// (agsihost_exports.so and agsihost_exports_partial.so) hold only the forwarding functions, so a plug-in
// looks the host functions up by name in a real module, as it does in a real host.
#pragma once

#include "agsi/agsi.h"

class AgsiHostInterface {
  public:
    virtual int DefineSFR(const char *name, uint32_t sfr, uint32_t type, uint32_t bit) = 0;
    virtual AgsiHandle DefineVTR(const char *name, uint32_t type, uint32_t initial) = 0;
    virtual int DeclareInterrupt(const InterruptDefinition *source) = 0;
    virtual int SetWatchOnSFR(uint32_t sfr, AgsiCallback callback, uint32_t access) = 0;
    virtual int SetWatchOnVTR(AgsiHandle vtr, AgsiCallback callback, uint32_t access) = 0;
    virtual AgsiHandle CreateTimer(AgsiCallback callback) = 0;
    virtual int DefineMenuItem(const PeripheralMenuEntry *entry) = 0;
    virtual int WriteSFR(uint32_t sfr, uint32_t value, uint32_t mask) = 0;
    virtual int ReadSFR(uint32_t sfr, uint32_t *current, uint32_t *previous, uint32_t mask) = 0;
    virtual int WriteVTR(AgsiHandle vtr, uint32_t value) = 0;
    virtual int ReadVTR(AgsiHandle vtr, uint32_t *value) = 0;
    virtual void SetSFRReadValue(uint32_t value) = 0;
    virtual int ReadMemory(uint32_t address, uint32_t length, uint8_t *buffer) = 0;
    virtual int WriteMemory(uint32_t address, uint32_t length, const uint8_t *buffer) = 0;
    virtual void SetTimer(AgsiHandle timer, uint32_t interval) = 0;
    virtual uint32_t GetProgramCounter() = 0;
    virtual uint32_t IsInInterrupt() = 0;
    virtual void UpdateWindows() = 0;
    virtual void HandleFocus(AgsiWindow window) = 0;
    virtual uint32_t GetExternalClockRate() = 0;
    virtual double GetClockFactor() = 0;
    virtual void ExecuteCommand(const char *command) = 0;
    // One of the functions a plug-in looks up but never calls was called.
    virtual void UnusedFunctionCalled(const char *name) = 0;

  protected:
    ~AgsiHostInterface() = default;
};

// Exported by the export modules: the host that their functions forward to (null: none).
extern "C" typedef void (*AgsiHostBindFn)(AgsiHostInterface *host);
