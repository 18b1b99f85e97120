/*
 * Holds the hook through which symbol explorers hand a symbol to the watch window, and empties it
 * whenever the registered reset runs.
 */
#include "app/debuginfo/WatchDropHook.h"

#include "app/model/vars.h"

WatchDropHookType WatchDropHook;

namespace {
const GlobalResetEntry Reset{[] { WatchDropHook = {}; }};
} // namespace
