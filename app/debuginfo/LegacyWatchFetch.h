#pragma once
// The target reads a hardware project needs before the legacy watch window reads its values.
#include <cstdint>
#include <vector>

#include "app/debuginfo/WatchMemory.h"

// The objects of the legacy watch list the run-time refresh fetches: each watch in scope outside CODE,
// HDATA and BIT, a pointer as 3 bytes and a type other than bit, char, int, long and float as 20.
std::vector<WatchFetchObject> LegacyWatchFetchObjects();
// Plans and runs the fetch of the legacy watch list.
void FetchWatchMemory(WatchFetchLink &link);
