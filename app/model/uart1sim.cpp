/*
 * Simulates UART 1 from clock periods and timer 1 overflows. Uart1Run moves both prescalers on,
 * turns the run into baud counts for the mode in SCON1 bits 7..6, and hands them with that mode's
 * byte lengths to UartTransfer through the constant port kPort. Uart1Tick is one clock period with
 * the overflow pulse timer 1 left.
 */
#include "app/model/uart1sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"

UartSimType Uart1Sim;

namespace {
// The SFR addresses are constants, so kPort can bind its CpuSfrType *const & members to these
// pointers.
constexpr CpuSfrType *kScon1 = &SfrAt(SfrAddrSCON1);
constexpr CpuSfrType *kSbuf1 = &SfrAt(SfrAddrSBUF1);
constexpr UartPortType kPort{
    Uart1Sim,           kScon1,      kSbuf1, CpuState.Uart1TxByte, Uart1TermBuffer, Uart1TermOpen,
    Uart1TerminalHooks, Uart1RxQueue};
} // namespace

void Uart1Run(unsigned clocks, unsigned t1Overflows) {
    if (clocks == 0) return;
    UartSimType &s = Uart1Sim;
    bool unused = false;
    const unsigned groups12 = AdvancePrescaler(s.Prescale12, 12, 12, clocks, unused);
    const unsigned groups32 = AdvancePrescaler(s.Prescale32, 32, 32, clocks, unused);
    // Every count goes by 2 with SMOD = 1, by 1 with SMOD = 0; modes 1 and 3 count timer 1
    // overflows, mode 2 groups of 32 clock periods.
    const unsigned by = (SimConfig.Pcon->Value & 0x80) ? 2 : 1;
    // Example: SMOD = 1 and 3 overflows give 6 counts, so a mode 1 byte of 288 counts ends after
    // 144 overflows.
    const unsigned overflowCounts = t1Overflows * by;
    const unsigned mode2Counts = groups32 * by;

    const unsigned mode = kScon1->Value >> 6;
    switch (mode) {
    case 0:
        UartTransfer(kPort, {groups12, 0}, kUart1Lengths[mode]);
        break;
    case 2:
        UartTransfer(kPort, {mode2Counts, mode2Counts}, kUart1Lengths[mode]);
        break;
    default: // 1 and 3
        UartTransfer(kPort, {overflowCounts, overflowCounts}, kUart1Lengths[mode]);
        break;
    }
}

void Uart1Tick() {
    Uart1Run(1, CpuState.T1OverflowPulse);
}

void ResetUart1Unit() {
    Uart1Sim = UartSimType{};
}
