/*
 * Keeps the mode of each of the four compare channels in one file-local array. Reads and writes
 * outside channels 0 to 3 are ignored, and a read there gives NoCompare. The modes are also turned
 * into P1 bit masks for the ports and their dialog.
 */
#include "agsi/compareoutput.h"

namespace agsi {

namespace {
CompareOutput States[4] = {NoCompare, NoCompare, NoCompare, NoCompare};

// Bit n is set when channel n is in the given state; e.g. channels 0 and 2 in mode 0 give 0x05.
uint8_t BitsIn(CompareOutput state) {
    uint8_t bits = 0;
    for (int n = 0; n < 4; ++n)
        if (States[n] == state) bits |= 1u << n;
    return bits;
}
} // namespace

uint8_t CompareOutputState(int channel) {
    return channel >= 0 && channel < 4 ? States[channel] : NoCompare;
}

void SetCompareOutputState(int channel, CompareOutput state) {
    if (channel >= 0 && channel < 4) States[channel] = state;
}

void ResetCompareOutputStates() {
    for (CompareOutput &s : States)
        s = NoCompare;
}

uint8_t Port1OwnedBits() {
    return BitsIn(CompareMode0);
}

uint8_t Port1ShadowBits() {
    return BitsIn(CompareMode1);
}

} // namespace agsi
