/*
 * Gathers the legacy watch list's in-scope data watches, each sized by its type code, into fetch
 * objects and hands them to the fetch planner and runner.
 */
#include "app/debuginfo/LegacyWatchFetch.h"

#include <algorithm>

#include "app/debuginfo/LegacyWatch.h"
#include "app/model/vars.h"

namespace {

// The run-time refresh's size of a watch by its type code alone.
std::uint32_t RefreshSize(std::uint8_t code) {
    if (code == T_BIT) return 1;
    if (code == T_POINTERS) return 3;
    const std::uint32_t size = ScalarTypeSize(code);
    // A code ScalarTypeSize gives 0 for, such as an array or structure, is fetched as 20 bytes.
    return size != 0 ? size : 20;
}

} // namespace

std::vector<WatchFetchObject> LegacyWatchFetchObjects() {
    std::vector<WatchFetchObject> objects;
    for (WatchSymbolType &w : LegacyWatches.WatchList) {
        FollowThePc(w);
        if (w.Space == MS_CODE || w.Space == MS_HDATA || w.Space == MS_BIT || !LegacyWatchInScope(w))
            continue;
        objects.push_back(WatchFetchObjectOf(w.Address, w.Space, w.TypeCode, RefreshSize(w.TypeCode)));
    }
    return objects;
}

void FetchWatchMemory(WatchFetchLink &link) {
    RunWatchFetch(PlanWatchFetch(LegacyWatchFetchObjects()), link);
}
