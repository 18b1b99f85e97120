#pragma once
// Flash programming over USB at the start of a hardware session: the flash steps of the project's flash
// options (read ID, clear locks, erase, blank check, program, verify, set locks) in the form the board's
// firmware offers, the board's fast-program set-up, the reconnect of an in-system target and the read
// back afterwards. Questions go to the user as Yes/No warnings; progress goes to the session's box.

#include <cstdint>
#include <vector>

#include "app/link/Progress.h"

// The outcome of the last sequence.
bool FlashSequenceFailed();
bool FlashSequenceVerified();

void FlashProgramSequence(ProgressView *view);
void UsbReconnectAfterFlash(ProgressView *view);
void UsbAfterFlashTransfer(ProgressView *view);
void UsbSetFlashWaitStates(ProgressView *view);
void UsbRestoreFlashWaitStates(ProgressView *view);
// The fast-program set-up for a block starting at `target`.
void UsbSendFlashScript(uint32_t target);

// One part of a range as an in-system device sees it: through the window (at start + offset) or direct.
struct FlashPart {
    uint32_t start = 0, count = 0, offset = 0;
    bool window = false;
    bool operator==(const FlashPart &) const = default;
};
// start .. start+count-1 cut at the current device's window: below it, inside it, above it.
std::vector<FlashPart> InSystemSplit(uint32_t start, uint32_t count);

// Fills the link's flash-step table with these steps.
void InstallFlashSteps();
