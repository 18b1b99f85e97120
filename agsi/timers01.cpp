#include "agsi/timers01.h"

#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/resetwrites.h"
#include "agsi/serial.h"
#include "agsi/sfr.h"
#include "agsi/vtr.h"

namespace agsi {

using namespace sfr;

namespace {

// The registers that decide how a timer counts, as one update left them: the time up to the next update
// counts under these, and new register values apply after it. Counting it under the registers read now
// would make a timer stopped for a while and then started count the pause.
struct Control {
    uint8_t tcon = 0, tmod = 0, ckcon = 0;
    uint8_t gatePin = 0;
};

struct TimerState {
    bool busy = false;
    ModelClock clock;
    uint8_t lastLevel = 0; // count input
    Control control;
};
TimerState T0, T1;

// The two count bytes of one timer.
struct Count {
    uint8_t tl, th;
};

// Increments in modes 0 to 2 (mode 0: 13 bits, TL's bits 7:5 kept until the count overflows).
uint64_t Step(int mode, Count &c, uint64_t increments) {
    switch (mode) {
    case 0: {
        const Counted r = CountUp(c.th * 32u + (c.tl & 0x1F), increments, 8192, 0);
        c.tl = static_cast<uint8_t>((r.overflows ? 0 : c.tl & 0xE0) | (r.value & 0x1F));
        c.th = static_cast<uint8_t>(r.value >> 5);
        return r.overflows;
    }
    case 1: {
        const Counted r = CountUp(c.th * 256u + c.tl, increments, 65536, 0);
        c.tl = static_cast<uint8_t>(r.value);
        c.th = static_cast<uint8_t>(r.value >> 8);
        return r.overflows;
    }
    default: {
        const Counted r = CountUp(c.tl, increments, 256, c.th);
        c.tl = static_cast<uint8_t>(r.value);
        return r.overflows;
    }
    }
}

// One 8-bit half of timer 0 in mode 3.
uint64_t Step8(uint8_t &half, uint64_t increments) {
    const Counted r = CountUp(half, increments, 256, 0);
    half = static_cast<uint8_t>(r.value);
    return r.overflows;
}

// Increments to the next overflow: the host timer's interval.
uint64_t ToOverflow(int mode, Count c) {
    switch (mode) {
    case 0:
        return 8192 - (c.th * 32u + (c.tl & 0x1F));
    case 1:
        return 65536 - (c.th * 256u + c.tl);
    default:
        return 256 - c.tl;
    }
}

bool GateOpen(bool gate, uint8_t pin) {
    return !gate || pin;
}

} // namespace

void Timer0Callback() {
    if (OptionH || T0.busy || ResetInProgress) return;
    ScopedSet busy(T0.busy);
    const uint8_t tcon = ReadSfr(TCON), tmod = ReadSfr(TMOD), th = ReadSfr(TH0), tl = ReadSfr(TL0),
                  ckcon = ReadSfr(CKCON);
    const uint32_t pins = ReadVtr(Vtr::PORT_T0);
    const uint8_t level = pins & 1, gatePin = (pins >> 1) & 1;

    Count count{tl, th};
    uint8_t flags = tcon;
    const Control &was = T0.control;
    const uint64_t increments = T0.clock.Take(was.ckcon & 0x08 ? 4 : 12);
    {
        const int mode = was.tmod & 3;
        const bool counter = was.tmod & 0x04, open = GateOpen(was.tmod & 0x08, was.gatePin);
        const bool run0 = (was.tcon & 0x10) && open, run1 = was.tcon & 0x40;
        if (mode == 3) {
            if (!counter && run0 && Step8(count.tl, increments)) flags |= 0x20;
            if (run1 && Step8(count.th, increments)) flags |= 0x80;
        } else if (!counter && run0 && Step(mode, count, increments)) {
            flags |= 0x20;
        }
    }
    // A count event is a falling edge of T0, now, under the registers as they are now.
    if ((tmod & 0x04) && T0.lastLevel == 1 && level == 0 && (tcon & 0x10) && GateOpen(tmod & 0x08, gatePin)) {
        const bool overflow = (tmod & 3) == 3 ? Step8(count.tl, 1) : Step(tmod & 3, count, 1);
        if (overflow) flags |= 0x20;
    }
    T0.lastLevel = level;

    WriteSfrIfChanged(TL0, count.tl, tl);
    WriteSfrIfChanged(TH0, count.th, th);
    WriteSfrIfChanged(TCON, flags, tcon, 0xA0);
    T0.control = {tcon, tmod, ckcon, gatePin};
    if (tcon & 0x10)
        ArmIncrements(HostTimer::Timer0, ToOverflow(tmod & 3, count));
    else
        ArmIdle(HostTimer::Timer0);
}

void Timer1Callback() {
    if (OptionH || T1.busy || ResetInProgress) return;
    ScopedSet busy(T1.busy);
    const uint8_t tcon = ReadSfr(TCON), tmod = ReadSfr(TMOD), th = ReadSfr(TH1), tl = ReadSfr(TL1),
                  ckcon = ReadSfr(CKCON);
    const uint32_t pins = ReadVtr(Vtr::PORT_T1);
    const uint8_t level = (pins >> 4) & 1, gatePin = (pins >> 5) & 1;

    Count count{tl, th};
    uint64_t overflows = 0;
    const Control &was = T1.control;
    const uint64_t increments = T1.clock.Take(was.ckcon & 0x10 ? 4 : 12);
    {
        const int mode = (was.tmod >> 4) & 3;
        const bool run = ((was.tcon & 0x40) || (was.tmod & 3) == 3) && GateOpen(was.tmod & 0x80, was.gatePin);
        if (mode != 3 && !(was.tmod & 0x40) && run) overflows += Step(mode, count, increments);
    }
    const int mode = (tmod >> 4) & 3;
    const bool run = ((tcon & 0x40) || (tmod & 3) == 3) && GateOpen(tmod & 0x80, gatePin);
    if ((tmod & 0x40) && mode != 3 && T1.lastLevel == 1 && level == 0 && run)
        overflows += Step(mode, count, 1);
    T1.lastLevel = level;

    // While timer 0 is in mode 3 it owns TF1.
    const uint8_t flags = overflows && (tmod & 3) != 3 ? tcon | 0x80 : tcon;
    WriteSfrIfChanged(TL1, count.tl, tl);
    WriteSfrIfChanged(TH1, count.th, th);
    WriteSfrIfChanged(TCON, flags, tcon, 0x80);
    T1.control = {tcon, tmod, ckcon, gatePin};
    SendOverflowPulses(overflows, 1, Timer1Overflow);
    if (tcon & 0x40)
        ArmIncrements(HostTimer::Timer1, ToOverflow(mode, count));
    else
        ArmIdle(HostTimer::Timer1);
}

// A build without serial channel 1 has no UART1_OV: the write goes nowhere.
void Timer1Overflow() {
    WriteVtr(Vtr::UART0_OV, 1);
    WriteVtr(Vtr::UART1_OV, 1);
}

// The last input level is the pin as it stood before the reset wrote 0 to it.
void Timer0StateReset() {
    const uint32_t pins = ReadVtr(Vtr::PORT_T0);
    ResetSfr(TCON, 0, 0x30);
    ResetSfr(TMOD, 0, 0x0F);
    ResetSfr(TL0, 0);
    ResetSfr(TH0, 0);
    ResetSfr(IE, 0, 0x02);
    ResetSfr(IP, 0, 0x02);
    ResetVtr(Vtr::PORT_T0, 0);
    T0.lastLevel = pins & 1;
    T0.clock.Reset();
    T0.control = {};
    ArmIdle(HostTimer::Timer0);
}

void Timer1StateReset() {
    T1.lastLevel = (ReadVtr(Vtr::PORT_T1) >> 4) & 1;
    ResetSfr(TCON, 0, 0xC0);
    ResetSfr(TMOD, 0, 0xF0);
    ResetSfr(TL1, 0);
    ResetSfr(TH1, 0);
    ResetSfr(IE, 0, 0x08);
    ResetSfr(IP, 0, 0x08);
    ResetVtr(Vtr::PORT_T1, 0);
    T1.clock.Reset();
    T1.control = {};
    ArmIdle(HostTimer::Timer1);
}

} // namespace agsi
