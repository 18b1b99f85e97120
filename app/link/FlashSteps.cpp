/*
 * Holds the table of flash-step function pointers and runs the five session steps in a fixed
 * order, skipping any entry that is empty.
 */
#include "app/link/FlashSteps.h"

#include "app/link/UsbLink.h"
#include "app/model/vars.h"

FlashStepsType FlashSteps;

namespace {
const GlobalResetEntry Reset{[] { FlashSteps = FlashStepsType(); }, GlobalResetKind::Program};
} // namespace

bool FlashStepsAvailable() {
    return FlashSteps.FlashProgramSequence != nullptr;
}

void RunFlashSteps(ProgressView *view) {
    for (void (*step)(ProgressView *) :
         {FlashSteps.SetFlashWaitStates, FlashSteps.FlashProgramSequence, FlashSteps.ReconnectAfterFlash,
          FlashSteps.AfterFlashTransfer, FlashSteps.RestoreFlashWaitStates})
        if (step && UsbIpConnected) step(view);
}

void CloseFlashLogStep() {
    if (FlashSteps.CloseFlashLog) FlashSteps.CloseFlashLog();
}
