/*
 * Saves and restores tool bar places through platform::Settings, with ToolBarLayouts holding the
 * copy last read or written. Load fills that copy from the store. Check compares it with the live
 * places and saves the whole set after any difference. PlacementOrder turns a layout into a
 * row-by-row order for the restore.
 */
#include "app/main/ToolbarLayout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

#include "app/model/vars.h"
#include "platform/settings.h"

const std::array<const char *, ToolBarCount> ToolBarNames = {
    "MduToolBar",     "PortsToolBar",  "ProgramToolBar", "ProjectToolBar", "ResetToolBar",
    "SymbolsToolBar", "TimersToolBar", "TraceToolBar",   "UartToolBar",    "ViewToolBar",
};

namespace {

constexpr const char *TopValue = "Top";
constexpr const char *LeftValue = "Left";
constexpr const char *VisibleValue = "Visible";

} // namespace

// Two digits come from the index: 7 gives "Bar07", 9 gives "Bar09".
std::string ToolBarKey(int index) {
    std::string name = "Bar00";
    name[3] = char('0' + index / 10);
    name[4] = char('0' + index % 10);
    return "Software\\TVN\\VEXO\\ToolBars\\" + name;
}

bool LoadToolbarLayout(platform::Settings &settings) {
    bool complete = true;
    for (int i = 0; i < ToolBarCount; ++i) {
        const std::string key = ToolBarKey(i);
        // Creating the key first leaves all ten keys in the store after a load, even on a first
        // start.
        settings.CreateKey(key);
        ToolBarLayoutType &layout = ToolBarLayouts[i];
        // Each value is read on its own, so a missing Top still lets Left and Visible be taken;
        // any miss clears complete.
        if (const std::optional<std::int32_t> top = settings.ReadInteger(key, TopValue))
            layout.Top = *top;
        else
            complete = false;
        if (const std::optional<std::int32_t> left = settings.ReadInteger(key, LeftValue))
            layout.Left = *left;
        else
            complete = false;
        if (const std::optional<std::int32_t> visible = settings.ReadInteger(key, VisibleValue))
            layout.Visible = *visible != 0 ? 1 : 0;
        else
            complete = false;
    }
    return complete;
}

bool SaveToolbarLayout(platform::Settings &settings) {
    bool written = true;
    for (int i = 0; i < ToolBarCount; ++i) {
        const std::string key = ToolBarKey(i);
        const ToolBarLayoutType &layout = ToolBarLayouts[i];
        // The write comes before && so one failure does not skip the later writes; written stays
        // false after the first failure.
        written = settings.WriteInteger(key, TopValue, layout.Top) && written;
        written = settings.WriteInteger(key, LeftValue, layout.Left) && written;
        written = settings.WriteInteger(key, VisibleValue, layout.Visible ? 1 : 0) && written;
    }
    return written;
}

bool SameToolBarLayout(const ToolBarLayoutType &a, const ToolBarLayoutType &b) {
    // Visible is compared as a truth value, so 1 and any other nonzero count as the same.
    return a.Top == b.Top && a.Left == b.Left && (a.Visible != 0) == (b.Visible != 0);
}

bool CheckToolbarLayout(platform::Settings &settings,
                        std::span<const ToolBarLayoutType, ToolBarCount> current) {
    bool changed = false;
    for (int i = 0; i < ToolBarCount; ++i) {
        if (SameToolBarLayout(current[i], ToolBarLayouts[i])) continue;
        // The copy is made before the save so the save writes the new places and ToolBarLayouts
        // then matches current.
        ToolBarLayouts[i] = current[i];
        changed = true;
    }
    if (changed) SaveToolbarLayout(settings);
    return changed;
}

std::vector<ToolBarPlacement>
ToolBarPlacementOrder(std::span<const ToolBarLayoutType, ToolBarCount> layouts) {
    std::array<int, ToolBarCount> order{};
    std::iota(order.begin(), order.end(), 0);
    // Sorts by Top, then Left; stable_sort keeps index order for bars with equal Top and Left.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const ToolBarLayoutType &x = layouts[a], &y = layouts[b];
        return x.Top != y.Top ? x.Top < y.Top : x.Left < y.Left;
    });
    std::vector<ToolBarPlacement> placements;
    for (int k = 0; k < ToolBarCount; ++k) {
        const int index = order[k];
        // Tops 0, 0, 30 in sorted order give NewRow false, false, true: only a change of Top
        // starts a row.
        const bool newRow = k > 0 && layouts[index].Top != layouts[order[k - 1]].Top;
        placements.push_back({index, newRow, layouts[index].Visible != 0});
    }
    return placements;
}
