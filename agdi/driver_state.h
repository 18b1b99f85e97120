#pragma once
// The driver's module state: what the host handed over and the flags of the connection. One instance
// per loaded library; the exports run on the host's threads, the status poll on its own.

#include <atomic>
#include <cstdint>

#include "agdi/agdi.h"
#include "agdi/options.h"

namespace agdi {

struct DriverState {
    // Host handles (AG_Init 0x03xx).
    AgHostWindow *hostWindow = nullptr;
    uint32_t hostMessage = 0;
    AgHostCallback hostCallback = nullptr;
    AgBreakpointNode **breakpointListHead = nullptr;
    uint32_t *hostPcVariable = nullptr;
    void **extensionDialogHandle = nullptr;
    void *hostInstance = nullptr;
    AgTargetDescriptor *targetDescriptor = nullptr;

    DriverOptions options;
    // -L, -U and -T as taken at connect.
    bool readBackActive = false, uploadActive = false, jtagActive = false;
    bool extendedCore = false;
    uint8_t featureFlags = 0;

    // The board session is open (a successful 0x0100 that has not ended yet).
    std::atomic<bool> connected{false};
    std::atomic<bool> targetLost{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> flashMode{false};
    std::atomic<bool> pollAllowed{false};
    // The driver's register block holds the target's values; memory writes below 0x20 and every step or
    // run clear it.
    std::atomic<bool> registersValid{false};
};

DriverState &State();

// The board is not to be used: never connected, closed, or lost.
inline bool LinkDown() {
    return !State().connected || State().targetLost;
}

// Waits of the board link and the polls, scaled by VEXO_AGDI_TIME_SCALE (tests only; default 1).
int ScaledMs(int ms);

} // namespace agdi
