#pragma once
// The instruction interpreter and the interrupt logic of the simulated core.

#include <cstdint>
#include <cstring>

#include "app/model/vars.h"

// The instruction at Pc as the step sees it: the opcode and the three code bytes after it; bytes
// past the end of code memory read as 0.
struct FetchedInstruction {
    uint8_t Bytes[4];
};

inline FetchedInstruction FetchInstruction() {
    const uint32_t pc = CpuState.Pc;
    const std::size_t size = CodeMemory.size();
    const uint8_t *code = CodeMemory.data();
    FetchedInstruction fetched;
    if (size >= 4 && pc <= size - 4) {
        std::memcpy(fetched.Bytes, code + pc, 4);
    } else {
        for (uint32_t i = 0; i < 4; ++i)
            fetched.Bytes[i] = pc + i < size ? code[pc + i] : 0;
    }
    return fetched;
}

// One step on CpuState, CodeMemory and XdataMemory with the instruction fetched at Pc: clears the
// previous step's access marks, arbitrates interrupts and either enters the accepted interrupt or
// executes the instruction.
void ExecuteInstruction(const FetchedInstruction &fetched);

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
