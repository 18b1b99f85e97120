#include "agsi/timer2cc.h"

#include "agsi/compareoutput.h"
#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/ports.h"
#include "agsi/resetwrites.h"
#include "agsi/sfr.h"
#include "agsi/vtr.h"

#include <algorithm>

namespace agsi {

using namespace sfr;

namespace {

constexpr uint32_t LowSfr[4] = {0xCA, 0xC2, 0xC4, 0xC6};  // CRCL, CCL1, CCL2, CCL3
constexpr uint32_t HighSfr[4] = {0xCB, 0xC3, 0xC5, 0xC7}; // CRCH, CCH1, CCH2, CCH3
constexpr uint8_t T2PS = 0x80, I3FR = 0x40, T2CM = 0x04, TF2 = 0x01, EXF2 = 0x02, EXEN2 = 0x04;
constexpr uint32_t Top = 0x10000;

struct {
    bool busy = false;
    ModelClock clock;
    // T2CON as the last update left it: the time up to the next update counts under it (under T2CON as read
    // now, a timer stopped for a while and then started would count the pause).
    uint8_t t2con = 0;
    // PORT_T2CC as the last update saw it (T2, T2EX, capture inputs 0 to 3); the VTR starts at 0x3F, so no
    // input shows an edge before it changes.
    uint32_t lastPins = 0x3F;
    bool lastMatch = false; // channel 0: the count equalled its value at the last update
    bool capturing[4] = {};
} CC;

bool Bit(uint32_t pins, int n) {
    return (pins >> n) & 1;
}

void SetOutput(int channel, bool high) {
    const uint8_t mask = static_cast<uint8_t>(1u << channel);
    const bool latch = ReadSfr(P1) & mask, pin = ReadVtr(Vtr::PORT1) & mask;
    if (latch == high && pin == high) return;
    if (latch != high) WritePortLatch(1, high ? mask : 0, mask);
    if (pin != high) {
        const uint32_t pins = ReadVtr(Vtr::PORT1);
        WritePortPins(1, high ? pins | mask : pins & ~mask);
    }
    HostCallbacks.AgsiUpdateWindows();
}

// Compare output of channel n, with the count as the update left it: a match is seen only when the count
// equals the value at the end of an update (the re-arm at the distance makes an update fall on it). Mode 0
// owns P1.n: low when the timer overflowed in this update, then high at a match. Mode 1 copies the latch
// bit to the pin at a match.
void DriveCompareOutput(int channel, bool match, bool overflowed, uint8_t t2con) {
    if (t2con & T2CM) {
        SetCompareOutputState(channel, CompareMode1);
        if (match) SetOutput(channel, ReadSfr(P1) & (1u << channel));
    } else {
        SetCompareOutputState(channel, CompareMode0);
        if (overflowed) SetOutput(channel, false);
        if (match) SetOutput(channel, true);
    }
}

uint64_t CountingSteps(uint8_t control, uint64_t increments, uint32_t pins, uint8_t t2con) {
    uint64_t steps = 0;
    if ((control & 3) == 1 || ((control & 3) == 3 && Bit(CC.lastPins, 0))) steps = increments;
    // Counter mode: one step on a falling edge of T2, under T2CON as it is now.
    if ((t2con & 3) == 2 && Bit(CC.lastPins, 0) && !Bit(pins, 0)) ++steps;
    return steps;
}

// A write of the channel's low register captures the count when its pair is 11; the watch's own writes
// (and the update's) capture nothing.
void CaptureOnWrite(int channel) {
    if (OptionH || CC.busy || CC.capturing[channel]) return;
    if (((ReadSfr(CCEN) >> (2 * channel)) & 3) != 3) return;
    Timer2CCCallback(); // the count up to now
    ScopedSet own(CC.capturing[channel]);
    WriteSfr(LowSfr[channel], ReadSfr(TL2));
    WriteSfr(HighSfr[channel], ReadSfr(TH2));
}

} // namespace

void Timer2CCCallback() {
    if (OptionH || CC.busy || ResetInProgress) return;
    ScopedSet busy(CC.busy);
    const uint8_t t2con = ReadSfr(T2CON), tl = ReadSfr(TL2), th = ReadSfr(TH2), t2if = ReadSfr(T2IF) & 7,
                  ccen = ReadSfr(CCEN), ie = ReadSfr(IE), eif = ReadSfr(EIF) & 0x1E;
    uint8_t low[4], high[4];
    for (int n = 0; n < 4; ++n) {
        low[n] = ReadSfr(LowSfr[n]);
        high[n] = ReadSfr(HighSfr[n]);
    }
    const uint32_t pins = ReadVtr(Vtr::PORT_T2CC);
    const uint8_t control = CC.t2con;
    const uint32_t divisor = control & T2PS ? 12 : 24;
    const uint64_t increments = CC.clock.Take(divisor);

    const uint32_t crc = high[0] * 256u + low[0];
    const Counted counted = CountUp(th * 256u + tl, CountingSteps(control, increments, pins, t2con), Top,
                                    (t2con & 0x18) == 0x10 ? crc : 0);
    uint32_t count = counted.value;
    uint8_t flags = t2if, requests = eif, newLow[4], newHigh[4];
    std::copy(low, low + 4, newLow);
    std::copy(high, high + 4, newHigh);
    if (counted.overflows) flags |= TF2;

    uint64_t nextMatch = UINT64_MAX;
    for (int n = 0; n < 4; ++n) {
        const uint8_t pair = (ccen >> (2 * n)) & 3;
        const uint32_t value = high[n] * 256u + low[n];
        if (pair != 2) SetCompareOutputState(n, NoCompare);
        if (pair == 1) {
            const bool was = Bit(CC.lastPins, 2 + n), now = Bit(pins, 2 + n);
            const bool rising = !was && now, falling = was && !now;
            if (n == 0 && !(t2con & I3FR) ? falling : rising) {
                newLow[n] = static_cast<uint8_t>(count);
                newHigh[n] = static_cast<uint8_t>(count >> 8);
            }
        } else if (pair == 2) {
            const bool match = count == value;
            DriveCompareOutput(n, match, counted.overflows != 0, t2con);
            // Channel 0 flags the update at which the count arrives at the value with I3FR set, and the
            // second of two updates at the value with I3FR clear; the others every update at the value.
            if (match && (n != 0 || ((t2con & I3FR) ? !CC.lastMatch : CC.lastMatch))) requests |= 2u << n;
            if (count < value) nextMatch = std::min<uint64_t>(nextMatch, value - count);
        }
    }
    CC.lastMatch = count == crc;
    // T2EX: a falling edge sets EXF2 when enabled, and reloads in reload mode 11 whatever EXEN2 says.
    if (Bit(CC.lastPins, 1) && !Bit(pins, 1)) {
        if (t2if & EXEN2) flags |= EXF2;
        if ((t2con & 0x18) == 0x18) count = crc;
    }

    WriteSfrIfChanged(TL2, static_cast<uint8_t>(count), tl);
    WriteSfrIfChanged(TH2, static_cast<uint8_t>(count >> 8), th);
    for (int n = 0; n < 4; ++n) {
        WriteSfrIfChanged(HighSfr[n], newHigh[n], high[n]);
        WriteSfrIfChanged(LowSfr[n], newLow[n], low[n]);
    }
    WriteSfrIfChanged(EIF, requests, eif, 0x1E);
    WriteSfrIfChanged(T2IF, flags, t2if, 0x07);
    CC.lastPins = pins;
    CC.t2con = t2con;

    // Next overflow (16777216 increments later while its interrupt is off) or next match, in increments.
    uint64_t next = nextMatch;
    if (t2con & 3) next = std::min<uint64_t>(next, Top - count + (ie & 0x20 ? 0 : 16777216));
    if (next == UINT64_MAX)
        ArmIdle(HostTimer::Timer2CC);
    else
        ArmIncrements(HostTimer::Timer2CC, next);
}

void CaptureOnWriteCrcl() {
    CaptureOnWrite(0);
}
void CaptureOnWriteCcl1() {
    CaptureOnWrite(1);
}
void CaptureOnWriteCcl2() {
    CaptureOnWrite(2);
}
void CaptureOnWriteCcl3() {
    CaptureOnWrite(3);
}

// The inputs' last levels are the pins as they stand: no input shows an edge it did not make.
void Timer2CCStateReset() {
    CC.lastPins = ReadVtr(Vtr::PORT_T2CC);
    ResetSfr(T2CON, 0);
    ResetSfr(TL2, 0);
    ResetSfr(TH2, 0);
    ResetSfr(T2IF, 0, 0x07);
    for (int n = 0; n < 4; ++n) {
        ResetSfr(LowSfr[n], 0);
        ResetSfr(HighSfr[n], 0);
    }
    ResetSfr(CCEN, 0);
    CC.clock.Reset();
    CC.t2con = 0;
    // A match seen before the reset would otherwise make the first update at the value after it flag INT3.
    CC.lastMatch = false;
    // A compare output left in its mode would otherwise go on owning P1.0 to P1.3 after the reset.
    ResetCompareOutputStates();
    ArmIdle(HostTimer::Timer2CC);
}

} // namespace agsi
