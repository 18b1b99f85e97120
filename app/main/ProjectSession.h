#pragma once
// Whether a project is open and usable, and the session counter that makes the work of a closed
// project stale. The units that open, close and run projects share this; it needs none of them.

#include <atomic>
#include <cstdint>

// Counts closed projects: a command thread or hand-over of an earlier session does nothing.
extern std::atomic<uint64_t> &ProjectSession;

// The project is open and its opening completed the restore of breakpoints, windows and controls
// (a simulator project loaded, a hardware target connected).
bool ProjectReady();
// Set when the opening completes, cleared when the project closes.
void SetProjectReady(bool ready);
