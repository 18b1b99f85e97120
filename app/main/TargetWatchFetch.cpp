/*
 * Adapts the target link to the WatchFetchLink interface the shared watch fetchers call. Each
 * fetch builds a temporary link object and hands it to the common fetch routine, which decides the
 * ranges. SFR and internal RAM reads are cut into pieces that fit a one-byte count; XDATA reads
 * pass through whole.
 */
#include "app/main/TargetWatchFetch.h"

#include <algorithm>
#include <cstdint>

#include "app/debuginfo/LegacyWatchFetch.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/link/emul.h"

namespace {

// The link's byte-space reads take a one-byte count: a whole internal RAM goes in two halves.
template <typename Read> void InPieces(std::uint8_t start, std::uint32_t length, Read read) {
    // Stops at 0xFF so nothing past the 256-byte space is asked for; each piece is at most 0x80
    // bytes and never crosses 0x100. Start 0, length 256 gives 0x00 for 0x80 and 0x80 for 0x80.
    // Start 0xF0, length 0x40 gives one piece of 0x10, then at reaches 0x100 and the loop ends.
    for (std::uint32_t at = start; at < start + length && at <= 0xFF;) {
        const std::uint32_t n = std::min<std::uint32_t>({start + length - at, 0x80, 0x100 - at});
        read(std::uint8_t(at), std::uint8_t(n));
        at += n;
    }
}

class TargetWatchLink : public WatchFetchLink {
  public:
    void ReadSfrBlock(std::uint8_t start, std::uint32_t length) override {
        InPieces(start, length, TargetReadSfrBlock);
    }
    void ReadIdmBlock(std::uint8_t start, std::uint32_t length) override {
        InPieces(start, length, TargetReadIdmBlock);
    }
    void ReadXdmBlock(std::uint32_t start, std::uint32_t length) override {
        TargetReadXdmBlock(start, length);
    }
};

} // namespace

void TargetFetchWatchDebugMemory() {
    TargetWatchLink link;
    FetchWatchDebugMemory(link);
}

void TargetFetchWatchMemory() {
    TargetWatchLink link;
    FetchWatchMemory(link);
}
