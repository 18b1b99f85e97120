/*
 * Builds, for each peripheral, a constant list of watch steps. Each step is either an SFR or VTR
 * with the access kind that fires it and the callback it runs, or a host timer with its callback.
 * Several registers appear in more than one list, each time with its own callback; TCON, for
 * example, is in both timer lists, the external-interrupt list and the power-management list. The
 * array sizes must match the extern declarations.
 */
#include "agsi/watchgroups.h"

#include "agsi/accelerator.h"
#include "agsi/clock.h"
#include "agsi/extint.h"
#include "agsi/mdu.h"
#include "agsi/pmu.h"
#include "agsi/ports.h"
#include "agsi/serial.h"
#include "agsi/sfr.h"
#include "agsi/timer2.h"
#include "agsi/timer2cc.h"
#include "agsi/timers01.h"
#include "agsi/watchdog.h"

namespace agsi {

using namespace sfr;
// Short names for the host's access kinds, used only in these tables.
constexpr uint32_t R = AGSI_READ, W = AGSI_WRITE, RW = AGSI_READWRITE;

// The clock timer comes first: registration arms it at once.
const WatchStep ClockWatches[1] = {NewTimer(HostTimer::Clock, ClockCallback)};

const WatchStep Port0Watches[3] = {OnSfr(P0, R, Port0ReadWatch), OnSfr(P0, W, Port0WriteWatch),
                                   OnVtr(Vtr::PORT0, W, Port0PinWatch)};
const WatchStep Port1Watches[3] = {OnSfr(P1, R, Port1ReadWatch), OnSfr(P1, W, Port1WriteWatch),
                                   OnVtr(Vtr::PORT1, W, Port1PinWatch)};
const WatchStep Port2Watches[3] = {OnSfr(P2, R, Port2ReadWatch), OnSfr(P2, W, Port2WriteWatch),
                                   OnVtr(Vtr::PORT2, W, Port2PinWatch)};
const WatchStep Port3Watches[3] = {OnSfr(P3, R, Port3ReadWatch), OnSfr(P3, W, Port3WriteWatch),
                                   OnVtr(Vtr::PORT3, W, Port3PinWatch)};

// Reads and writes of the count registers, writes of the mode and control registers and of the pin
// VTR, and the host timer all run the one callback.
const WatchStep Timer0Watches[7] = {
    OnSfr(TH0, RW, Timer0Callback),
    OnSfr(TL0, RW, Timer0Callback),
    OnSfr(TCON, W, Timer0Callback),
    OnSfr(TMOD, W, Timer0Callback),
    OnSfr(CKCON, W, Timer0Callback),
    OnVtr(Vtr::PORT_T0, W, Timer0Callback),
    NewTimer(HostTimer::Timer0, Timer0Callback),
};
const WatchStep Timer1Watches[7] = {
    OnSfr(TH1, RW, Timer1Callback),
    OnSfr(TL1, RW, Timer1Callback),
    OnSfr(TCON, W, Timer1Callback),
    OnSfr(TMOD, W, Timer1Callback),
    OnSfr(CKCON, W, Timer1Callback),
    OnVtr(Vtr::PORT_T1, W, Timer1Callback),
    NewTimer(HostTimer::Timer1, Timer1Callback),
};

// Watches the same TL2/TH2 addresses as Timer2Watches, but with a different callback. The compare
// high bytes and CRCH run the general callback, while writes of CRCL and of each compare low byte
// run their own capture function.
const WatchStep Timer2CCWatches[15] = {
    OnSfr(0xCC, RW, Timer2CCCallback), // TL2
    OnSfr(0xCD, RW, Timer2CCCallback), // TH2
    OnSfr(T2CON, RW, Timer2CCCallback),         OnSfr(T2IF, R, Timer2CCCallback),
    OnSfr(CCEN, W, Timer2CCCallback),           OnSfr(0xCB, W, Timer2CCCallback), // CRCH
    OnSfr(0xC3, W, Timer2CCCallback),                                             // CCH1
    OnSfr(0xC5, W, Timer2CCCallback),                                             // CCH2
    OnSfr(0xC7, W, Timer2CCCallback),                                             // CCH3
    OnSfr(0xCA, W, CaptureOnWriteCrcl),                                           // CRCL
    OnSfr(0xC2, W, CaptureOnWriteCcl1),                                           // CCL1
    OnSfr(0xC4, W, CaptureOnWriteCcl2),                                           // CCL2
    OnSfr(0xC6, W, CaptureOnWriteCcl3),                                           // CCL3
    OnVtr(Vtr::PORT_T2CC, W, Timer2CCCallback), NewTimer(HostTimer::Timer2CC, Timer2CCCallback),
};

const WatchStep Timer2Watches[6] = {
    OnSfr(0xCC, RW, Timer2Callback), // TL2
    OnSfr(0xCD, RW, Timer2Callback), // TH2
    OnSfr(T2CON, W, Timer2Callback),        OnSfr(CKCON, W, Timer2Callback),
    OnVtr(Vtr::PORT_T2, W, Timer2Callback), NewTimer(HostTimer::Timer2, Timer2Callback),
};

// TimedAccessWatch opens the TA sequence that WdconWriteWatch then uses up on the program's next
// WDCON write. The timer keeps the time-out and the reset counting between writes.
const WatchStep WatchdogWatches[3] = {OnSfr(WDCON, W, WdconWriteWatch), OnSfr(TA, W, TimedAccessWatch),
                                      NewTimer(HostTimer::Watchdog, WatchdogCallback)};

// SCON0 is watched for reads as well as writes, so the UART timer callback also runs on each
// access of it.
const WatchStep Serial0Watches[5] = {
    OnSfr(SBUF0, W, Sbuf0WriteWatch),
    OnVtr(Vtr::S0IN, W, S0InWatch),
    OnVtr(Vtr::UART0_OV, W, Uart0OverflowWatch),
    OnSfr(SCON0, RW, Uart0TimerCallback),
    NewTimer(HostTimer::Uart0, Uart0TimerCallback),
};
const WatchStep Serial1Watches[5] = {
    OnSfr(SBUF1, W, Sbuf1WriteWatch),
    OnVtr(Vtr::S1IN, W, S1InWatch),
    OnVtr(Vtr::UART1_OV, W, Uart1OverflowWatch),
    OnSfr(SCON1, RW, Uart1TimerCallback),
    NewTimer(HostTimer::Uart1, Uart1TimerCallback),
};

// MD3 and MD5 are watched for both writes and reads, each direction with its own function.
const WatchStep MduWatches[10] = {
    OnSfr(0xF9, W, Md0WriteWatch),   OnSfr(0xFA, W, Md1WriteWatch), OnSfr(0xFB, W, Md2WriteWatch),
    OnSfr(0xFC, W, Md3WriteWatch),   OnSfr(0xFD, W, Md4WriteWatch), OnSfr(0xFE, W, Md5WriteWatch),
    OnSfr(0xFF, W, ArconWriteWatch), // ARCON
    OnSfr(0xFC, R, Md3ReadWatch),    OnSfr(0xFE, R, Md5ReadWatch),  NewTimer(HostTimer::Mdu, MduCallback),
};

const WatchStep AcceleratorWatches[1] = {OnSfr(DMAIR, W, AcceleratorCallback)};

const WatchStep ExternalInterruptWatches[5] = {
    OnVtr(Vtr::EXTINT, W, ExtIntCallback), OnSfr(EIE, W, ExtIntCallback),  OnSfr(EIF, W, ExtIntCallback),
    OnSfr(IE, W, ExtIntCallback),          OnSfr(TCON, W, ExtIntCallback),
};

// Writes of the interrupt enables and flags of the other peripherals, and of WDCON, all run the
// power-management callback.
const WatchStep PowerManagementWatches[9] = {
    OnSfr(EIE, W, PmuCallback),   OnSfr(IE, W, PmuCallback),    OnSfr(TCON, W, PmuCallback),
    OnSfr(EIF, W, PmuCallback),   OnSfr(SCON0, W, PmuCallback), OnSfr(SCON1, W, PmuCallback),
    OnSfr(T2CON, W, PmuCallback), OnSfr(T2IF, W, PmuCallback),  OnSfr(WDCON, W, PmuCallback),
};

} // namespace agsi
