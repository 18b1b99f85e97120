#pragma once
// The board's reads before a watch window shows values. A hardware project's memory images hold only
// what was last read from the board, so every refresh of a watch window first brings the bytes its
// watches cover; a simulator project's images are the memory itself and nothing is read.

#include <cstdint>

// The reads of the target link, installed with it; while empty nothing is read.
struct WatchBoardFetchType {
    void (*Debug)() = nullptr; // WatchDebugList
    // One object of the legacy watch list in external memory, read as the grid is rebuilt.
    void (*Legacy)(std::uint32_t address, std::uint32_t count) = nullptr;
    // True while a debug command runs: the command thread owns the link (a run to an address holds
    // it until the stop) and the run's auto refresh reads the watches itself, so the main thread
    // reads nothing and shows the images as they are; the command's end refreshes the window.
    bool (*CommandRunning)() = nullptr;
};
extern WatchBoardFetchType WatchBoardFetch;

// In a hardware project with the link installed and no command running: reads the list's bytes from the
// board, true; else false.
bool FetchWatchDebugFromBoard();
bool FetchLegacyObjectFromBoard(std::uint32_t address, std::uint32_t count);
