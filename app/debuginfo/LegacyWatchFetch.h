#pragma once
// The target reads a hardware project needs before the legacy watch window reads its values.
#include <vector>

#include "app/debuginfo/WatchMemory.h"

// The objects of the legacy watch list to fetch: each watch in scope whose type has a size, whole
// (arrays and structures with all their elements and members).
std::vector<WatchFetchObject> LegacyWatchFetchObjects();
// Plans and runs the fetch of the legacy watch list.
void FetchWatchMemory(WatchFetchLink &link);
