#include "app/link/FlashSteps.h"

#include "app/link/UsbLink.h"
#include "app/model/vars.h"

FlashStepsType FlashSteps;

namespace {
const GlobalResetEntry Reset{[] { FlashSteps = FlashStepsType(); }};
} // namespace

bool FlashStepsAvailable() {
    return FlashSteps.FlashProgramSequence != nullptr;
}

void RunFlashSteps() {
    for (void (*step)() :
         {FlashSteps.SetFlashWaitStates, FlashSteps.FlashProgramSequence, FlashSteps.ReconnectAfterFlash,
          FlashSteps.AfterFlashTransfer, FlashSteps.RestoreFlashWaitStates})
        if (step && UsbIpConnected) step();
}

void CloseFlashLogStep() {
    if (FlashSteps.CloseFlashLog) FlashSteps.CloseFlashLog();
}
