#include "app/model/vars.h"

#include <vector>

#include "app/model/constants.h"
#include "app/model/cpusim.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"

ModelGlobalsType ModelGlobals;

namespace {

// Filled while the program starts (static objects of the units), so built on first use.
std::vector<void (*)()> &RegisteredResets() {
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

void AddGlobalReset(void (*reset)()) {
    RegisteredResets().push_back(reset);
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
    ReentrantStackInfo = {};
}

void ResetGlobalState() {
    for (void (*reset)() : RegisteredResets())
        reset();
    // Fresh, unshared storage for every code table.
    RestoreStart(ModelGlobals);
    ResetConstants();
    ResetCpuSimUnit();
    ResetPeripheralUnits();
    UpdateSimConfig();
}
