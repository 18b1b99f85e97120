#pragma once
// "Show Location" of the watch window: which memory window shows a watch's bytes, and where.
#include <cstdint>
#include <functional>

#include "app/model/WatchTypes.h"

enum class LocationWindow : std::uint8_t { None, InternalRam, ExternalRam, Sfr };

struct WatchLocationMark {
    LocationWindow Window = LocationWindow::None;
    std::uint32_t Address = 0;
    std::uint32_t Length = 0;
    bool operator==(const WatchLocationMark &) const = default;
};

// The window, effective address and object size of a row; code, space 4, generic, registers and a stack
// without frame pointer show nowhere. A bit shows the byte that holds it.
WatchLocationMark WatchRowLocation(const WatchType &row);

// Opens the memory window (or brings it to the front) and marks the range there; set by the main window.
extern std::function<void(const WatchLocationMark &)> ShowWatchLocation;
