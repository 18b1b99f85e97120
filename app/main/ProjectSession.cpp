#include "app/main/ProjectSession.h"

#include "app/model/vars.h"

namespace {

struct SessionState {
    std::atomic<uint64_t> ProjectSession{0};
    std::atomic<bool> Ready{false};
} State;

// The session count only grows while the program runs, so a hand-over of a closed session stays stale.
const GlobalResetEntry Reset{[] { RestoreStart(State); }, GlobalResetKind::Program};

} // namespace

std::atomic<uint64_t> &ProjectSession = State.ProjectSession;

bool ProjectReady() {
    return State.Ready && ProjectSettings.ProjectOpen == 1;
}

void SetProjectReady(bool ready) {
    State.Ready = ready;
}
