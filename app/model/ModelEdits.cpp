#include "app/model/ModelEdits.h"

#include <mutex>
#include <utility>
#include <vector>

#include "app/model/ModelAccess.h"
#include "app/model/RestoreStart.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

struct ModelEditsState {
    std::mutex Lock; // the queue, which the command thread empties
    std::vector<ModelEdit> Pending;
} State;
const GlobalResetEntry Reset{[] {
    RestoreStart(State);
    ResetModelLoan();
}};

std::vector<ModelEdit> TakePending() {
    std::lock_guard<std::mutex> hold(State.Lock);
    return std::exchange(State.Pending, {});
}

} // namespace

bool EditsWaitForCommand() {
    return ModelLentToCommand();
}

bool EditModel(ModelEdit edit) {
    if (!edit) return true;
    if (!EditsWaitForCommand()) {
        edit();
        return true;
    }
    std::lock_guard<std::mutex> hold(State.Lock);
    State.Pending.push_back(std::move(edit));
    return false;
}

void ReadModelInHandOver(ModelEdit read) {
    if (!read) return;
    if (ModelAccessAllowed()) {
        read();
        return;
    }
    EditModel([read = std::move(read)] {
        platform::RunOnMainThread([&read] {
            const ModelHandOver handOver;
            read();
        });
    });
}

void BeginCommandEdits() {
    LendModelToCommand();
}

void ApplyPendingEdits() {
    // Run outside the lock: an edit of a hardware project waits for the target lock, which the main
    // thread may hold while it queues the next edit.
    for (ModelEdit &edit : TakePending())
        edit();
}

void EndCommandEdits(bool projectGone) {
    if (projectGone)
        TakePending();
    else
        ApplyPendingEdits();
    ModelBackFromCommand();
}
