/*
 * Holds the plug-in's single set of globals and finds the host's functions by name.
 * ResolveHostCallbacks fills a local table through a lookup function, by default dlsym on the host
 * module, and copies it out only when every name was found. ConfigHasOptionH scans the
 * configuration text for the -h switch. The globals start zeroed, so each timer handle stays 0,
 * which Arm in the timing helpers skips, until one is stored.
 */
#include "agsi/plugin.h"

#include <dlfcn.h>

namespace agsi {

PluginBuild Build = PluginBuild::Esker;
AgsiInitRecord HostInitRecord{};
HostFunctions HostCallbacks{};
bool HostCallbacksResolved = false;
bool OptionH = false;
bool ResetInProgress = false;
// One handle per HostTimer value; Count only sizes the array and is no timer of its own.
AgsiHandle HostTimers[static_cast<int>(HostTimer::Count)]{};

// A null module yields null for every name, so ResolveHostCallbacks then reports failure.
void *LookupBySymbol(void *module, const char *name) {
    return module ? dlsym(module, name) : nullptr;
}

bool ConfigHasOptionH(const char *config) {
    if (!config) return false;
    // Any '-' followed by 'h' matches, as in "-h", "x-hz" or "--h"; c[1] is at most the
    // terminator, since c[0] is not.
    for (const char *c = config; *c; ++c)
        if (c[0] == '-' && c[1] == 'h') return true;
    return false;
}

namespace {
template <class Fn> bool Find(void *module, HostLookup lookup, const char *name, Fn &out) {
    // The pointer is stored even when null; only the return value reports the miss.
    void *found = lookup(module, name);
    out = reinterpret_cast<Fn>(found);
    return found != nullptr;
}
} // namespace

bool ResolveHostCallbacks(void *module, HostLookup lookup, HostFunctions &out) {
    HostFunctions f{};
    // Every name is looked up, also those the plug-in never calls: a host that lacks any of them is not
    // the host this plug-in was made for.
    bool all = true;
    // A miss does not stop the lookups: &= is no short-circuit operator, so each Find still runs.
    all &= Find(module, lookup, "AgsiDefineSFR", f.AgsiDefineSFR);
    all &= Find(module, lookup, "AgsiDefineVTR", f.AgsiDefineVTR);
    all &= Find(module, lookup, "AgsiDeclareInterrupt", f.AgsiDeclareInterrupt);
    all &= Find(module, lookup, "AgsiSetWatchOnSFR", f.AgsiSetWatchOnSFR);
    all &= Find(module, lookup, "AgsiSetWatchOnVTR", f.AgsiSetWatchOnVTR);
    all &= Find(module, lookup, "AgsiSetWatchOnMemory", f.AgsiSetWatchOnMemory);
    all &= Find(module, lookup, "AgsiCreateTimer", f.AgsiCreateTimer);
    all &= Find(module, lookup, "AgsiDefineMenuItem", f.AgsiDefineMenuItem);
    all &= Find(module, lookup, "AgsiWriteSFR", f.AgsiWriteSFR);
    all &= Find(module, lookup, "AgsiReadSFR", f.AgsiReadSFR);
    all &= Find(module, lookup, "AgsiWriteVTR", f.AgsiWriteVTR);
    all &= Find(module, lookup, "AgsiReadVTR", f.AgsiReadVTR);
    all &= Find(module, lookup, "AgsiSetSFRReadValue", f.AgsiSetSFRReadValue);
    all &= Find(module, lookup, "AgsiReadMemory", f.AgsiReadMemory);
    all &= Find(module, lookup, "AgsiWriteMemory", f.AgsiWriteMemory);
    all &= Find(module, lookup, "AgsiGetLastMemoryAddress", f.AgsiGetLastMemoryAddress);
    all &= Find(module, lookup, "AgsiIsSimulatorAccess", f.AgsiIsSimulatorAccess);
    all &= Find(module, lookup, "AgsiSetTimer", f.AgsiSetTimer);
    all &= Find(module, lookup, "AgsiGetStates", f.AgsiGetStates);
    all &= Find(module, lookup, "AgsiGetProgramCounter", f.AgsiGetProgramCounter);
    all &= Find(module, lookup, "AgsiIsInInterrupt", f.AgsiIsInInterrupt);
    all &= Find(module, lookup, "AgsiIsSleeping", f.AgsiIsSleeping);
    all &= Find(module, lookup, "AgsiStopSimulator", f.AgsiStopSimulator);
    all &= Find(module, lookup, "AgsiTriggerReset", f.AgsiTriggerReset);
    all &= Find(module, lookup, "AgsiUpdateWindows", f.AgsiUpdateWindows);
    all &= Find(module, lookup, "AgsiHandleFocus", f.AgsiHandleFocus);
    all &= Find(module, lookup, "AgsiGetExternalClockRate", f.AgsiGetExternalClockRate);
    all &= Find(module, lookup, "AgsiGetInternalClockRate", f.AgsiGetInternalClockRate);
    all &= Find(module, lookup, "AgsiGetClockFactor", f.AgsiGetClockFactor);
    all &= Find(module, lookup, "AgsiMessage", f.AgsiMessage);
    all &= Find(module, lookup, "AgsiGetTargetKey", f.AgsiGetTargetKey);
    all &= Find(module, lookup, "AgsiSetTargetKey", f.AgsiSetTargetKey);
    all &= Find(module, lookup, "AgsiGetSymbolByName", f.AgsiGetSymbolByName);
    all &= Find(module, lookup, "AgsiGetSymbolByValue", f.AgsiGetSymbolByValue);
    all &= Find(module, lookup, "AgsiExecuteCommand", f.AgsiExecuteCommand);
    // On any miss out keeps its old contents, so a caller never gets a partly filled table.
    if (all) out = f;
    return all;
}

} // namespace agsi
