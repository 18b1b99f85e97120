#pragma once
// The saved places of the main window's ten tool bars: one settings key per tool bar
// ("Software\TVN\VEXO\ToolBars\Bar00" .. "Bar09") with the values "Top", "Left" and "Visible".
// The layout is read once at start, restored when complete, and written by the one-second check
// whenever a tool bar moved, was hidden or shown. It is never written at shutdown.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "app/model/VexoTypes.h"

namespace platform {
class Settings;
}

// ToolBarLayouts (the model's globals) hold the layout last read from or written to the store.
inline constexpr int ToolBarCount = 10;
// The places of the ten tool bars, in the order of ToolBarLayouts.
using ToolBarLayoutList = std::array<ToolBarLayoutType, ToolBarCount>;

bool SameToolBarLayout(const ToolBarLayoutType &a, const ToolBarLayoutType &b);

// The tool bar of each index, in the order of the keys: MduToolBar (Bar00) .. ViewToolBar (Bar09).
extern const std::array<const char *, ToolBarCount> ToolBarNames;

// "Software\TVN\VEXO\ToolBars\BarNN".
std::string ToolBarKey(int index);

// Reads the ten records into ToolBarLayouts, creating missing keys. Values present are taken even
// when others are missing; a value that is no 32-bit number counts as missing. True only when all
// thirty values were present.
bool LoadToolbarLayout(platform::Settings &settings);
// Writes all ten records. False when the store could not be written.
bool SaveToolbarLayout(platform::Settings &settings);
// Compares the tool bars' current places with ToolBarLayouts; a tool bar that differs in anything
// has all three values copied. After the tenth, any change writes the whole layout. True when it
// wrote.
bool CheckToolbarLayout(platform::Settings &settings,
                        std::span<const ToolBarLayoutType, ToolBarCount> current);

// Where a restore puts each tool bar: the tool bars sorted by (Top, Left), equal Tops forming one
// row. `NewRow` is set on the first tool bar of every row after the first.
struct ToolBarPlacement {
    int Index = 0;
    bool NewRow = false;
    bool Visible = false;
};
std::vector<ToolBarPlacement> ToolBarPlacementOrder(std::span<const ToolBarLayoutType, ToolBarCount> layouts);
