#include "agdi/command_calls.h"

#include "agdi/driver_state.h"

namespace agdi {

Commands &TheCommands() {
    static Commands commands;
    return commands;
}

std::mutex &StartStopLock() {
    static std::mutex lock;
    return lock;
}

GoStepCall::GoStepCall() {
    const std::lock_guard startStop(StartStopLock());
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    c.active = true;
    c.thread = std::this_thread::get_id();
    ++c.begun;
}

GoStepCall::~GoStepCall() {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    c.active = false;
    if (c.idleStops == 0) State().stopRequested = false;
    c.changed.notify_all();
}

HostCall::HostCall(bool commandText, bool stateLockFree) {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    if (!c.active || c.thread != std::this_thread::get_id()) return;
    // Under the lock a stop sets its request under: a stop either comes first, and the command is not
    // run, or finds this call marked and does not wait for it.
    if (commandText && State().stopRequested) {
        allowed_ = false;
        return;
    }
    marked_ = true;
    command_ = c.begun;
    c.inHostCall = true;
    c.hostCallFreesState = stateLockFree;
    c.changed.notify_all();
}

bool HostCall::goEndedByAStop() const {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    return marked_ && c.endMade == command_;
}

HostCall::~HostCall() {
    if (!marked_) return;
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    c.inHostCall = false;
    c.hostCallFreesState = false;
}

} // namespace agdi
