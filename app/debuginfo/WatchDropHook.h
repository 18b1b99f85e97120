#pragma once
// How the symbol explorers hand a symbol to the watch window ("Add Symbol to Watch...", a drop):
// the watch window of the model in use fills the hook in. Empty: nothing is added.
#include <functional>

#include "app/debuginfo/SymbolTree.h"

struct WatchDropHookType {
    // Opens the watch window when it is closed, then adds the node's symbol.
    std::function<void(const SymbolTreeRow &)> AddSymbolToWatch;
};
extern WatchDropHookType WatchDropHook;
