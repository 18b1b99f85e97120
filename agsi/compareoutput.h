// The compare unit's hold on port 1: per compare channel n (0 to 3), whether it owns latch bit n of P1,
// keeps it as a shadow that reaches the pin only at a match, or leaves it an ordinary port bit. The compare
// unit sets it at every update; the ports and their dialog read it.
#pragma once

#include <cstdint>

namespace agsi {

enum CompareOutput : uint8_t {
    CompareMode0 = 0, // the compare unit owns latch bit n of P1
    CompareMode1 = 1, // latch bit n of P1 is a shadow
    NoCompare = 2,    // off or capturing: an ordinary port bit
};

uint8_t CompareOutputState(int channel);
void SetCompareOutputState(int channel, CompareOutput state);
// Every channel back to an ordinary port bit.
void ResetCompareOutputStates();
// Port 1 bits by state: owned (mode 0) and shadow (mode 1).
uint8_t Port1OwnedBits();
uint8_t Port1ShadowBits();

} // namespace agsi
