#include "app/model/vars.h"

#include <vector>

ModelGlobalsType ModelGlobals;

namespace {

// Filled while the program starts (static objects of the units), so built on first use.
std::vector<void (*)()> &RegisteredResets() {
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

void AddGlobalReset(void (*reset)(), GlobalResetKind kind) {
    std::vector<void (*)()> &resets = RegisteredResets();
    resets.insert(kind == GlobalResetKind::EndsThreads ? resets.begin() : resets.end(), reset);
}

void ClearDebugInfo() {
    DebugSymbols.clear();
    DebugGlobalSymbols.clear();
    DebugPointerTypes.clear();
    DebugArrayTypes.clear();
    DebugStructTypes.clear();
    DebugMemberLists.clear();
    DebugStructMembers.clear();
    DebugStructNames.clear();
    DebugModules.clear();
    WatchDebugList.clear();
    LegacyWatches = {};
    ReentrantStackInfo = {};
}

void RunRegisteredResets() {
    for (void (*reset)() : RegisteredResets())
        reset();
}
