#include "app/debuginfo/WatchBoardFetch.h"

#include "app/model/vars.h"

WatchBoardFetchType WatchBoardFetch;

namespace {

const GlobalResetEntry Reset{[] { WatchBoardFetch = {}; }, GlobalResetKind::Program};

bool FetchFromBoard(void (*read)()) {
    if (ProjectSettings.TargetType != 1 || read == nullptr) return false;
    if (WatchBoardFetch.CommandRunning != nullptr && WatchBoardFetch.CommandRunning()) return false;
    read();
    return true;
}

} // namespace

bool FetchWatchDebugFromBoard() {
    return FetchFromBoard(WatchBoardFetch.Debug);
}

bool FetchLegacyWatchFromBoard() {
    return FetchFromBoard(WatchBoardFetch.Legacy);
}
