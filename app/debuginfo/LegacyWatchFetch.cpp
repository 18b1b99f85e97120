#include "app/debuginfo/LegacyWatchFetch.h"

#include <algorithm>

#include "app/debuginfo/LegacyWatch.h"
#include "app/model/vars.h"

namespace {

// Larger objects are read up to the end of the 24-bit external space.
constexpr std::uint64_t MaxObjectSize = 0x1000000;

// The run-time refresh's size of a watch by its type code alone.
std::uint32_t RefreshSize(std::uint8_t code) {
    if (code == T_BIT) return 1;
    if (code == T_POINTERS) return 3;
    const std::uint32_t size = ScalarTypeSize(code);
    return size != 0 ? size : 20;
}

} // namespace

std::vector<WatchFetchObject> LegacyWatchFetchObjects() {
    std::vector<WatchFetchObject> objects;
    for (const WatchSymbolType &w : LegacyWatches.WatchList) {
        if (w.Space == MS_CODE || w.Space == MS_HDATA || w.Space == MS_BIT || !LegacyWatchInScope(w))
            continue;
        objects.push_back(WatchFetchObjectOf(w.Address, w.Space, w.TypeCode, RefreshSize(w.TypeCode)));
    }
    return objects;
}

void FetchWatchMemory(WatchFetchLink &link) {
    RunWatchFetch(PlanWatchFetch(LegacyWatchFetchObjects()), link);
}

WatchedObjectRead WatchedObject(const WatchSymbolType &w) {
    if (w.Space != MS_XDATA && w.Space != MS_PDATA && w.Space != MS_HDATA) return {};
    const LegacyWatchLists &l = LegacyWatches;
    std::uint64_t size = 0;
    switch (w.TypeCode) {
    case T_SCHAR:
    case T_UCHAR:
    case T_SINT:
    case T_UINT:
    case T_SLONG:
    case T_ULONG:
    case T_FLOAT:
        size = ScalarTypeSize(w.TypeCode);
        break;
    case T_POINTERS:
        size = 4;
        break;
    case T_ARRAYS:
        if (w.Descriptor < l.WatchArrays.size()) {
            const WatchArrayType &a = l.WatchArrays[w.Descriptor];
            size = a.ElementSize;
            for (const std::uint32_t d : a.Dimensions)
                size = std::min(size * d, MaxObjectSize);
        }
        break;
    case T_STRUCTURE:
        if (w.Descriptor < l.WatchStructures.size()) {
            std::uint64_t last = 0;
            for (const WatchElementType &e : l.WatchStructures[w.Descriptor].Elements)
                last = std::max<std::uint64_t>(last, e.Offset);
            size = std::min(last + 4, MaxObjectSize);
        }
        break;
    default:
        break;
    }
    return {EffectiveLocation(w.Address, w.Space).Address, std::uint32_t(size)};
}
