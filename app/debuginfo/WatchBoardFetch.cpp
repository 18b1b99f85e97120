/*
 * Keeps the target link's read hooks in one global and calls a hook only when the target type is
 * 1, that hook is installed and no debug command runs. A program reset empties every hook.
 */
#include "app/debuginfo/WatchBoardFetch.h"

#include "app/model/vars.h"

WatchBoardFetchType WatchBoardFetch;

namespace {

const GlobalResetEntry Reset{[] { WatchBoardFetch = {}; }, GlobalResetKind::Program};

bool BoardFree(bool installed) {
    if (ProjectSettings.TargetType != 1 || !installed) return false;
    return WatchBoardFetch.CommandRunning == nullptr || !WatchBoardFetch.CommandRunning();
}

} // namespace

bool FetchWatchDebugFromBoard() {
    if (!BoardFree(WatchBoardFetch.Debug != nullptr)) return false;
    WatchBoardFetch.Debug();
    return true;
}

bool FetchLegacyObjectFromBoard(std::uint32_t address, std::uint32_t count) {
    if (count == 0 || !BoardFree(WatchBoardFetch.Legacy != nullptr)) return false;
    WatchBoardFetch.Legacy(address, count);
    return true;
}
