#include "app/main/ProjectSession.h"

#include "app/model/vars.h"

namespace {

struct SessionState {
    std::atomic<uint64_t> ProjectSession{0};
    std::atomic<bool> Ready{false};
} State;

const GlobalResetEntry Reset{[] { RestoreStart(State); }};

} // namespace

std::atomic<uint64_t> &ProjectSession = State.ProjectSession;

bool ProjectReady() {
    return State.Ready && ProjectSettings.ProjectOpen == 1;
}

void SetProjectReady(bool ready) {
    State.Ready = ready;
}
