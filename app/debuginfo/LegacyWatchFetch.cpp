#include "app/debuginfo/LegacyWatchFetch.h"

#include <algorithm>

#include "app/debuginfo/LegacyWatch.h"
#include "app/model/vars.h"

namespace {

// Larger objects are fetched up to the end of the 24-bit external space.
constexpr std::uint64_t MaxObjectSize = 0x1000000;

// The bytes a watch covers, from its own type copies; 0 for a type without a size.
std::uint32_t LegacyObjectSize(const WatchSymbolType &w, const LegacyWatchLists &l) {
    switch (w.TypeCode) {
    case T_POINTERS:
        return w.Descriptor < l.WatchTypes.size() ? l.WatchTypes[w.Descriptor].Size : 0;
    case T_ARRAYS: {
        if (w.Descriptor >= l.WatchArrays.size()) return 0;
        const WatchArrayType &a = l.WatchArrays[w.Descriptor];
        std::uint64_t size = a.ElementSize;
        for (const std::uint32_t d : a.Dimensions)
            size = std::min(size * d, MaxObjectSize);
        return std::uint32_t(size);
    }
    case T_STRUCTURE: {
        if (w.Descriptor >= l.WatchStructures.size()) return 0;
        const WatchStructureType &s = l.WatchStructures[w.Descriptor];
        if (s.Size > 0) return s.Size;
        // No size recorded: up to a long past the last member.
        std::uint32_t last = 0;
        for (const WatchElementType &e : s.Elements)
            last = std::max(last, e.Offset);
        return s.Elements.empty() ? 0 : last + 4;
    }
    default:
        return ScalarTypeSize(w.TypeCode);
    }
}

} // namespace

std::vector<WatchFetchObject> LegacyWatchFetchObjects() {
    std::vector<WatchFetchObject> objects;
    for (const WatchSymbolType &w : LegacyWatches.WatchList) {
        const std::uint32_t size = LegacyObjectSize(w, LegacyWatches);
        if (size == 0 || !LegacyWatchInScope(w)) continue;
        objects.push_back(WatchFetchObjectOf(w.Address, w.Space, w.TypeCode, size));
    }
    return objects;
}

void FetchWatchMemory(WatchFetchLink &link) {
    RunWatchFetch(PlanWatchFetch(LegacyWatchFetchObjects()), link);
}
