// Global state of the plug-in: one instance per loaded library, reached by every callback (the host's
// callbacks carry no argument).
#pragma once

#include "agsi/agsi.h"

namespace agsi {

// The host functions as the plug-in calls them.
struct HostFunctions {
    AgsiDefineSFRFn AgsiDefineSFR;
    AgsiDefineVTRFn AgsiDefineVTR;
    AgsiDeclareInterruptFn AgsiDeclareInterrupt;
    AgsiSetWatchOnSFRFn AgsiSetWatchOnSFR;
    AgsiSetWatchOnVTRFn AgsiSetWatchOnVTR;
    AgsiUnusedFn AgsiSetWatchOnMemory;
    AgsiCreateTimerFn AgsiCreateTimer;
    AgsiDefineMenuItemFn AgsiDefineMenuItem;
    AgsiWriteSFRFn AgsiWriteSFR;
    AgsiReadSFRFn AgsiReadSFR;
    AgsiWriteVTRFn AgsiWriteVTR;
    AgsiReadVTRFn AgsiReadVTR;
    AgsiSetSFRReadValueFn AgsiSetSFRReadValue;
    AgsiReadMemoryFn AgsiReadMemory;
    AgsiWriteMemoryFn AgsiWriteMemory;
    AgsiUnusedFn AgsiGetLastMemoryAddress;
    AgsiUnusedFn AgsiIsSimulatorAccess;
    AgsiSetTimerFn AgsiSetTimer;
    AgsiUnusedFn AgsiGetStates;
    AgsiGetProgramCounterFn AgsiGetProgramCounter;
    AgsiIsInInterruptFn AgsiIsInInterrupt;
    AgsiUnusedFn AgsiIsSleeping;
    AgsiUnusedFn AgsiStopSimulator;
    AgsiUnusedFn AgsiTriggerReset;
    AgsiUpdateWindowsFn AgsiUpdateWindows;
    AgsiHandleFocusFn AgsiHandleFocus;
    AgsiGetExternalClockRateFn AgsiGetExternalClockRate;
    AgsiUnusedFn AgsiGetInternalClockRate;
    AgsiGetClockFactorFn AgsiGetClockFactor;
    AgsiUnusedFn AgsiMessage;
    AgsiUnusedFn AgsiGetTargetKey;
    AgsiUnusedFn AgsiSetTargetKey;
    AgsiUnusedFn AgsiGetSymbolByName;
    AgsiUnusedFn AgsiGetSymbolByValue;
    AgsiExecuteCommandFn AgsiExecuteCommand;
};

// The host timers, one per timed model.
enum class HostTimer { Clock, Timer0, Timer1, Timer2, Timer2CC, Watchdog, Uart0, Uart1, Mdu, Count };

// Finds one host function by name in the host's module (dlsym for a real host).
using HostLookup = void *(*)(void *module, const char *name);
void *LookupBySymbol(void *module, const char *name);

extern PluginBuild Build;
extern AgsiInitRecord HostInitRecord;
extern HostFunctions HostCallbacks;
extern bool HostCallbacksResolved; // every host function was found; until then nothing calls the host
extern bool OptionH;
extern bool ResetInProgress;
extern AgsiHandle HostTimers[static_cast<int>(HostTimer::Count)];

inline AgsiHandle &TimerHandle(HostTimer timer) {
    return HostTimers[static_cast<int>(timer)];
}

// True when the configuration string holds "-h" anywhere, also inside a longer word.
bool ConfigHasOptionH(const char *config);

// Looks up all 35 host functions; false (and nothing filled) when any is missing.
bool ResolveHostCallbacks(void *module, HostLookup lookup, HostFunctions &out);

// The plug-in's entry for one build: check (0), initialise (1), reset (3); other codes do nothing.
uint32_t Entry(PluginBuild build, uint32_t code, void *arg, HostLookup lookup = LookupBySymbol);

} // namespace agsi
