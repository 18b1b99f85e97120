#include "app/model/GlobalReset.h"

#include "app/model/BreakPoints.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"

namespace {

// The registered resets (`program`: also those of kind Program), then the simulator units and the
// simulator's settings for the globals as they are left.
void ResetModel(bool program) {
    RunRegisteredResets(program);
    ResetCpuSimUnit();
    ResetPeripheralUnits();
    UpdateSimConfig();
}

} // namespace

void ResetGlobalState() {
    ResetModel(true);
}

void ResetProjectState() {
    ClearHardwareBreakpoints();
    ResetModel(false);
}
