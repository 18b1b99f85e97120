/*
 * Holds the model's global blocks and a registry of reset functions filled through AddGlobalReset.
 * RunRegisteredResets calls them in registry order, skipping Program-kind entries unless program
 * is true. ClearDebugInfo empties the debug symbol and type tables and the watch lists.
 */
#include "app/model/vars.h"

#include <vector>

ModelGlobalsType ModelGlobals;
ProgramModelGlobalsType ProgramModelGlobals;

namespace {

struct RegisteredReset {
    void (*Reset)();
    GlobalResetKind Kind;
};

// Filled while the program starts (static objects of the units), so built on first use.
std::vector<RegisteredReset> &RegisteredResets() {
    static std::vector<RegisteredReset> resets;
    return resets;
}

// Fresh, unshared storage for every code table.
const GlobalResetEntry ModelReset{[] { RestoreStart(ModelGlobals); }};
const GlobalResetEntry ProgramModelReset{[] { RestoreStart(ProgramModelGlobals); }, GlobalResetKind::Program};

} // namespace

void AddGlobalReset(void (*reset)(), GlobalResetKind kind) {
    std::vector<RegisteredReset> &resets = RegisteredResets();
    // EndsThreads entries go to the front, so they run before every other reset; all other entries
    // keep their registration order.
    resets.insert(kind == GlobalResetKind::EndsThreads ? resets.begin() : resets.end(), {reset, kind});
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

void RunRegisteredResets(bool program) {
    for (const RegisteredReset &entry : RegisteredResets())
        if (program || entry.Kind != GlobalResetKind::Program) entry.Reset();
}

std::size_t RegisteredResetCount() {
    return RegisteredResets().size();
}

void RunRegisteredReset(std::size_t index) {
    // at throws std::out_of_range for an index not below RegisteredResetCount.
    RegisteredResets().at(index).Reset();
}
