#pragma once
// The combo boxes of the two timer 2 windows without their widgets: which item T2CON shows, and
// what T2CON becomes when the user picks an item (bits that the item does not decide are kept).
// An item index out of range changes nothing.

#include <array>
#include <cstdint>

// 8052-style timer 2: the mode box, from RCLK, TCLK, TR2 and CP/RL2 (T2CON AND 0x35).
inline constexpr std::array<const char *, 6> kTimer2ModeItems = {
    "Timer 2 disabled",       "16 bit Auto Reload Mode", "16 bit Capture Mode",
    "Transmit clock enabled", "Receive clock enabled",   "Baud Rate Gen.  enabled",
};
uint8_t Timer2ModeIndex(uint8_t t2con);
uint8_t Timer2ModeWrite(uint8_t t2con, unsigned index);

// The function box, from C/T2 (bit 1).
inline constexpr std::array<const char *, 2> kTimer2FunctionItems = {"Timer function", "Counter function"};
uint8_t Timer2FunctionIndex(uint8_t t2con);
uint8_t Timer2FunctionWrite(uint8_t t2con, unsigned index);

// Timer 2 with compare/capture: the input box is T2I1:T2I0 (bits 1..0) as the item index.
inline constexpr std::array<const char *, 4> kTimer2ccModeItems = {
    "Timer 2 disabled",
    "Timer function",
    "Counter function",
    "Geted timer function",
};
uint8_t Timer2ccModeIndex(uint8_t t2con);
uint8_t Timer2ccModeWrite(uint8_t t2con, unsigned index);

// The reload box, from T2R1:T2R0 (bits 4..3): 00 and 01 both show the first item.
inline constexpr std::array<const char *, 3> kTimer2ccReloadItems = {
    "Relaod disabled",
    "Reload upon overflow",
    "Reload upon T2EX pin event",
};
uint8_t Timer2ccReloadIndex(uint8_t t2con);
uint8_t Timer2ccReloadWrite(uint8_t t2con, unsigned index);
