#include "app/model/timer2ccsim.h"

#include <algorithm>

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"

Timer2CCSimType Timer2CCSim;

namespace {

// Low and high register of each channel; channel 0 is the reload register CRC.
constexpr uint8_t kLow[4] = {SfrAddrCRCL, SfrAddrCCL1, SfrAddrCCL2, SfrAddrCCL3};
constexpr uint8_t kHigh[4] = {SfrAddrCRCH, SfrAddrCCH1, SfrAddrCCH2, SfrAddrCCH3};
constexpr uint8_t kCapturePin[4] = {PIN_CC0, PIN_CC1, PIN_CC2, PIN_CC3};

constexpr uint8_t kT2PS = 0x80, kI3FR = 0x40, kT2CM = 0x04;
constexpr uint8_t kOverflowFlag = 0x01, kReloadFlag = 0x02, kReloadFlagEnable = 0x04; // in T2MOD

} // namespace

void Timer2CCTick() {
    Timer2CCSimType &s = Timer2CCSim;
    uint8_t &tl = SfrAt(SfrAddrTL2).Value;
    uint8_t &th = SfrAt(SfrAddrTH2).Value;
    const uint8_t t2con = SfrAt(SfrAddrT2CON).Value;
    uint8_t &flags = SfrAt(SfrAddrT2MOD).Value;
    uint8_t &eif = SimConfig.Eif->Value;
    const uint8_t *pins = CpuState.PinLevels;

    ++s.CcuPrescale;
    CpuState.CcReloadPulse = 0;

    const bool prescaled = (s.CcuPrescale == 12 && !(t2con & kT2PS)) || s.CcuPrescale == 24;
    bool count = false;
    switch (t2con & 0x03) {
    case 1:
        count = prescaled;
        break;
    case 2:
        count = s.CcuLastT2 == 1 && pins[PIN_T2] == 0;
        break;
    case 3: // gated timer
        count = prescaled && pins[PIN_T2] == 1;
        break;
    default:
        break;
    }
    if (count) {
        if (tl == 0xFF && th == 0xFF) {
            flags |= kOverflowFlag;
            CpuState.CcReloadPulse = 1;
            if (((t2con >> 3) & 0x03) == 2) {
                tl = SfrAt(SfrAddrCRCL).Value;
                th = SfrAt(SfrAddrCRCH).Value;
            } else {
                tl = th = 0;
            }
        } else if (++tl == 0) {
            ++th;
        }
    }

    const uint8_t ccen = SfrAt(SfrAddrCCEN).Value;
    for (int channel = 0; channel < 4; ++channel) {
        CpuSfrType &low = SfrAt(kLow[channel]);
        uint8_t &high = SfrAt(kHigh[channel]).Value;
        switch ((ccen >> (2 * channel)) & 0x03) {
        case 1: { // capture on a pin event
            const uint8_t last = s.CcuLastCc[channel];
            const uint8_t now = pins[kCapturePin[channel]];
            const bool rising = last == 0 && now == 1;
            const bool falling = last == 1 && now == 0;
            const bool event = channel == 0 && !(t2con & kI3FR) ? falling : rising;
            if (event) {
                low.Value = tl;
                high = th;
            }
            break;
        }
        case 2: { // compare
            const bool match = tl == low.Value && th == high;
            uint8_t &out = CpuState.PortPins[1][channel];
            if (!(t2con & kT2CM)) {
                if (CpuState.CcReloadPulse) out = 0;
                if (match) out = 1;
            } else if (match) {
                out = (SimConfig.P1->Value >> channel) & 1;
            }
            const bool wasMatch = s.CcuLastMatch[channel] != 0;
            const bool flag = channel == 0 && !(t2con & kI3FR) ? (wasMatch && !match) : (!wasMatch && match);
            if (flag) eif |= static_cast<uint8_t>(1u << (channel + 1));
            s.CcuLastMatch[channel] = match;
            break;
        }
        case 3: // capture on a write of the low register; one write captures once
            if (TakeSfrWrite(low)) {
                low.Value = tl;
                high = th;
            }
            break;
        default:
            break;
        }
    }

    if (s.CcuLastT2EX == 1 && pins[PIN_T2EX] == 0) {
        tl = SfrAt(SfrAddrCRCL).Value;
        th = SfrAt(SfrAddrCRCH).Value;
        if (flags & kReloadFlagEnable) flags |= kReloadFlag;
    }

    if (s.CcuPrescale == 24) s.CcuPrescale = 0;
    s.CcuLastT2 = pins[PIN_T2];
    s.CcuLastT2EX = pins[PIN_T2EX];
    for (int channel = 0; channel < 4; ++channel)
        s.CcuLastCc[channel] = pins[kCapturePin[channel]];
}

void Timer2CCRun(unsigned clocks) {
    // Pins change and accesses appear only between steps. So after the first clock period of a run
    // (the second when its T2EX edge reloaded the timer after the compares), a clock period on
    // which the prescaler does not count repeats the previous compare results: it changes the
    // prescaler and clears the reload pulse, nothing else. Those are skipped; the rest are ticked.
    Timer2CCSimType &s = Timer2CCSim;
    const unsigned settled = (s.CcuLastT2EX == 1 && CpuState.PinLevels[PIN_T2EX] == 0) ? 2 : 1;
    for (unsigned i = 0; i < clocks; ++i) {
        if (i >= settled && s.CcuPrescale < 24) {
            const unsigned nextCount = s.CcuPrescale < 12 ? 12 : 24; // prescaler value of the next count
            const unsigned quiet = std::min(nextCount - 1 - s.CcuPrescale, clocks - i);
            if (quiet != 0) {
                s.CcuPrescale = static_cast<uint8_t>(s.CcuPrescale + quiet);
                CpuState.CcReloadPulse = 0;
                i += quiet;
                if (i == clocks) break;
            }
        }
        Timer2CCTick();
    }
}

void ResetTimer2CCUnit() {
    Timer2CCSim = Timer2CCSimType{};
}
