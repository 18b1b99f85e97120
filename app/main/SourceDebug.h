#pragma once
// Stepping by source line and the instruction-level Step Out. The walks pass the program code
// statically from the PC, instruction by instruction, and run the target only where they cannot know
// where execution goes (conditional and computed jumps, unresolved returns), so a line that calls
// code without debug information still steps in one command. Breakpoints hit by any of those runs end
// the command. The same code drives the simulator and the real target through the command routines
// it is given. Everything here runs on the command thread, one command at a time.
//
// A walk reads CodeMemory and LineMap as they are now, i.e. the current code bank's copies: a walk
// across a bank switch reads the bank that was current when it passed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The walk state; nothing of it but RunToTarget survives into the next command.
extern int32_t &CallDepth;                 // line walk: +1 per call followed, -1 per return met
extern int32_t &PushDepth;                 // line walk: +1 per PUSH direct, -1 per POP direct
extern std::vector<uint32_t> &ReturnStack; // return addresses of the calls followed, innermost last
extern uint32_t &RunToTarget;              // where RunTo runs to; the segment walk's address
extern bool &RunToStoppedElsewhere;        // the last RunTo that ran ended elsewhere
extern int32_t &StepNesting;               // segment walk: call nesting
extern bool &StepDone;                     // segment walk: its end is reached

// The line walk runs deeper calls whole instead of following them, and the instruction-level Step Out
// forgets the outermost: the 8051 stack cannot hold more return addresses.
inline constexpr std::size_t MaxReturnStack = 256;

// The command routines the walks drive.
struct WalkRoutines {
    void (*MarkExecuted)(uint32_t address);
    void (*StepOnce)();
    void (*RunTo)(); // from the PC to RunToTarget; sets RunToStoppedElsewhere
    void (*GoToAddress)(uint32_t address);
    void (*Run)(); // until a stop or a breakpoint
    uint8_t (*StackPointer)();
    bool (*MustEnd)();   // a stop request, the project closed or the link lost
    void (*LeaveCode)(); // the walk has left the program: ends the command like a stop
};

// Address arithmetic on the code at `address` (bytes past CodeMemory read as 0), in 32 bits as the
// interpreter's program counter: nothing wraps at the width of the core's program counter, so the
// address after the last instruction of a 64 KB image is 0x10000, past the code.
uint32_t NextInstructionAddress(uint32_t address);
// ACALL/AJMP and LCALL/LJMP targets: 16-bit addresses of the 8051 cores, 24-bit ones of the 80390 cores.
uint32_t CallTarget16(uint32_t address);
uint32_t CallTarget24(uint32_t address);
// The target of any call or jump with a static target (the above, SJMP and the relative conditional
// jumps) by the project's core; JMP @A+DPTR and other instructions give the next instruction.
uint32_t JumpTarget(uint32_t address);

bool IsLineStart(uint32_t address);
// The program has line information: its line map holds a line start. Every program has a line map as
// long as its code, so one read without line records (HEX, BIN, an OMF or CDB file without them) has
// one that starts no line. Only a program with line information steps by source line.
bool HasLineInformation();
// The first line start after `address`; past the last one, the first address at or past the line
// map's end.
uint32_t NextLineAddress(uint32_t address);
// Where a segment walk ends: at a line start, never for the instruction-level Step Out.
bool StopsAtLine(uint32_t address, bool instructionStepOut);
// A jump with a static target that is the jump itself.
bool IsJumpToSelf(uint32_t address);
// JNB bit,$: the usual wait for a flag, run until the flag is set. Other self-loops are stepped.
bool IsWaitLoop(uint32_t address);

// Runs the call at `call` whole, to the instruction after it in the same invocation: a recursive
// routine reaches that address deeper first, which the stack pointer tells apart. `frame` is the stack
// pointer at the call; without it the target first runs to the call to read it.
void RunOverCall(const WalkRoutines &routines, uint32_t call, std::optional<uint8_t> frame);

// The walks.
void StepIntoLine(const WalkRoutines &routines);
void StepOutLine(const WalkRoutines &routines);
void StepOverLine(const WalkRoutines &routines);
void StepOutInstruction(const WalkRoutines &routines);
