#include "app/debuginfo/ui/WatchDrop.h"

#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/model/constants.h"

std::function<void()> OpenWatchWindow;

namespace {

void EnsureOpen() {
    if (!WatchWinOpen && OpenWatchWindow) OpenWatchWindow();
}

} // namespace

void AddSymbolToWatchWindow(const DebugSymbolType &symbol, bool global) {
    EnsureOpen();
    AddWatchDebugSymbol(symbol, global);
    if (WatchDebugForm != nullptr) WatchDebugForm->WatchDisplay();
}

void AddSymbolToWatchWindow(std::size_t module, const LegacySymbolType &symbol,
                            const DebugBlockType *function) {
    EnsureOpen();
    AddLegacyWatch(module, symbol, function != nullptr,
                   function ? LocalScope(symbol, *function) : LegacyScope{});
    if (WatchForm != nullptr) WatchForm->RunUpdate();
}
