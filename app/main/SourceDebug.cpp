#include "app/main/SourceDebug.h"

#include <algorithm>
#include <optional>

#include "app/model/RestoreStart.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

namespace {

// Every global of this unit, with its start value.
struct WalkState {
    int32_t CallDepth = 0;
    int32_t PushDepth = 0;
    std::vector<uint32_t> ReturnStack;
    uint32_t RunToTarget = 0;
    bool RunToStoppedElsewhere = false;
    int32_t StepNesting = 0;
    bool StepDone = false;
} State;

const GlobalResetEntry Reset{[] { RestoreStart(State); }};

constexpr uint8_t OpcodePushDirect = 0xC0;
constexpr uint8_t OpcodePopDirect = 0xD0;
constexpr uint8_t OpcodeRet = 0x22;
constexpr uint8_t OpcodeJnb = 0x30;
constexpr uint8_t OpcodeSjmp = 0x80;
constexpr uint8_t OpcodeJmpIndirect = 0x73;
constexpr uint8_t StackPointerAddress = 0x81;

uint8_t CodeByte(uint32_t address) {
    return address < CodeMemory.size() ? CodeMemory[address] : 0;
}

uint32_t Length(uint32_t address) {
    const uint8_t opcode = CodeByte(address);
    return IsPc16Bit() ? InstrLength16[opcode] : InstrLength24[opcode];
}

bool IsAbsoluteInPage(uint8_t opcode) {
    return (opcode & 0x0F) == 0x01; // ACALL, AJMP
}

bool InCode(uint32_t address) {
    return address < CodeMemory.size();
}

// A plain instruction that writes the stack pointer as its operand (other than the move of a PUSH or
// POP of another register): a direct destination that names SP.
bool SetsStackPointer(uint32_t address) {
    const uint8_t opcode = CodeByte(address);
    const uint8_t first = CodeByte(address + 1);
    switch (opcode) {
    case 0x85: // MOV direct,direct: the destination is the second operand
        return CodeByte(address + 2) == StackPointerAddress;
    case 0x05: // INC direct
    case 0x15: // DEC direct
    case 0x42: // ORL direct,A
    case 0x43: // ORL direct,#data
    case 0x52: // ANL direct,A
    case 0x53: // ANL direct,#data
    case 0x62: // XRL direct,A
    case 0x63: // XRL direct,#data
    case 0x75: // MOV direct,#data
    case 0x86: // MOV direct,@R0
    case 0x87: // MOV direct,@R1
    case 0xC5: // XCH A,direct
    case OpcodePopDirect:
    case 0xF5: // MOV direct,A
        return first == StackPointerAddress;
    default:
        return opcode >= 0x88 && opcode <= 0x8F && first == StackPointerAddress; // MOV direct,Rn
    }
}

bool StoppedOrEnded(const WalkRoutines &r) {
    return RunToStoppedElsewhere || r.MustEnd();
}

// Runs the target to the instruction at RunToTarget and executes it.
void RunAndStep(const WalkRoutines &r) {
    r.RunTo();
    if (!StoppedOrEnded(r)) r.StepOnce();
}

// The stack pointer at the walk's address: where the target stopped last (as the last command left it
// at the start, read when first needed after a run), moved by the PUSH and POP instructions passed
// since; unknown after an instruction that set it otherwise.
class StackTrack {
  public:
    explicit StackTrack(const WalkRoutines &r) : r_(r), atStop_(SfrAt(SfrAddrSP).Value) {}

    void Passed(uint32_t address) {
        if (SetsStackPointer(address)) known_ = false;
        if (CodeByte(address) == OpcodePushDirect) ++pushes_;
        if (CodeByte(address) == OpcodePopDirect) --pushes_;
    }
    void Ran() {
        atStop_.reset();
        known_ = true;
        pushes_ = 0;
    }
    std::optional<uint8_t> Here() {
        if (!known_) return std::nullopt;
        if (!atStop_) atStop_ = r_.StackPointer();
        return uint8_t(*atStop_ + pushes_);
    }

