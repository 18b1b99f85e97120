#pragma once
// The board's reads before a watch window shows values. A hardware project's memory images hold only
// what was last read from the board, so every refresh of a watch window first brings the bytes its
// watches cover; a simulator project's images are the memory itself and nothing is read.

// The reads of the target link, installed with it; while empty nothing is read.
struct WatchBoardFetchType {
    void (*Debug)() = nullptr;  // WatchDebugList
    void (*Legacy)() = nullptr; // the legacy watch list
};
extern WatchBoardFetchType WatchBoardFetch;

// In a hardware project with the link installed: reads the list's bytes from the board, true; else false.
bool FetchWatchDebugFromBoard();
bool FetchLegacyWatchFromBoard();
