/*
 * Resets the simulated core and its peripherals' unit variables, and keeps the executed marks of
 * code memory, per bank in a banked project. SimReset catches the units up first, puts memory,
 * SFRs and pins in their reset state, and rebuilds SimConfig. It then zeroes the clock counts and
 * restarts the peripheral schedule from count 0.
 */
#include "app/model/sim.h"

#include <algorithm>

#include "app/model/accessmarks.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/interrupts.h"
#include "app/model/mdusim.h"
#include "app/model/periphschedule.h"
#include "app/model/simconfig.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/trace.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"
#include "app/model/vars.h"

void ClearExecutedMarks() {
    if (ProjectSettings.Banking == 1) {
        for (ExecutedMarksType &marks : BankTable.BankExecutedMarks)
            std::fill(marks.begin(), marks.end(), 0);
    } else {
        std::fill(ExecutedMarks.begin(), ExecutedMarks.end(), 0);
    }
}

void MarkExecutedInBanks(uint32_t address) {
    // Only an address flagged 1 in AllBanksFlags is marked in every bank; a bank whose table is
    // too short for the address is skipped.
    if (address < BankTable.AllBanksFlags.size() && BankTable.AllBanksFlags[address] == 1) {
        for (auto &marks : BankTable.BankExecutedMarks) {
            if (address < marks.size()) marks[address] = 1;
        }
    }
}

void SimReset() {
    // Clock periods before the reset still count for the units.
    CatchUpPeripherals();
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
    // Each pin level is set to 1, so PortPinsByte reads 0xFF for every port.
    for (auto &port : CpuState.PortPins)
        std::fill(std::begin(port), std::end(port), 1);
    MduReset();
    UpdateSimConfig();
    // The counts go to 0 before RestartPeriphSchedule, which works out the next event against this
    // new count.
    CoreClkPeriods = 0;
    Clk80C51Periods = 0;
    InstructionCycles = 0;
    RestartPeriphSchedule();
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
    ResetPeriphScheduleUnit();
    Uart0TerminalHooks.SendChar = nullptr;
    Uart1TerminalHooks.SendChar = nullptr;
}
