/*
 * Carries the driver's messages to the host. Output text, serial records and the end-of-connection
 * post go to the host's window through WindowCall. Progress, chunk, pane and command requests go
 * through the host callback held in State(). One shared WindowSlot, guarded by its mutex, holds
 * the current window, its message number and every WindowCall still alive. Each WindowCall copies
 * the window under that lock and registers itself; its destructor removes the entry and wakes
 * ReplaceHostWindow, which may be waiting for calls to an old window to finish.
 */
#include "agdi/host_link.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "agdi/command_calls.h"
#include "agdi/driver_state.h"

namespace agdi {

std::atomic<void (*)()> CommandAsked{nullptr};

namespace {

// The host's window and the calls to it in flight, each with its thread.
struct WindowSlot {
    std::mutex mutex;
    std::condition_variable returned;
    AgHostWindow *window = nullptr;
    uint32_t message = 0;
    // One entry per live WindowCall: the window record it copied and the thread that made it. The
    // same pair can appear more than once, and each destructor erases just one.
    std::vector<std::pair<const AgHostWindow *, std::thread::id>> inFlight;
};

// A function-local static, so the slot is built on first use and shared by every thread.
WindowSlot &Slot() {
    static WindowSlot slot;
    return slot;
}

void *CallHost(uint32_t code, void *arg) {
    const HostCall call(false);
    AgHostCallback callback = State().hostCallback;
    // Without a host callback nothing is called and the answer is null, which NextChunk passes on
    // as "no chunk".
    return callback ? callback(code, arg) : nullptr;
}

void Progress(uint32_t job, uint32_t percent, const char *text) {
    // The percent is capped at 100, so a record never shows more than the full bar.
    AgProgressRecord record{job, std::min<uint32_t>(percent, 100), 0, 100, text};
    CallHost(AG_CB_PROGRESS, &record);
}

} // namespace

void ReplaceHostWindow(AgHostWindow *window) {
    WindowSlot &s = Slot();
    std::unique_lock lock(s.mutex);
    const AgHostWindow *old = s.window;
    s.window = window;
    // Nothing to wait for when there was no window before, or when the same window was handed over
    // again.
    if (!old || old == window) return;
    // A call made on this thread is below this one on its stack: the host is serving it.
    const std::thread::id self = std::this_thread::get_id();
    // The slot already names the new window, so no new entry for the old one can appear. Each
    // destructor's notify_all rechecks the predicate until the other threads' calls are gone or
    // the scaled timeout passes.
    s.returned.wait_for(lock, std::chrono::milliseconds(ScaledMs(2000)), [&] {
        return std::none_of(s.inFlight.begin(), s.inFlight.end(),
                            [&](const auto &call) { return call.first == old && call.second != self; });
    });
}

void SetHostMessage(uint32_t message) {
    WindowSlot &s = Slot();
    const std::lock_guard lock(s.mutex);
    s.message = message;
}

bool HostWindowSet() {
    WindowSlot &s = Slot();
    const std::lock_guard lock(s.mutex);
    return s.window != nullptr;
}

WindowCall::WindowCall() {
    WindowSlot &s = Slot();
    const std::lock_guard lock(s.mutex);
    // Without a window nothing is recorded: send(), post() and box() stay null and the destructor
    // returns at once.
    if (!s.window) return;
    record_ = s.window;
    // A copy of the record, so the call keeps using these functions after the lock is released,
    // even if the slot is replaced meanwhile.
    window_ = *s.window;
    message_ = s.message;
    s.inFlight.emplace_back(record_, std::this_thread::get_id());
}

WindowCall::~WindowCall() {
    if (!record_) return;
    WindowSlot &s = Slot();
    const std::lock_guard lock(s.mutex);
    // Removes the pair this call's constructor added, then wakes every waiter so ReplaceHostWindow
    // can recheck its predicate.
    s.inFlight.erase(
        std::find(s.inFlight.begin(), s.inFlight.end(),
                  std::pair<const AgHostWindow *, std::thread::id>(record_, std::this_thread::get_id())));
    s.returned.notify_all();
}

void WriteOutput(const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut at 2047 characters plus the terminating zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const uintptr_t kind = State().flashMode ? AG_MSG_FLASHOUT : AG_MSG_OUTPUT;
    // Sent, not posted: the host answers it on its window thread.
    const WindowCall window;
    if (window.send())
        window.send()(window.context(), window.message(), kind, reinterpret_cast<intptr_t>(text));
}

void WriteError(const char *text) {
    WriteOutput("*** Error: %s\n", text);
}

void PostConnectionEnded() {
    const WindowCall window;
    if (window.post()) window.post()(window.context(), window.message(), AG_MSG_ENDED, 0);
}

void SendSerial(uint32_t channel, uint32_t count, uint8_t *buffer) {
    AgSerialRecord record{channel, count, 0, 0, buffer};
    const WindowCall window;
    if (window.send())
        window.send()(window.context(), window.message(), AG_MSG_SERIAL, reinterpret_cast<intptr_t>(&record));
}

bool ProgressOpen(const char *text) {
    Progress(1, 0, text);
    return !LinkDown();
}

bool ProgressPercent(uint64_t done, uint64_t total) {
    // Example: done 50 of total 200 gives 25; done beyond total is capped at 100; a total of 0
    // reports 100.
    Progress(3, total ? static_cast<uint32_t>(std::min<uint64_t>(done * 100 / total, 100)) : 100, nullptr);
    return !LinkDown();
}

AgChunkRecord *NextChunk(AgChunkRecord *previous) {
    return static_cast<AgChunkRecord *>(CallHost(AG_CB_CHUNK, previous));
}

void ProgressClose() {
    Progress(2, 100, nullptr);
}

HostCommand RunHostCommand(const char *command) {
    const HostCall call(true);
    if (!call.allowed()) return HostCommand::NotRun;
    // The test hook runs before the host callback, on the same thread.
    if (void (*const asked)() = CommandAsked.load()) asked();
    if (AgHostCallback callback = State().hostCallback) callback(AG_CB_COMMAND, const_cast<char *>(command));
    return call.goEndedByAStop() ? HostCommand::GoEnded : HostCommand::Ran;
}

void RegisterPane(AgPaneRecord *pane) {
    CallHost(AG_CB_PANE, pane);
}

void StoreHostPc(uint32_t pc) {
    // Written only when the host gave a variable for the PC.
    if (State().hostPcVariable) *State().hostPcVariable = pc;
}

} // namespace agdi
