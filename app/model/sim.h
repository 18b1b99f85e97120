#pragma once
// The reset of the simulated core and of its peripheral units; the executed marks.

#include <cstddef>
#include <cstdint>

#include "app/model/vars.h"

// Reset of the simulated core (internal RAM, SFRs, external memory, Pc, counters).
void SimReset();

// Clears the executed marks of the code memory (of every bank when banked).
void ClearExecutedMarks();

// ExecutedMarks as a run holds it in locals, where the interpreter's byte stores cannot make the
// compiler load it again: sized only when a program loads; a bank switch (a rare step) makes
// another bank's table current. Banking is a project setting, fixed while a command runs.
struct ExecutedMarksView {
    uint8_t *Data;
    std::size_t Size;
    bool Banked;
};
inline ExecutedMarksView CurrentExecutedMarks() {
    std::vector<uint8_t> &marks = ExecutedMarks.CommandSide();
    return {marks.data(), marks.size(), ProjectSettings.Banking == 1};
}

// Marks `address` executed, in a banked project also in every bank where the address is common to all
// banks. Inline: a run marks at every step.
void MarkExecutedInBanks(uint32_t address);
inline void MarkExecuted(const ExecutedMarksView &marks, uint32_t address) {
    if (address < marks.Size) marks.Data[address] = 1;
    if (marks.Banked) [[unlikely]]
        MarkExecutedInBanks(address);
}
inline void MarkExecuted(uint32_t address) {
    MarkExecuted(CurrentExecutedMarks(), address);
}

// Program-start values for the unit variables of every simulated peripheral (the simulator
// reset keeps them) and no terminal hooks.
void ResetPeripheralUnits();
