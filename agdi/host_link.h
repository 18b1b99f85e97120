#pragma once
// What the driver says to the host: output lines, the end-of-connection post, progress, command lines,
// the register pane and the current PC. Every call to the host is a HostCall (agdi/command_calls.h): it
// is made with no lock of the driver held.

#include <atomic>
#include <cstdint>

#include "agdi/agdi.h"
#include "agdi/command_calls.h"

namespace agdi {

// AG_Init 0x030A: the window the driver uses from now on. The calls to the old one on their way from other
// threads are waited for, so that the host may free it once this returns; but for two seconds at most: a
// send or a box that the host serves on the thread that withdraws the window would never come back while
// that thread waits, and is left to the host, which has it in hand. No call to the old one begins after.
void ReplaceHostWindow(AgHostWindow *window);
// AG_Init 0x0311.
void SetHostMessage(uint32_t message);
// The host has handed over a window.
bool HostWindowSet();

// One call to the host's window: its functions and context taken as the window stands now, the call
// counted until it returns (ReplaceHostWindow waits for it), with no lock of the driver held.
class WindowCall {
  public:
    WindowCall();
    ~WindowCall();
    WindowCall(const WindowCall &) = delete;
    WindowCall &operator=(const WindowCall &) = delete;
    // Null where the window has none.
    decltype(AgHostWindow::send) send() const { return window_.send; }
    decltype(AgHostWindow::post) post() const { return window_.post; }
    decltype(AgHostWindow::box) box() const { return window_.box; }
    void *context() const { return window_.context; }
    uint32_t message() const { return message_; }

  private:
    HostCall call_{false};
    AgHostWindow *record_ = nullptr;
    AgHostWindow window_{};
    uint32_t message_ = 0;
};

// Formats into 2048 bytes and sends it as output-window text (wParam 6 in flash mode, else 12).
void WriteOutput(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "*** Error: " and the text, as output.
void WriteError(const char *text);
// Posts wParam 5 (the connection has ended); safe from any thread.
void PostConnectionEnded();
// AG_Serial code 1: the serial record sent to the window (wParam 3).
void SendSerial(uint32_t channel, uint32_t count, uint8_t *buffer);
// Callback 2. An open or a percent answers whether the work it shows goes on: false when the session
// ended during the call (an end sets TargetLost), and the work, given up, sends the board nothing more
// and closes the display.
bool ProgressOpen(const char *text);
bool ProgressPercent(uint64_t done, uint64_t total);
void ProgressClose();
// Callback 4; on the thread of a step or go, what the command came to (HostCommand).
HostCommand RunHostCommand(const char *command);
// Tests: run by a step or go between the mark of its command text's call and that call.
extern std::atomic<void (*)()> CommandAsked;
// Callback 15: the chunk after `previous` (null: the first); null when the host has none. The session may
// end during the call: the caller looks at TargetLost after it.
AgChunkRecord *NextChunk(AgChunkRecord *previous);
void RegisterPane(AgPaneRecord *pane);
void StoreHostPc(uint32_t pc);

} // namespace agdi
