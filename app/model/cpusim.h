#pragma once
// The instruction interpreter and the interrupt logic of the simulated core (SimStep, declared in
// sim.h, runs them).

#include <cstdint>

// accumulator := accumulator + value (+ CY for AluAddc), or - value - CY for AluSubb, with CY, AC
// and OV of psw set or cleared. No marks.
void AluAdd(uint8_t value, uint8_t &accumulator, uint8_t &psw);
void AluAddc(uint8_t value, uint8_t &accumulator, uint8_t &psw);
void AluSubb(uint8_t value, uint8_t &accumulator, uint8_t &psw);

// Decision of the arbitration for the current step.
extern uint8_t InterruptPending;
extern uint8_t InterruptVector;

// The interpreter clears only the access marks it set itself. Code that sets Written/Read marks
// of CpuState.Iram or CpuState.Sfr outside the interpreter reports them here, so that the next
// step clears them; MarkAllAccessMarksForClearing makes the next step clear every mark.
void NoteIramMark(uint8_t address);
void NoteSfrMark(uint8_t sfrAddress);
void MarkAllAccessMarksForClearing();

// Start values of the interpreter's own state.
void ResetCpuSimUnit();
