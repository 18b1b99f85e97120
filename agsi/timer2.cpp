#include "agsi/timer2.h"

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
struct {
    bool busy = false;
    ModelClock clock;
    uint8_t lastT2 = 0, lastT2ex = 0;
    // T2CON and CKCON as the last update left them: the time up to the next update counts under them (under
    // the registers read now, a timer stopped for a while and then started would count the pause).
    uint8_t t2con = 0, ckcon = 0;
} T2;
} // namespace

void Timer2Callback() {
    if (OptionH || T2.busy || ResetInProgress) return;
    ScopedSet busy(T2.busy);
    const uint8_t t2con = ReadSfr(T2CON), tl = ReadSfr(TL2), th = ReadSfr(TH2), rl = ReadSfr(RLDL),
                  rh = ReadSfr(RLDH), ckcon = ReadSfr(CKCON), ie = ReadSfr(IE);
    const uint32_t pins = ReadVtr(Vtr::PORT_T2);
    const uint8_t t2 = pins & 1, t2ex = (pins >> 1) & 1;
    const bool exEdge = T2.lastT2ex == 1 && t2ex == 0, exen = t2con & 0x08;

    uint8_t flags = t2con;
    if (exen && exEdge) flags |= 0x40; // EXF2, also while the timer stands
    const bool baudWas = T2.t2con & 0x30;
    const uint64_t increments = T2.clock.Take(baudWas ? 2 : T2.ckcon & 0x20 ? 4 : 12);
    uint32_t count = th * 256u + tl, reload = rh * 256u + rl;
    uint64_t overflows = 0;
    const auto step = [&](uint64_t n, bool capture) {
        const Counted r = CountUp(count, n, 65536, capture ? 0 : reload);
        count = r.value;
        overflows += r.overflows;
    };
    if ((T2.t2con & 0x06) == 0x04) step(increments, T2.t2con & 0x01);
    const bool run = t2con & 0x04;
    if (run && (t2con & 0x02) && T2.lastT2 == 1 && t2 == 0) step(1, t2con & 0x01);
    if (overflows) flags |= 0x80; // TF2, also in baud-rate mode
    if (run && exen && exEdge) {
        if (t2con & 0x01)
            reload = count;
        else
            count = reload;
    }
    T2.lastT2 = t2;
    T2.lastT2ex = t2ex;

    WriteSfrIfChanged(TL2, static_cast<uint8_t>(count), tl);
    WriteSfrIfChanged(TH2, static_cast<uint8_t>(count >> 8), th);
    WriteSfrIfChanged(RLDL, static_cast<uint8_t>(reload), rl);
    WriteSfrIfChanged(RLDH, static_cast<uint8_t>(reload >> 8), rh);
    WriteSfrIfChanged(T2CON, flags, t2con, 0xC0);
    T2.t2con = t2con;
    T2.ckcon = ckcon;
    SendOverflowPulses(overflows, 2, Timer2BaudOverflow);
    // With the timer 2 interrupt off the next look comes 16777216 increments after the overflow. Not in
    // baud-rate mode: guards against serial channel 0 stalling on a baud generator with its interrupt off.
    const bool late = !(ie & 0x20) && !(t2con & 0x30);
    if (run)
        ArmIncrements(HostTimer::Timer2, 65536 - count + (late ? 16777216 : 0));
    else
        ArmIdle(HostTimer::Timer2);
}

void Timer2BaudOverflow() {
    WriteVtr(Vtr::UART0_OV, 2);
}

// The reset writes no pin: the last T2 level is the pin as it stands, T2EX keeps its last level.
void Timer2StateReset() {
    T2.lastT2 = ReadVtr(Vtr::PORT_T2) & 1;
    ResetSfr(T2CON, 0);
    ResetSfr(TL2, 0);
    ResetSfr(TH2, 0);
    ResetSfr(RLDL, 0);
    ResetSfr(RLDH, 0);
    ResetSfr(CKCON, 0, 0x20);
    ResetSfr(IE, 0, 0x20);
    ResetSfr(IP, 0, 0x20);
    T2.clock.Reset();
    T2.t2con = T2.ckcon = 0;
    ArmIdle(HostTimer::Timer2);
}

} // namespace agsi
