#include "app/model/GlobalReset.h"

#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"

void ResetGlobalState() {
    RunRegisteredResets();
    // Fresh, unshared storage for every code table.
    RestoreStart(ModelGlobals);
    ResetConstants();
    ResetCpuSimUnit();
    ResetPeripheralUnits();
    UpdateSimConfig();
}
