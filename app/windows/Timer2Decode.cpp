/*
 * Maps T2CON to the item indices of the timer 2 combo boxes and back. Each Index function reads
 * only the bits its box decides. Each Write function clears those bits and ORs in the item's
 * pattern, so every other T2CON bit is kept as it was.
 */
#include "app/windows/Timer2Decode.h"

#include <iterator>

namespace {
constexpr uint8_t kTR2 = 0x04, kCT2 = 0x02;

// Per mode item: the bits cleared and then set. Every enabled mode sets TR2; the clock items clear
// CP/RL2, which would stop the timer together with RCLK or TCLK.
struct ModeWrite {
    uint8_t keep;
    uint8_t set;
};
// Item 3: keep 0xDE clears RCLK (bit 5) and CP/RL2 (bit 0), and set 0x14 sets TCLK and TR2. Item 0
// only clears TR2, leaving the other mode bits as they were.
constexpr ModeWrite kModeWrites[] = {
    {0xFB, 0x00}, {0xCE, 0x04}, {0xCF, 0x05}, {0xDE, 0x14}, {0xEE, 0x24}, {0xFE, 0x34},
};
// Reload items 0..2 write T2R1:T2R0 as 00, 10 and 11. The pattern 01 is never written, but it
// reads back as item 0.
constexpr uint8_t kReloadBits[] = {0x00, 0x10, 0x18};
} // namespace

uint8_t Timer2ModeIndex(uint8_t t2con) {
    if (!(t2con & kTR2)) return 0;
    // With TR2 set, only RCLK, TCLK and CP/RL2 (mask 0x31) choose the item, and either clock bit
    // outweighs CP/RL2. For example, 0x15 masks to 0x11 and gives item 3.
    switch (t2con & 0x31) {
    case 0x00:
        return 1;
    case 0x01:
        return 2;
    case 0x10:
    case 0x11:
        return 3;
    case 0x20:
    case 0x21:
        return 4;
    default: // 0x30, 0x31
        return 5;
    }
}

uint8_t Timer2ModeWrite(uint8_t t2con, unsigned index) {
    if (index >= std::size(kModeWrites)) return t2con;
    return static_cast<uint8_t>((t2con & kModeWrites[index].keep) | kModeWrites[index].set);
}

uint8_t Timer2FunctionIndex(uint8_t t2con) {
    return (t2con & kCT2) ? 1 : 0;
}

uint8_t Timer2FunctionWrite(uint8_t t2con, unsigned index) {
    if (index > 1) return t2con;
    return static_cast<uint8_t>(index == 1 ? (t2con | kCT2) : (t2con & ~kCT2));
}

uint8_t Timer2ccModeIndex(uint8_t t2con) {
    return t2con & 0x03;
}

uint8_t Timer2ccModeWrite(uint8_t t2con, unsigned index) {
    if (index > 3) return t2con;
    // Adding the index after clearing bits 1..0 gives the same result as OR-ing it, since the
    // index is at most 3 here.
    return static_cast<uint8_t>((t2con & 0xFC) + index);
}

uint8_t Timer2ccReloadIndex(uint8_t t2con) {
    const uint8_t bits = (t2con >> 3) & 0x03;
    // Bits 00 and 01 give item 0, 10 gives item 1 and 11 gives item 2; this is the inverse of
    // kReloadBits.
    return bits < 2 ? 0 : bits - 1;
}

uint8_t Timer2ccReloadWrite(uint8_t t2con, unsigned index) {
    if (index >= std::size(kReloadBits)) return t2con;
    return static_cast<uint8_t>((t2con & 0xE7) | kReloadBits[index]);
}