  private:
    const WalkRoutines &r_;
    std::optional<uint8_t> atStop_;
    bool known_ = true;
    int pushes_ = 0;
};

// The line walk of Step Into and Step Out by line.
class LineWalk {
  public:
    LineWalk(const WalkRoutines &r, bool into) : r_(r), into_(into), stack_(r) {}

    void Run() {
        CallDepth = 0;
        PushDepth = 0;
        ReturnStack.clear();
        RunToStoppedElsewhere = false;
        a_ = CpuState.Pc;
        for (;;) {
            if (!InCode(a_)) {
                leftCode_ = true;
                r_.LeaveCode();
            } else {
                Walk();
            }
            if (ended_ || r_.MustEnd()) break;
            if (into_ ? IsLineStart(a_) : CallDepth < 0 && IsLineStart(a_)) break;
            if (RunToStoppedElsewhere) break;
        }
        // After the user's Stop nothing more runs; a walk that left the program still runs to where it
        // left (a stop request lets that run execute at most one instruction in the simulator).
        if (ended_ || (r_.MustEnd() && !leftCode_)) return;
        if (a_ != CpuState.Pc) r_.GoToAddress(a_);
    }

  private:
    void Walk() {
        const uint8_t opcode = CodeByte(a_);
        switch (OpcodeClass[opcode]) {
        case OC_CALL:
            r_.MarkExecuted(a_);
            if (!into_) {
                // Step Out by line runs the call whole here, one run-to behind it, rather than leaving
                // it to a later run: in a recursive routine that run would stop at the return of a
                // deeper invocation and end the Step Out inside the routine it was to leave.
                RunOverCall(r_, a_, stack_.Here());
                Ran();
            } else if (ReturnStack.size() >= MaxReturnStack) {
                // A call too deep to follow runs whole; the stack pointer is not followed into calls.
                RunOverCall(r_, a_, std::nullopt);
                Ran();
            } else {
                ++CallDepth;
                ReturnStack.push_back(NextInstructionAddress(a_));
                Pass(JumpTarget(a_));
            }
            break;
        case OC_BRANCH:
            r_.MarkExecuted(a_);
            if (IsWaitLoop(a_)) {
                r_.GoToAddress(NextInstructionAddress(a_));
            } else {
                RunAndStepHere();
            }
            Ran();
            break;
        case OC_RETURN:
            --CallDepth;
            r_.MarkExecuted(a_);
            if (opcode == OpcodeRet && PushDepth == 0 && !ReturnStack.empty()) {
                const uint32_t back = ReturnStack.back();
                ReturnStack.pop_back();
                Pass(back);
            } else {
                RunAndStepHere();
                // A return executed on the target that comes back where a followed call would have
                // returned ends that call too.
                if (!ReturnStack.empty() && ReturnStack.back() == CpuState.Pc) ReturnStack.pop_back();
                Ran();
            }
            break;
        case OC_JUMP:
            r_.MarkExecuted(a_);
            if (IsJumpToSelf(a_)) {
                // A busy loop: run into it and leave it running until a stop or a breakpoint.
                r_.GoToAddress(a_);
                if (!StoppedOrEnded(r_)) r_.Run();
                ended_ = true;
                a_ = CpuState.Pc;
            } else {
                Pass(JumpTarget(a_));
            }
            break;
        default:
            r_.MarkExecuted(a_);
            if (opcode == OpcodePushDirect) ++PushDepth;
            if (opcode == OpcodePopDirect) --PushDepth;
            stack_.Passed(a_);
            Pass(NextInstructionAddress(a_));
            break;
        }
    }

    // Moves on statically. A walk that has passed more instructions than the program holds since the
    // last run goes round in a loop of static jumps: it executes the next instruction instead.
    void Pass(uint32_t next) {
        if (++passed_ > CodeMemory.size()) {
            RunAndStepHere();
            Ran();
            return;
        }
        a_ = next;
    }

    void Ran() {
        a_ = CpuState.Pc;
        passed_ = 0;
        stack_.Ran();
    }

    void RunAndStepHere() {
        RunToTarget = a_;
        RunAndStep(r_);
    }

