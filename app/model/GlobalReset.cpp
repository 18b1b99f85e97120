#include "app/model/GlobalReset.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"

namespace {

// The model's start values, the constants and the simulator units; `program` also the units of
// kind Program.
void ResetModel(bool program) {
    RunRegisteredResets(program);
    // Fresh, unshared storage for every code table.
    RestoreStart(ModelGlobals);
    ResetConstants();
    ResetCpuSimUnit();
    ResetPeripheralUnits();
    UpdateSimConfig();
}

} // namespace

void ResetGlobalState() {
    ResetModel(true);
}

void ResetProjectState() {
    std::vector<ProcessorsType> cores = std::move(CoreDescriptions);
    board::FlashDeviceList flashDevices = std::move(ModelGlobals.FlashDeviceTable);
    ToolBarLayoutType layouts[std::size(ToolBarLayouts)];
    std::copy(std::begin(ToolBarLayouts), std::end(ToolBarLayouts), layouts);
    const bool settingsOpen = SettingsWinOpen;
    // A closed project leaves the core as its reset left it: its interrupts, SFR names and SFR
    // addresses stay until the next core is applied. The hardware breakpoints keep their addresses
    // and data with their conditions off.
    const CpuType core = CpuState;
    const SfrAddressesType sfrAddresses = SfrAddresses;
    ClearHardwareBreakpoints();
    const PcBreakpointType pcBreakpoint = PcBreakpoint;
    const RamBreakpointType idmHard = IdmHardBreakpoint;
    const RamBreakpointType sfrHard = SfrHardBreakpoint;
    const XramBreakpointType xdmHard = XdmHardBreakpoint;

    ResetModel(false);

    CpuState = core;
    SfrAddresses = sfrAddresses;
    PcBreakpoint = pcBreakpoint;
    IdmHardBreakpoint = idmHard;
    SfrHardBreakpoint = sfrHard;
    XdmHardBreakpoint = xdmHard;

    CoreDescriptions = std::move(cores);
    ModelGlobals.FlashDeviceTable = std::move(flashDevices);
    std::copy(std::begin(layouts), std::end(layouts), ToolBarLayouts);
    SettingsWinOpen = settingsOpen;
}
