/*
 * Maps compare/capture channels 0..3 to their register pair, labels and CCEN bit offset, and reads
 * or replaces a channel's two-bit mode field in a CCEN byte.
 */
#include "app/windows/CcunitDecode.h"

#include <iterator>

#include "app/model/constants.h"

namespace {
constexpr CcChannel kChannels[] = {
    {SfrAddrCRCH, SfrAddrCRCL, "CRCH", "CRCL", 0},
    {SfrAddrCCH1, SfrAddrCCL1, "CCH1", "CCL1", 2},
    {SfrAddrCCH2, SfrAddrCCL2, "CCH2", "CCL2", 4},
    {SfrAddrCCH3, SfrAddrCCL3, "CCH3", "CCL3", 6},
};
} // namespace

const CcChannel &CcChannelOf(unsigned channel) {
    return kChannels[channel < std::size(kChannels) ? channel : 0];
}

uint8_t CcModeIndex(uint8_t ccen, unsigned channel) {
    return (ccen >> CcChannelOf(channel).Shift) & 0x03;
}

uint8_t CcModeWrite(uint8_t ccen, unsigned channel, unsigned index) {
    if (index > 3) return ccen;
    const unsigned shift = CcChannelOf(channel).Shift;
    // Example: channel 2 (shift 4), index 2, CCEN 0xFF: masking clears bits 4..5 to 0xCF, the OR
    // adds 0x20, giving 0xEF.
    return static_cast<uint8_t>((ccen & ~(0x03u << shift)) | (index << shift));
}