    const WalkRoutines &r_;
    const bool into_;
    StackTrack stack_;
    uint32_t a_ = 0;
    std::size_t passed_ = 0;
    bool leftCode_ = false;
    bool ended_ = false;
};

// The segment walk of Step Over by line and the instruction-level Step Out: RunToTarget is the walk
// address; plain instructions are passed statically, everything else is reached by running to it.
class SegmentWalk {
  public:
    SegmentWalk(const WalkRoutines &r, bool stepOut) : r_(r), stepOut_(stepOut), stack_(r) {}

    void Run() {
        RunToTarget = CpuState.Pc;
        StepNesting = stepOut_ ? 1 : 0;
        StepDone = false;
        RunToStoppedElsewhere = false;
        ReturnStack.clear();
        for (;;) {
            if (!InCode(RunToTarget)) {
                r_.LeaveCode();
            } else {
                Walk();
            }
            if (StepDone || StoppedOrEnded(r_)) break;
        }
        RunToStoppedElsewhere = false;
    }

  private:
    void Walk() {
        const uint32_t at = RunToTarget;
        r_.MarkExecuted(at);
        switch (OpcodeClass[CodeByte(at)]) {
        case OC_CALL:
            ++StepNesting;
            if (stepOut_) {
                // Into the routine by executing the call, so that a routine calling itself goes on too.
                RunAndStep(r_);
                if (ReturnStack.size() >= MaxReturnStack) ReturnStack.erase(ReturnStack.begin());
                ReturnStack.push_back(NextInstructionAddress(at));
            } else {
                RunOverCall(r_, at, stack_.Here());
            }
            RunToTarget = CpuState.Pc;
            Ran();
            CheckAtLine();
            break;
        case OC_BRANCH:
        case OC_JUMP:
            if (IsWaitLoop(at)) {
                RunToTarget = NextInstructionAddress(at);
                r_.RunTo();
            } else {
                RunAndStep(r_);
                RunToTarget = CpuState.Pc;
            }
            Ran();
            CheckAtLine();
            break;
        case OC_RETURN:
            RunAndStep(r_);
            RunToTarget = CpuState.Pc;
            Ran();
            if (LeavesRoutine()) --StepNesting;
            CheckAtLine();
            // The instruction-level Step Out ends right after the return that leaves its routine.
            if (stepOut_) CheckStepDone();
            break;
        default:
            stack_.Passed(at);
            RunToTarget = NextInstructionAddress(at);
            if (StopsAtLine(RunToTarget, stepOut_)) {
                CheckStepDone();
                r_.RunTo();
            }
            break;
        }
    }

    // A return that does not come back where the innermost followed call would return is a computed
    // jump (PUSH, PUSH, RET): the routine goes on.
    bool LeavesRoutine() {
        if (ReturnStack.empty()) return true;
        if (ReturnStack.back() != CpuState.Pc) return false;
        ReturnStack.pop_back();
        return true;
    }

    void CheckAtLine() {
        if (StopsAtLine(RunToTarget, stepOut_)) CheckStepDone();
    }

    void CheckStepDone() {
        if (!stepOut_ || StepNesting == 0) StepDone = true;
    }

    void Ran() { stack_.Ran(); }

    const WalkRoutines &r_;
    const bool stepOut_;
    StackTrack stack_;
};

} // namespace

// Runs the whole call at `call`: one run-to, to its return address. A recursive routine may pass the
// return address in a deeper invocation first: the run goes on until it is reached in the caller's
// own frame (the stack pointer back where it was at the call), which takes one read of the stack
// pointer after each run-to, as the instruction-level Step Over does.
void RunOverCall(const WalkRoutines &r, uint32_t call, std::optional<uint8_t> frame) {
    if (!frame) {
        // The stack pointer at the call is not known here (an instruction on the way set it, or the
        // line walk does not follow it): the target runs to the call first so that a recursive
        // routine is still told apart.
        r.GoToAddress(call);
        if (StoppedOrEnded(r)) return;
        frame = r.StackPointer();
    }
    RunToTarget = NextInstructionAddress(call);
    for (;;) {
        r.RunTo();
        if (StoppedOrEnded(r) || CpuState.Pc != RunToTarget) return;
        // The stack grows upwards; a deeper invocation holds at least one more return address.
        const uint8_t above = uint8_t(r.StackPointer() - *frame);
        if (above == 0 || above > 0x7F) return;
        r.StepOnce();
    }
}

