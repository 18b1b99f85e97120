#include "app/model/uart0sim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"

UartSimType Uart0Sim;

namespace {
constexpr UartPortType kPort{Uart0Sim,        SimConfig.Scon, SimConfig.Sbuf,     CpuState.Uart0TxByte,
                             Uart0TermBuffer, Uart0TermOpen,  Uart0TerminalHooks, Uart0RxQueue};
}

void Uart0RunFull(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks) {
    if (clocks == 0) return;
    UartSimType &s = Uart0Sim;
    bool unused = false;
    const unsigned groups12 = AdvancePrescaler(s.Prescale12, 12, 12, clocks, unused);
    const unsigned groups32 = AdvancePrescaler(s.Prescale32, 32, 32, clocks, unused);
    const auto smod = [] { return (SimConfig.Pcon->Value & 0x80) != 0; };

    // Timer 1 clock: every overflow with SMOD = 1, every second one with SMOD = 0. Most steps
    // have no overflow and leave the divider as it is.
    unsigned timer1Clocks = 0;
    if (t1Overflows != 0) {
        timer1Clocks = t1Overflows;
        if (!smod()) {
            const unsigned total = s.BaudDivider + t1Overflows;
            timer1Clocks = total / 2;
            s.BaudDivider = static_cast<uint8_t>(total % 2);
        }
    }
    UartCounts baud{timer1Clocks, timer1Clocks};
    if (timer2Clocks) {
        const uint8_t t2con = SfrAt(SfrAddrT2CON).Value;
        if (t2con & 0x10) baud.Tx = t2Overflows; // TCLK
        if (t2con & 0x20) baud.Rx = t2Overflows; // RCLK
    }

    const unsigned mode = SimConfig.Scon->Value >> 6;
    const UartLengths length = kUart0Lengths[mode];
    switch (mode) {
    case 0:
        UartTransfer(kPort, {groups12, 0}, length); // shift register: sends only
        break;
    case 2: {
        const unsigned counts = (groups32 != 0 && smod()) ? 2 * groups32 : groups32;
        UartTransfer(kPort, {counts, counts}, length);
        break;
    }
    default: // 1 and 3
        UartTransfer(kPort, baud, length);
        break;
    }
}

void Uart0Tick() {
    // With TIMER2CC enabled the compare/capture unit runs instead of timer 2, so no timer 2 overflow
    // clocks the port and TCLK/RCLK are not followed; a port waiting for pulses that never come
    // would send nothing.
    Uart0Run(1, CpuState.T1OverflowPulse, CpuState.T2OverflowPulse,
             CpuState.Peripherals[PI_TIMER2].Enabled == 1 && CpuState.Peripherals[PI_TIMER2CC].Enabled != 1);
}

void ResetUart0Unit() {
    Uart0Sim = UartSimType{};
}
