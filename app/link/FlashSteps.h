#pragma once
// The flash programming steps of a session start, filled by the flash programming unit. While the
// table is empty a flash-enabled hardware project is refused at opening.

struct FlashStepsType {
    void (*SetFlashWaitStates)() = nullptr;
    void (*FlashProgramSequence)() = nullptr;
    void (*ReconnectAfterFlash)() = nullptr;
    void (*AfterFlashTransfer)() = nullptr;
    void (*RestoreFlashWaitStates)() = nullptr;
    void (*CloseFlashLog)() = nullptr;
};

extern FlashStepsType FlashSteps;

// Whether the flash steps are built in.
bool FlashStepsAvailable();
// The steps in order, each while the link holds.
void RunFlashSteps();
// CloseFlashLog when it is built in.
void CloseFlashLogStep();
