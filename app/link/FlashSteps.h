#pragma once
// The flash programming steps of a session start, filled by the flash programming unit. While the
// table is empty a flash-enabled hardware project is refused at opening.

#include "app/link/Progress.h"

struct FlashStepsType {
    void (*SetFlashWaitStates)(ProgressView *view) = nullptr;
    void (*FlashProgramSequence)(ProgressView *view) = nullptr;
    void (*ReconnectAfterFlash)(ProgressView *view) = nullptr;
    void (*AfterFlashTransfer)(ProgressView *view) = nullptr;
    void (*RestoreFlashWaitStates)(ProgressView *view) = nullptr;
    void (*CloseFlashLog)() = nullptr;
};

extern FlashStepsType FlashSteps;

// Whether the flash steps are built in.
bool FlashStepsAvailable();
// The steps in order, each while the link holds; progress goes to `view` (may be null).
void RunFlashSteps(ProgressView *view);
// CloseFlashLog when it is built in.
void CloseFlashLogStep();
