#pragma once
// The breakpoint file beside the project file (demo.vexo keeps its breakpoints in demo.brp): the
// software breakpoints, the three data breakpoint tables and, in hardware projects, the four
// hardware records. Written when a project closes, read when it opens or its target connects.

#include <filesystem>

// The breakpoint file of ProjectSettings.ProjectFile; empty when there is no project file.
std::filesystem::path BreakpointFileName();

// Replaces the file (atomically) with the current tables; nothing when the project file is missing.
void SaveBreakpoints();
// Adds the file's breakpoints to the tables. Values outside their memory, and table sizes beyond
// what a table can hold, are skipped; no message.
void LoadBreakpoints();
