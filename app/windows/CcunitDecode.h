#pragma once
// The channel and mode boxes of the compare/capture window without their widgets: each channel's
// register pair and its two-bit field in CCEN (00 disabled, 01 capture on a pin event, 10 compare,
// 11 capture on a write), shown as the mode box's item index.

#include <array>
#include <cstdint>

inline constexpr std::array<const char *, 4> kCcChannelItems = {
    "Channel 0 mode for CRC reg.",
    "Channel 1 mode for CC1 reg.",
    "Channel 2 mode for CC2 reg.",
    "Channel 3 mode for CC3 reg.",
};
inline constexpr std::array<const char *, 4> kCcModeItems = {
    "Compare/Capture disabled",
    "Capture on pin event",
    "Compare enabled",
    "Capture on write operation",
};

struct CcChannel {
    uint8_t HighSfr;
    uint8_t LowSfr;
    const char *HighLabel;
    const char *LowLabel;
    uint8_t Shift; // position of the channel's field in CCEN
};

// Channel 0..3; a channel out of range gives channel 0.
const CcChannel &CcChannelOf(unsigned channel);
// The mode item of the channel in CCEN.
uint8_t CcModeIndex(uint8_t ccen, unsigned channel);
// CCEN with the channel's field set to the item index; an index out of range changes nothing.
uint8_t CcModeWrite(uint8_t ccen, unsigned channel, unsigned index);
