#include "app/model/sim.h"

#include <algorithm>
#include <atomic>

#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/cpusim.h"
#include "app/model/mdusim.h"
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
inline bool PeripheralOn(PeripheralIndex index) {
    return CpuState.Peripherals[index].Enabled == 1;
}
inline bool FeatureOn(FeatureIndex index) {
    return CpuState.Features[index].Enabled == 1;
}

// The counters have one writer (the command thread); plain load/store keeps the step lock-free.
inline void Advance(std::atomic<uint64_t> &counter, uint64_t by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

const OpcodeTable *ClockTable(uint8_t architecture) {
    switch (architecture) {
    case ARCH_GARRET:
        return &ClocksGarret;
    case ARCH_ARVEL:
        return &ClocksArvel;
    case ARCH_HOLLIN:
        return &ClocksHollin;
    case ARCH_FENWICK:
        return &ClocksFenwick;
    default:
        return nullptr;
    }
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

void TickPeripherals(uint8_t clocks) {
    const bool timer0 = PeripheralOn(PI_TIMER0);
    const bool timer1 = PeripheralOn(PI_TIMER1);
    // Timer 2 and the compare/capture unit share TL2/TH2; a core has one of them. Should a
    // project enable both, the compare/capture unit runs alone instead of counting twice.
    const bool timer2cc = PeripheralOn(PI_TIMER2CC);
    const bool timer2 = PeripheralOn(PI_TIMER2) && !timer2cc;
    const bool uart0 = PeripheralOn(PI_UART0);
    const bool uart1 = PeripheralOn(PI_UART1);
    const bool mdu = PeripheralOn(PI_MDU);
    if (!(timer0 || timer1 || timer2 || timer2cc || uart0 || uart1 || mdu)) return;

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

} // namespace

namespace {

// Clock periods of the instruction op at pc in code (size bytes).
inline uint8_t InstructionClocks(const uint8_t *code, std::size_t size, uint32_t pc, uint8_t op) {
    const uint8_t architecture = ProjectSettings.Architecture;

    const OpcodeTable *table = ClockTable(architecture);
    unsigned n = table ? (*table)[op] : 0;

    if (FeatureOn(FI_PRGWTST)) n += InstrLength16[op] * (Sfr(SfrAddrWTST).Value & 7);

    if (architecture == ARCH_GARRET || architecture == ARCH_HOLLIN) {
        const bool carry = (Sfr(SfrAddrPSW).Value & 0x80) != 0;
        // Destination address of MOV direct,direct (byte 2) and MOV direct,@Ri (byte 1).
        const auto lowRamDestination = [&](uint32_t at) { return at < size && code[at] < 0x80; };
        if ((op == 0x40 && carry) || (op == 0x50 && !carry) || (op == 0x85 && lowRamDestination(pc + 2)) ||
            ((op == 0x86 || op == 0x87) && lowRamDestination(pc + 1)))
            n += 1;
    }

    const bool movx = op == 0xE0 || op == 0xE2 || op == 0xE3 || op == 0xF0 || op == 0xF2 || op == 0xF3;
    if (movx && FeatureOn(FI_XDMWTST)) n += Sfr(SfrAddrCKCON).Value & 7;

    return static_cast<uint8_t>(n);
}

} // namespace

uint8_t SimInstructionClocks() {
    const uint32_t pc = CpuState.Pc;
    const std::size_t size = CodeMemory.size();
    const uint8_t *code = CodeMemory.data();
    return InstructionClocks(code, size, pc, pc < size ? code[pc] : 0x00);
}

void SimStep() {
    const uint32_t pc = CpuState.Pc;
    if (SoftwareTraceEnabled.load(std::memory_order_relaxed)) AddTraceEntry(pc);
    const std::size_t size = CodeMemory.size();
    const uint8_t *code = CodeMemory.data();
    const bool inCode = pc < size;
    const uint8_t op = inCode ? code[pc] : 0x00;
    Advance(Clk80C51Periods, inCode ? Clocks80C51[op] : 12);
    Advance(InstructionCycles, 1);
    const uint8_t clocks = InstructionClocks(code, size, pc, op);
    Advance(CoreClkPeriods, clocks);

    ExecuteInstruction();
    if (ProjectSettings.Banking == 1) CheckBankSwitch();

    if (clocks != 0) TickPeripherals(clocks);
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