int32_t &CallDepth = State.CallDepth;
int32_t &PushDepth = State.PushDepth;
std::vector<uint32_t> &ReturnStack = State.ReturnStack;
uint32_t &RunToTarget = State.RunToTarget;
bool &RunToStoppedElsewhere = State.RunToStoppedElsewhere;
int32_t &StepNesting = State.StepNesting;
bool &StepDone = State.StepDone;

uint32_t NextInstructionAddress(uint32_t address) {
    return address + Length(address);
}

uint32_t CallTarget16(uint32_t address) {
    const uint8_t b0 = CodeByte(address), b1 = CodeByte(address + 1), b2 = CodeByte(address + 2);
    if (!IsAbsoluteInPage(b0)) return uint32_t(b1) << 8 | b2;
    const uint32_t next = address + InstrLength16[b0];
    return (next & PageMask16) + (b0 & 0xE0u) * 8 + b1;
}

uint32_t CallTarget24(uint32_t address) {
    const uint8_t b0 = CodeByte(address), b1 = CodeByte(address + 1), b2 = CodeByte(address + 2),
                  b3 = CodeByte(address + 3);
    if (!IsAbsoluteInPage(b0)) return uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
    const uint32_t next = address + InstrLength24[b0];
    return (next & PageMask24) + (b0 & 0xE0u) * 2048 + uint32_t(b1) * 256 + b2;
}

uint32_t JumpTarget(uint32_t address) {
    const uint8_t opcode = CodeByte(address);
    const uint8_t opClass = OpcodeClass[opcode];
    if (opClass == OC_CALL || (opClass == OC_JUMP && opcode != OpcodeSjmp))
        return IsPc16Bit() ? CallTarget16(address) : CallTarget24(address);
    if (opcode == OpcodeSjmp || (opClass == OC_BRANCH && opcode != OpcodeJmpIndirect)) {
        // The relative displacement is the instruction's last byte.
        const uint32_t length = Length(address);
        const auto displacement = static_cast<int8_t>(CodeByte(address + length - 1));
        return address + length + static_cast<uint32_t>(int32_t(displacement));
    }
    return NextInstructionAddress(address);
}

bool IsLineStart(uint32_t address) {
    return address < LineMap.size() && LineMap[address].Line != 0;
}

bool HasLineInformation() {
    return std::any_of(LineMap.begin(), LineMap.end(),
                       [](const SourceIndexEntryType &entry) { return entry.Line != 0; });
}

uint32_t NextLineAddress(uint32_t address) {
    uint32_t next = address + 1;
    while (next < LineMap.size() && LineMap[next].Line == 0)
        ++next;
    return next;
}

bool StopsAtLine(uint32_t address, bool instructionStepOut) {
    return !instructionStepOut && IsLineStart(address);
}

bool IsJumpToSelf(uint32_t address) {
    const uint8_t opcode = CodeByte(address);
    const uint8_t opClass = OpcodeClass[opcode];
    if ((opClass != OC_JUMP && opClass != OC_BRANCH) || opcode == OpcodeJmpIndirect) return false;
    return JumpTarget(address) == address;
}

bool IsWaitLoop(uint32_t address) {
    return CodeByte(address) == OpcodeJnb && IsJumpToSelf(address);
}

void StepIntoLine(const WalkRoutines &routines) {
    LineWalk(routines, true).Run();
}

void StepOutLine(const WalkRoutines &routines) {
    LineWalk(routines, false).Run();
}

void StepOverLine(const WalkRoutines &routines) {
    SegmentWalk(routines, false).Run();
}

void StepOutInstruction(const WalkRoutines &routines) {
    SegmentWalk(routines, true).Run();
}
