#include "app/model/uart0sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"

UartSimType Uart0Sim;

void Uart0Run(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks) {
    if (clocks == 0) return;
    UartSimType &s = Uart0Sim;
    bool unused = false;
    const unsigned groups12 = AdvancePrescaler(s.Prescale12, 12, 12, clocks, unused);
    const unsigned groups32 = AdvancePrescaler(s.Prescale32, 32, 32, clocks, unused);
    const bool smod = (SimSfrValue(SfrAddrPCON) & 0x80) != 0;

    // Timer 1 clock: every overflow with SMOD = 1, every second one with SMOD = 0.
    unsigned timer1Clocks = t1Overflows;
    if (!smod) {
        const unsigned total = s.BaudDivider + t1Overflows;
        timer1Clocks = total / 2;
        s.BaudDivider = static_cast<uint8_t>(total % 2);
    }
    const uint8_t t2con = SimSfrValue(SfrAddrT2CON);
    const unsigned txClocks = (timer2Clocks && (t2con & 0x10)) ? t2Overflows : timer1Clocks; // TCLK
    const unsigned rxClocks = (timer2Clocks && (t2con & 0x20)) ? t2Overflows : timer1Clocks; // RCLK
    const unsigned mode2Counts = groups32 * (smod ? 2 : 1);

    const UartPortType port{Uart0Sim,        SfrAddrSCON,   SfrAddrSBUF,        CpuState.Uart0TxByte,
                            Uart0TermBuffer, Uart0TermOpen, Uart0TerminalHooks, Uart0RxQueue};
    switch (SimSfrValue(SfrAddrSCON) >> 6) {
    case 0:
        UartTransfer(port, {groups12, 0}, 10, 0); // shift register: sends only
        break;
    case 1:
        UartTransfer(port, {txClocks, rxClocks}, 144, 144);
        break;
    case 2:
        UartTransfer(port, {mode2Counts, mode2Counts}, 288, 20);
        break;
    default:
        UartTransfer(port, {txClocks, rxClocks}, 160, 160);
        break;
    }
}

void Uart0Tick() {
    Uart0Run(1, CpuState.T1OverflowPulse, CpuState.T2OverflowPulse,
             CpuState.Peripherals[PI_TIMER2].Enabled == 1 && CpuState.Peripherals[PI_TIMER2CC].Enabled != 1);
}

void ResetUart0Unit() {
    Uart0Sim = UartSimType{};
}
