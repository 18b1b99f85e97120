#pragma once
// What the driver says to the host: output lines, the end-of-connection post, progress, command lines,
// the register pane and the current PC. Every call that waits for the host is a HostCall.

#include <atomic>
#include <cstdint>

#include "agdi/agdi.h"
#include "agdi/command_calls.h"

namespace agdi {

// Formats into 2048 bytes and sends it as output-window text (wParam 6 in flash mode, else 12).
void WriteOutput(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "*** Error: " and the text, as output.
void WriteError(const char *text);
// Posts wParam 5 (the connection has ended); safe from any thread.
void PostConnectionEnded();
void ProgressOpen(const char *text);
void ProgressPercent(uint64_t done, uint64_t total);
void ProgressClose();
// Callback 4; on the thread of a step or go, what the command came to (HostCommand).
HostCommand RunHostCommand(const char *command);
// Tests: run by a step or go between the mark of its command text's call and that call.
extern std::atomic<void (*)()> CommandAsked;
// Callback 15: the chunk after `previous` (null: the first); null when the host has none.
AgChunkRecord *NextChunk(AgChunkRecord *previous);
void RegisterPane(AgPaneRecord *pane);
void StoreHostPc(uint32_t pc);

} // namespace agdi
