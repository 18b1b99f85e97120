#include "app/debuginfo/WatchLocationMark.h"

#include "app/debuginfo/WatchMemory.h"
#include "app/model/vars.h"

std::function<void(const WatchLocationMark &)> ShowWatchLocation;

namespace {

const GlobalResetEntry Reset{[] { ShowWatchLocation = nullptr; }, GlobalResetKind::Program};

} // namespace

WatchLocationMark WatchRowLocation(const WatchType &row) {
    // Bit-addressable bytes and generic targets are not shown, as the memory windows never were for them;
    // nor the place of a row not in scope, which may hold another variable.
    if (row.NotInScope || row.Space == MS_CODE || row.Space == MS_BDATA || row.Space == MS_GENERIC) return {};
    if (row.Space == MS_BIT) {
        const std::uint8_t byte = BitByteAddress(row.Address);
        return {byte >= 0x80 ? LocationWindow::Sfr : LocationWindow::InternalRam, byte, 1};
    }
    const WatchLocation at = EffectiveLocation(row.Address, row.Space);
    const std::uint32_t size = WatchObjectSize(row.TypeCode, row.TypeIndex);
    switch (at.Memory) {
    case WatchMemory::External:
        return {LocationWindow::ExternalRam, at.Address, size};
    case WatchMemory::InternalRam:
        return {LocationWindow::InternalRam, at.Address, size};
    case WatchMemory::Sfr:
        return {LocationWindow::Sfr, at.Address, size};
    default:
        return {};
    }
}
