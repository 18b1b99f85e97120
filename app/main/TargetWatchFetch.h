#pragma once
// The watch windows' memory fetch over the target link (a hardware project's auto refresh).

// Reads the target memory the debug watch list covers into the model, in coalesced ranges.
void TargetFetchWatchDebugMemory();
// The same for the legacy watch list.
void TargetFetchWatchMemory();
