#pragma once
// The life of the target connection: connect (TargetInit), reconnect after a settings change, close,
// the status poll thread, and the rules that end a lost connection with a post of wParam 5.

#include <cstddef>
#include <cstdint>

namespace agdi {

// AG_Init 0x0100's work on the board: 0 connected, 1 failed. A live connection is closed first. The export
// registers the pane and sends the first "U $" after it.
uint32_t TargetConnect();
// AG_Init 0x040C: ends the connection and writes the options back into the descriptor (the post of
// wParam 5 follows in EndAfterInit). At any moment: with TargetLost set, a step or go, or an operation that
// keeps the board, ends by itself and closes the connection at its end; the status poll stops at once.
void TargetEnd();
uint32_t TargetReconnect();
// The status poll, stopped for a flash download and started again after it.
void StartStatusPoll();
void StopStatusPoll();
// Idempotent: the poll joined, caches and images freed, the device closed.
void TargetClose();
// After an export other than AG_Init: a lost connection is closed, and its end posted once, unless a step
// or go, or an operation that keeps the board, is in progress (it does both at its end).
void EndIfLost();
// That rule as a guard around an export's work (the pane's set function's too), made under the state lock.
struct AfterCall {
    ~AfterCall() { EndIfLost(); }
};
// The end of a step or go: the same, the step or go no longer counting.
void EndStepOrGoIfLost();
// After every AG_Init: while the target is lost the connection is closed (or left to the operation in
// progress, as by the end) and wParam 5 posted, each time.
void EndAfterInit();
// The name the status poll's thread carries.
inline constexpr const char *kStatusPollThreadName = "agdi-poll";
// The "Target Settings" menu entry.
void TargetSettingsChange();
// Writes the options back into a buffer of `capacity` bytes; false (old text kept, an error line)
// when they do not fit.
bool WriteOptionsBack(char *buffer, size_t capacity);

} // namespace agdi
