#include "app/model/timer2sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"

Timer2SimType Timer2Sim;

namespace {

constexpr uint8_t kTF2 = 0x80, kEXF2 = 0x40, kEXEN2 = 0x08, kTR2 = 0x04;

enum class Step { None, Reload, Free, Baud };

struct Counter {
    uint8_t &tl = SfrAt(SfrAddrTL2).Value;
    uint8_t &th = SfrAt(SfrAddrTH2).Value;
    uint8_t &t2con = SfrAt(SfrAddrT2CON).Value;

    void Reload() {
        tl = SfrAt(SfrAddrRCAP2L).Value;
        th = SfrAt(SfrAddrRCAP2H).Value;
    }
    // One count; true when it gave an overflow pulse.
    bool Count(Step step) {
        const bool atTop = tl == 0xFF && th == 0xFF;
        if (atTop && step != Step::Free) {
            Reload();
            if (step == Step::Reload) t2con |= kTF2;
            return true;
        }
        if (++tl == 0) ++th;
        if (atTop) t2con |= kTF2; // free step wrapped to 0x0000
        return atTop;
    }
};

} // namespace

unsigned Timer2Run(unsigned clocks) {
    if (clocks == 0) return 0;
    Timer2SimType &s = Timer2Sim;
    Counter counter;
    const uint8_t t2con = counter.t2con;
    const bool t2m = (SimConfig.Ckcon->Value & 0x20) != 0; // counts every 4 clock periods, not 12

    // The first clock period sees the pin edges, the later ones the same levels again. Constant
    // steps let the compiler turn the divisions into shifts and multiplications.
    const unsigned start = s.Timer2Prescale;
    bool lastCounts = false;
    const unsigned prescaled = t2m ? AdvancePrescaler(s.Timer2Prescale, 12, 4, clocks, lastCounts)
                                   : AdvancePrescaler(s.Timer2Prescale, 12, 12, clocks, lastCounts);
    const unsigned firstPrescaled =
        (t2m ? (start + 1) % 4 == 0 : start + 1 == 12) ? 1 : 0; // start is below 12
    const unsigned laterPrescaled = prescaled - firstPrescaled;

    const uint8_t pinT2 = CpuState.PinLevels[PIN_T2];
    const uint8_t pinT2EX = CpuState.PinLevels[PIN_T2EX];
    const bool run = (t2con & kTR2) != 0;
    const bool edgeT2 = run && s.Timer2LastT2 == 1 && pinT2 == 0;
    const bool edgeT2EX = (t2con & kEXEN2) && s.Timer2LastT2EX == 1 && pinT2EX == 0;
    s.Timer2LastT2 = pinT2;
    s.Timer2LastT2EX = pinT2EX;

    const uint8_t mode = t2con & 0x33; // RCLK, TCLK, C/T2, CP/RL2
    Step step = Step::None;
    bool capture = false;
    if ((mode & 0x30) == 0) {
        step = (mode & 0x01) ? Step::Free : Step::Reload;
        capture = (mode & 0x01) != 0;
    } else if ((mode & 0x01) == 0) {
        step = Step::Baud;
    }
    if (step == Step::None) {
        CpuState.T2OverflowPulse = 0;
        return 0; // RCLK or TCLK together with CP/RL2: timer 2 stands still
    }
    const bool counterFunction = (mode & 0x02) != 0;

    unsigned pulses = 0;
    bool lastPulse = false;
    // First clock period: its count, then the T2EX event.
    const unsigned firstCount = counterFunction ? edgeT2 : (run ? firstPrescaled : 0);
    if (firstCount) {
        lastPulse = counter.Count(step);
        pulses += lastPulse;
    }
    if (edgeT2EX) {
        if (step == Step::Baud) {
            counter.t2con |= kEXF2;
        } else if (capture) {
            SfrAt(SfrAddrRCAP2L).Value = counter.tl;
            SfrAt(SfrAddrRCAP2H).Value = counter.th;
            counter.t2con |= kEXF2;
        } else {
            counter.Reload();
            counter.t2con |= kEXF2;
        }
    }
    const bool firstPulse = lastPulse;
    // Later clock periods: prescaled counts only.
    const unsigned laterCounts = (!counterFunction && run) ? laterPrescaled : 0;
    lastPulse = false;
    for (unsigned i = 0; i < laterCounts; ++i) {
        lastPulse = counter.Count(step);
        pulses += lastPulse;
    }
    if (clocks == 1)
        CpuState.T2OverflowPulse = firstPulse ? 1 : 0;
    else
        CpuState.T2OverflowPulse = (lastPulse && laterCounts > 0 && lastCounts) ? 1 : 0;
    return pulses;
}

void Timer2Tick() {
    Timer2Run(1);
}

void ResetTimer2Unit() {
    Timer2Sim = Timer2SimType{};
}
