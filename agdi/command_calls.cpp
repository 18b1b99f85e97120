#include "agdi/command_calls.h"

#include "agdi/driver_state.h"

namespace agdi {

std::atomic<void (*)()> GoStepChecked{nullptr};

Commands &TheCommands() {
    static Commands commands;
    return commands;
}

bool GoInProgress(const Commands &c) {
    return c.active && c.endMade != c.begun;
}

bool GoStepInProgress() {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    return GoInProgress(c);
}

std::mutex &StartStopLock() {
    static std::mutex lock;
    return lock;
}

GoStepCall::GoStepCall() {
    Commands &c = TheCommands();
    // A second step or go would share the one run state with the first: a stop would find the target
    // stopped by one while the other runs it.
    if (GoStepInProgress()) return;
    if (void (*const checked)() = GoStepChecked.load()) checked();
    const std::lock_guard startStop(StartStopLock());
    const std::lock_guard lock(c.mutex);
    if (GoInProgress(c)) return;
    number_ = ++c.begun;
    c.active = true;
    c.thread = std::this_thread::get_id();
    c.hostCalls = HostCallDepth();
    c.inHostCall = c.boardKept = false;
}

GoStepCall::~GoStepCall() {
    if (!accepted()) return;
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    if (c.begun != number_) return; // the one begun since is left alone
    c.active = false;
    if (c.idleStops == 0) State().stopRequested = false;
    c.changed.notify_all();
}

bool GoStepCall::superseded() const {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    return c.begun != number_;
}

HostCall::HostCall(bool commandText) {
    Commands &c = TheCommands();
    {
        const std::lock_guard lock(c.mutex);
        if (GoInProgress(c) && c.thread == std::this_thread::get_id() && HostCallDepth() == c.hostCalls) {
            // Under the lock a stop sets its request under: a stop either comes first, and the command is not
            // run, or finds this call marked and does not wait for it.
            if (commandText && State().stopRequested) {
                allowed_ = false;
                return;
            }
            marked_ = true;
            command_ = c.begun;
            c.inHostCall = true;
            c.boardKept = BoardInOperation();
            c.changed.notify_all();
        }
    }
    HostCallEnters();
    // The link first, so that the state is taken again before it, in the order every thread takes them.
    link_.emplace(ExchangeLock());
    state_.emplace(TheStateLock());
}

bool HostCall::goEndedByAStop() const {
    Commands &c = TheCommands();
    const std::lock_guard lock(c.mutex);
    // A go begins only once the one before has ended or had its end made: a later end made means this one's
    // was made too.
    return marked_ && c.endMade >= command_;
}

HostCall::~HostCall() {
    if (!allowed_) return;
    {
        Commands &c = TheCommands();
        const std::lock_guard lock(c.mutex);
        if (marked_ && c.begun == command_) c.inHostCall = c.boardKept = false;
    }
    state_.reset();
    link_.reset();
    HostCallLeaves();
}

} // namespace agdi
