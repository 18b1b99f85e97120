#include "agdi/host_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "agdi/command_calls.h"
#include "agdi/driver_state.h"

namespace agdi {

std::atomic<void (*)()> CommandAsked{nullptr};

namespace {

void *CallHost(uint32_t code, void *arg) {
    AgHostCallback callback = State().hostCallback;
    if (!callback) return nullptr;
    const HostCall call(false);
    return callback(code, arg);
}

void Progress(uint32_t job, uint32_t percent, const char *text) {
    AgProgressRecord record{job, std::min<uint32_t>(percent, 100), 0, 100, text};
    CallHost(AG_CB_PROGRESS, &record);
}

} // namespace

void WriteOutput(const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AgHostWindow *window = State().hostWindow;
    if (!window || !window->send) return;
    // Sent, not posted: the host answers it on its window thread.
    const HostCall call(false);
    window->send(window->context, State().hostMessage, State().flashMode ? AG_MSG_FLASHOUT : AG_MSG_OUTPUT,
                 reinterpret_cast<intptr_t>(text));
}

void WriteError(const char *text) {
    WriteOutput("*** Error: %s\n", text);
}

void PostConnectionEnded() {
    AgHostWindow *window = State().hostWindow;
    if (window && window->post) window->post(window->context, State().hostMessage, AG_MSG_ENDED, 0);
}

void ProgressOpen(const char *text) {
    Progress(1, 0, text);
}

void ProgressPercent(uint64_t done, uint64_t total) {
    Progress(3, total ? static_cast<uint32_t>(std::min<uint64_t>(done * 100 / total, 100)) : 100, nullptr);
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
    if (void (*const asked)() = CommandAsked.load()) asked();
    if (AgHostCallback callback = State().hostCallback) callback(AG_CB_COMMAND, const_cast<char *>(command));
    return call.goEndedByAStop() ? HostCommand::GoEnded : HostCommand::Ran;
}

void RegisterPane(AgPaneRecord *pane) {
    CallHost(AG_CB_PANE, pane);
}

void StoreHostPc(uint32_t pc) {
    if (State().hostPcVariable) *State().hostPcVariable = pc;
}

} // namespace agdi
