#include "app/model/sim.h"

#include <algorithm>
#include <atomic>

#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/cpusim.h"
#include "app/model/mdusim.h"
#include "app/model/simconfig.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

namespace {

inline CpuSfrType &Sfr(uint8_t address) {
    return CpuState.Sfr[address & 0x7F];
}

// ---------------------------------------------------------------------------------------------
// Peripheral ticks: once per core clock period, in the order timer 0, timer 1, timer 2,
// compare/capture unit, UART 0, UART 1, MDU, each while its peripheral is enabled. Within a step
// the only links between them are the overflow pulses of timers 1 and 2, which the UARTs receive
// as counts, so each unit catches up on the step's clock periods in one call.

// Registers whose access marks a peripheral consumes during the ticks. They are put back
// afterwards, so that the step shows the instruction's own accesses to them (and data breakpoints
// on them fire).
struct SavedMarks {
    uint8_t address[14];
    uint8_t written[14];
    uint8_t read[14];
    int count = 0;

    void Save(uint8_t sfr) {
        address[count] = sfr;
        written[count] = Sfr(sfr).Written;
        read[count] = Sfr(sfr).Read;
        ++count;
    }
    void Restore() const {
        for (int i = 0; i < count; ++i) {
            Sfr(address[i]).Written = written[i];
            Sfr(address[i]).Read = read[i];
        }
    }
};

} // namespace

void TickPeripherals(uint8_t clocks, uint8_t units) {
    const bool timer0 = units & UNIT_TIMER0;
    const bool timer1 = units & UNIT_TIMER1;
    const bool timer2 = units & UNIT_TIMER2;
    const bool timer2cc = units & UNIT_TIMER2CC;
    const bool uart0 = units & UNIT_UART0;
    const bool uart1 = units & UNIT_UART1;
    const bool mdu = units & UNIT_MDU;

    SavedMarks marks;
    if (timer2cc)
        for (uint8_t sfr : {SfrAddrCRCL, SfrAddrCCL1, SfrAddrCCL2, SfrAddrCCL3})
            marks.Save(sfr);
    if (uart0) marks.Save(SfrAddrSBUF);
    if (uart1) marks.Save(SfrAddrSBUF1);
    if (mdu)
        for (uint8_t sfr : {SfrAddrMD0, SfrAddrMD1, SfrAddrMD2, SfrAddrMD3, SfrAddrMD4, SfrAddrMD5, SfrAddrARCON})
            marks.Save(sfr);

    if (timer0) Timer0Run(clocks);
    const unsigned t1Overflows = timer1 ? Timer1Run(clocks) : 0;
    const unsigned t2Overflows = timer2 ? Timer2Run(clocks) : 0;
    if (timer2cc) Timer2CCRun(clocks);
    if (uart0) Uart0Run(clocks, t1Overflows, t2Overflows, timer2);
    if (uart1) Uart1Run(clocks, t1Overflows);
    if (mdu) MduRun(clocks);

    marks.Restore();
}

uint8_t InstructionClocks(uint8_t op) {
    unsigned n = SimConfig.Clocks ? (*SimConfig.Clocks)[op] : 0;

    if (SimConfig.ProgramWaitStates) n += InstrLength16[op] * (Sfr(SfrAddrWTST).Value & 7);

    if (SimConfig.ConditionalClocks) {
        const bool carry = (Sfr(SfrAddrPSW).Value & 0x80) != 0;
        // Destination address of MOV direct,direct (byte 2) and MOV direct,@Ri (byte 1).
        const auto lowRamDestination = [](uint32_t at) { return at < CodeMemory.size() && CodeMemory[at] < 0x80; };
        const uint32_t pc = CpuState.Pc;
        if ((op == 0x40 && carry) || (op == 0x50 && !carry) || (op == 0x85 && lowRamDestination(pc + 2)) ||
            ((op == 0x86 || op == 0x87) && lowRamDestination(pc + 1)))
            n += 1;
    }

    const bool movx = op == 0xE0 || op == 0xE2 || op == 0xE3 || op == 0xF0 || op == 0xF2 || op == 0xF3;
    if (movx && SimConfig.XdataWaitStates) n += Sfr(SfrAddrCKCON).Value & 7;

    return static_cast<uint8_t>(n);
}

void ClearExecutedMarks() {
    if (ProjectSettings.Banking == 1) {
        for (BooleanTableType &marks : BankTable.BankExecutedMarks)
            std::fill(marks.begin(), marks.end(), 0);
    } else {
        std::fill(ExecutedMarks.begin(), ExecutedMarks.end(), 0);
    }
}

void SimReset() {
    for (IramCellType &cell : CpuState.Iram) {
        cell.Value = 0;
        cell.Written = 1;
    }
    for (CpuSfrType &sfr : CpuState.Sfr) {
        sfr.Value = sfr.ResetValue;
        sfr.Written = 1;
    }
    MarkAllAccessMarksForClearing();
    XdataMemory.Data.clear();
    XdataMemory.Written = 0;
    ClearExecutedMarks();
    InvalidateTraceEntries();
    CpuState.Pc = 0;
    CpuState.InServiceLow = 0;
    CpuState.InServiceHigh = 0;
    InterruptPending = 0;
    for (auto &port : CpuState.PortPins)
        std::fill(std::begin(port), std::end(port), 1);
    MduReset();
    UpdateSimConfig();
    CoreClkPeriods = 0;
    Clk80C51Periods = 0;
    InstructionCycles = 0;
    // The bank that the reset value of the bank-select SFR selects is in use.
    if (ProjectSettings.Banking == 1) CheckBankSwitch();
}

void ResetPeripheralUnits() {
    ResetTimer0Unit();
    ResetTimer1Unit();
    ResetTimer2Unit();
    ResetTimer2CCUnit();
    ResetUart0Unit();
    ResetUart1Unit();
    ResetMduUnit();
    Uart0TerminalHooks.SendChar = nullptr;
    Uart1TerminalHooks.SendChar = nullptr;
}
