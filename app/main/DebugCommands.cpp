#include "app/main/DebugCommands.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <thread>

#include "app/debuginfo/DebugInfo.h"
#include "app/disasm/ProgramBreakpoints.h"
#include "app/link/TargetLock.h"
#include "app/main/AutoRefresh.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simrun.h"
#include "app/model/simstep.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

struct CommandThread {
    std::thread Thread;
    std::atomic<bool> Finished{false};
    // Its AfterCommand has run: from then on it neither runs nor waits to be stopped, although the
    // thread may still be returning.
    std::atomic<bool> Done{false};
    uint8_t Code = 0;
    // Taken by the main thread as the command starts: a Stop's thread may still be starting while the
    // command it stops hands its end over, which puts the breakpoint back.
    PcBreakpointType SavedPcBreakpoint;
};

// Every global of this unit, with its start value.
struct CommandState {
    std::atomic<uint8_t> DebugCommand{DC_STOP};
    uint32_t MainAddress = 0;
    bool MainBreakpointAdded = false;
    // Main thread only.
    std::list<std::shared_ptr<CommandThread>> Threads;
    // Commands whose AfterCommand has not run yet.
    std::atomic<int> RunningCommands{0};
    bool TargetRunning = false;
    // The PC breakpoint that the run to main moved away; put back when it is removed again.
    PcBreakpointType PcBreakpointBeforeMain;
    uint64_t CommandsStarted = 0;
    uint64_t SimRunBound = 0;
    bool RefreshingAfterStop = false;
} State;

// The threads end before their state (and any other unit's) goes.
void ResetDebugCommands() {
    StopAndJoinCommands();
    RestoreStart(State);
}
const GlobalResetEntry Reset{ResetDebugCommands, GlobalResetKind::EndsThreads};

auto &Threads = State.Threads;
auto &RunningCommands = State.RunningCommands;
auto &TargetRunning = State.TargetRunning;
auto &PcBreakpointBeforeMain = State.PcBreakpointBeforeMain;

// The session a command thread belongs to; a closed project makes it stale.
thread_local uint64_t ThreadSession = 0;

bool Hardware() {
    return ProjectSettings.TargetType == 1;
}

uint8_t OpcodeAt(uint32_t pc) {
    return pc < CodeMemory.size() ? CodeMemory[pc] : 0;
}

void ReapFinishedThreads() {
    for (auto it = Threads.begin(); it != Threads.end();) {
        if ((*it)->Finished) {
            if ((*it)->Thread.joinable()) (*it)->Thread.join();
            it = Threads.erase(it);
        } else {
            ++it;
        }
    }
}

void AfterCommand(uint64_t session, const PcBreakpointType &savedPcBreakpoint, bool stoppedACommand) {
    --RunningCommands;
    // A command of a project that has closed meanwhile touches nothing.
    const bool projectGone = session != ProjectSession.load() || !ProjectReady();
    // The windows' edits made while the command ran, before the target is read back.
    EndCommandEdits(projectGone);
    if (projectGone) return;
    if (Hardware()) {
        target::ReadPc();
        target::ReadIdm();
        target::ReadSfrs();
        target::ReadXdmWindow();
        PcBreakpoint = savedPcBreakpoint;
        target::SetHardBreakpoints();
        if (ProjectSettings.Banking == 1) target::ReadBankSelect();
    }
    if (RunningCommands == 0) RemoveMainBreakpoint();
    State.RefreshingAfterStop = stoppedACommand;
    CallHook(MainHooks.RefreshAllWindows);
    State.RefreshingAfterStop = false;
    if (Hardware()) StatusPollEnabled = true;
    TargetRunning = false;
    CallHook(MainHooks.ControlsChanged);
}

uint8_t StackPointer() {
    if (Hardware()) target::ReadSfrs();
    return SfrAt(SfrAddrSP).Value;
}

// The routines the walks of stepping by source line drive.
const WalkRoutines Routines{MarkExecuted, StepOnce,     RunTo,          GoToAddress,
                            RunTarget,    StackPointer, CommandMustEnd, [] { DebugCommand = DC_STOP; }};

void RunRoutine(uint8_t code) {
    switch (code) {
    case DC_SKIP_LINE:
        SkipLine();
        break;
    case DC_SKIP:
        SkipInstruction();
        break;
    case DC_STEP_INTO_LINE:
        StepIntoLine(Routines);
        break;
    case DC_STEP_INTO:
        StepInstruction();
        break;
    case DC_STEP_OVER_LINE:
        StepOverLine(Routines);
        break;
    case DC_STEP_OVER:
        StepOverInstruction();
        break;
    case DC_STEP_OUT_LINE:
        StepOutLine(Routines);
        break;
    case DC_STEP_OUT:
        StepOutInstruction(Routines);
        break;
    case DC_STOP:
        if (Hardware()) target::Halt();
        break;
    case DC_RUN:
        RunTarget();
        break;
    default:
        break;
    }
}

void ThreadBody(CommandThread *self, std::shared_ptr<CommandThread> runningCommand, uint64_t session) {
    ThreadSession = session;
    RunRoutine(self->Code);
    // A stop hands over only after the command it stopped has finished its last instruction, so the
    // refresh never reads the model while it is being written.
    if (runningCommand != nullptr) {
        while (!runningCommand->Finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool stoppedACommand = runningCommand != nullptr;
    platform::RunOnMainThread([&] {
        // This thread waits: the main thread has the model until the command has given it back.
        const ModelHandOver handOver;
        AfterCommand(session, self->SavedPcBreakpoint, stoppedACommand);
        self->Done = true;
    });
    self->Finished = true;
}

std::shared_ptr<CommandThread> RunningCommandThread() {
    for (auto &t : Threads) {
        if (!t->Done && t->Code != DC_STOP) return t;
    }
    return nullptr;
}

bool StopThreadRunning() {
    for (auto &t : Threads) {
        if (!t->Done && t->Code == DC_STOP) return true;
    }
    return false;
}

// A stop thread shares the command it waits for, which may be reaped before the stop ends.
void StartThread(uint8_t code, std::shared_ptr<CommandThread> runningCommand) {
    ++RunningCommands;
    BeginCommandEdits();
    auto thread = std::make_shared<CommandThread>();
    thread->Code = code;
    thread->SavedPcBreakpoint = PcBreakpoint;
    CommandThread *self = thread.get();
    const uint64_t session = ProjectSession.load();
    Threads.push_back(std::move(thread));
    self->Thread = std::thread(ThreadBody, self, std::move(runningCommand), session);
}

StepLevelInputs CurrentStepLevelInputs() {
    StepLevelInputs in;
    // Not the line map's emptiness: every program has one as long as its code, and a walk by line in
    // one without a line start never ends.
    in.LineInformation = HasLineInformation();
    in.ProgramWindowOpen = PrgWinOpen;
    in.ProgramWindowCurrent =
        PrgWinOpen && MainHooks.ProgramWindowIsCurrent && MainHooks.ProgramWindowIsCurrent();
    in.SourceWindowOpen = SourceWinOpen;
    return in;
}

void StartStep(uint8_t sourceCode, uint8_t instructionCode) {
    StartDebugCommand(ChooseStepCode(sourceCode, instructionCode, CurrentStepLevelInputs()));
}

bool ReachedBreakpointOrEnd() {
    return CommandMustEnd() || CheckBreakpointHit();
}

// How often the target's loops offer the views a refresh (the simulator's: RefreshInstructions).
constexpr auto RefreshInterval = std::chrono::milliseconds(500);

// One instruction on the target. The program may select another bank with it: in a banked project the
// code tables follow the bank-select register after the step, as the simulator's step follows it, so
// that the next breakpoint test and mark are the bank's the target runs (else another bank's).
void HardwareStep() {
    target::Step();
    if (ProjectSettings.Banking == 1) target::ReadBankSelect();
}

// Single steps on the target until a breakpoint or the end, refreshing at most twice a second.
void HardwareStepLoop() {
    NoteCodeBreakpoints();
    auto lastRefresh = std::chrono::steady_clock::now();
    do {
        if (SoftwareTraceEnabled) AddTraceEntry(CpuState.Pc);
        MarkExecuted(CpuState.Pc);
        HardwareStep();
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRefresh > RefreshInterval) {
            lastRefresh = now;
            ApplyPendingEdits();
            RunRefresh();
        }
        target::ReadStatus();
    } while (!ReachedBreakpointOrEnd());
    if (DebugCommand == DC_STOP) target::Halt();
}

// What the Run's command does once per refresh stretch (every RefreshInstructions instructions, whether or
// not a view refreshes), before the Run takes Pc and PSW's register bank anew: the views' refresh, and
// whether the run goes on. The bound ends the run as a Stop does.
bool SimRunStretchEnd(bool boundReached) {
    // The windows' edits made during the stretch, before the refresh shows them and the Run takes
    // the register bank and the interrupt decision anew.
    ApplyPendingEdits();
    RunRefresh();
    if (boundReached) DebugCommand = DC_STOP;
    return !CommandMustEnd();
}

void SimRun() {
    SimRunSteps(State.SimRunBound, SimRunStretchEnd);
}

// The check thread stores the run state under the target lock while the run polls it.
bool TargetHalted() {
    const TargetLockGuard lock;
    return TargetRunState == 0 || TargetRunState == 2;
}

void HwRun() {
    target::Go();
    do {
        std::this_thread::sleep_for(RefreshInterval);
        ApplyPendingEdits();
        RunRefresh();
        target::ReadStatus();
    } while (!CommandMustEnd() && !TargetHalted());
    target::RemoveOpcodeBreakpoints();
    if (DebugCommand == DC_STOP) target::Halt();
}

} // namespace

uint8_t ChooseStepCode(uint8_t sourceCode, uint8_t instructionCode, const StepLevelInputs &in) {
    const bool sourceLevel = in.LineInformation && !(in.ProgramWindowOpen && in.ProgramWindowCurrent) &&
                             (!in.ProgramWindowOpen || in.SourceWindowOpen);
    return sourceLevel ? sourceCode : instructionCode;
}

bool CommandMustEnd() {
    if (DebugCommand.load(std::memory_order_relaxed) == DC_STOP) return true;
    if (ThreadSession != ProjectSession.load(std::memory_order_relaxed)) return true;
    return Hardware() && !target::Connected();
}

bool CommandRunning() {
    return RunningCommands > 0;
}
bool TargetReportsRunning() {
    return TargetRunning;
}

std::atomic<uint8_t> &DebugCommand = State.DebugCommand;
uint32_t &MainAddress = State.MainAddress;
bool &MainBreakpointAdded = State.MainBreakpointAdded;

uint64_t CommandsStarted() {
    return State.CommandsStarted;
}

bool RefreshingAfterStop() {
    return State.RefreshingAfterStop;
}

void SetSimRunBound(uint64_t instructions) {
    State.SimRunBound = instructions;
}

bool StartDebugCommand(uint8_t code) {
    ReapFinishedThreads();
    // A poll under way (a nested event loop inside it) refuses the command instead of spinning.
    if (!ProjectReady() || CommandRunning() || StatusPollBusy) return false;
    CallHook(MainHooks.ClearLocationMarks);
    StatusPollEnabled = false;
    DebugCommand = code;
    ++State.CommandsStarted;
    StartThread(code, nullptr);
    CallHook(MainHooks.ControlsChanged);
    return true;
}

void RunCommand() {
    StartDebugCommand(DC_RUN);
}
void SkipCommand() {
    StartStep(DC_SKIP_LINE, DC_SKIP);
}
void StepIntoCommand() {
    StartStep(DC_STEP_INTO_LINE, DC_STEP_INTO);
}
void StepOverCommand() {
    StartStep(DC_STEP_OVER_LINE, DC_STEP_OVER);
}
void StepOutCommand() {
    StartStep(DC_STEP_OUT_LINE, DC_STEP_OUT);
}

void StopCommand() {
    ReapFinishedThreads();
    // Stop twice, or with nothing to stop, changes nothing.
    if (!ProjectReady() || StopThreadRunning() || StatusPollBusy) return;
    std::shared_ptr<CommandThread> running = RunningCommandThread();
    if (running == nullptr && !(Hardware() && TargetRunning)) return;
    CallHook(MainHooks.ClearLocationMarks);
    StatusPollEnabled = false;
    DebugCommand = DC_STOP;
    StartThread(DC_STOP, running);
}

void StopAndJoinCommands() {
    DebugCommand = DC_STOP;
    while (!Threads.empty()) {
        platform::ServeMainThreadRequests();
        ReapFinishedThreads();
        if (!Threads.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TargetRunning = false;
}

void StepOnce() {
    if (Hardware()) {
        HardwareStep();
    } else {
        SimStep();
    }
}

void SkipInstruction() {
    CpuState.Pc = NextInstructionAddress(CpuState.Pc);
    if (Hardware()) target::WritePc();
}

void SkipLine() {
    const uint32_t line = NextLineAddress(CpuState.Pc);
    // Where no line follows (past the last line the search ends at the line map's end), Skip passes one
    // instruction as it does in a program without lines.
    const uint32_t next = IsLineStart(line) ? line : NextInstructionAddress(CpuState.Pc);
    // Guards against the PC leaving the program: a line start or an instruction on a byte the program's
    // files did not fill (SDCC writes a naked function's closing line one past its code; the gap below a
    // table) leaves the PC where it is.
    if (!IsProgramCode(next)) return;
    CpuState.Pc = next;
    if (Hardware()) target::WritePc();
}

void StepInstruction() {
    MarkExecuted(CpuState.Pc);
    if (Hardware()) {
        if (SoftwareTraceEnabled) AddTraceEntry(CpuState.Pc);
        target::Step();
    } else {
        SimStep();
    }
}

void StepOverInstruction() {
    const uint32_t pc = CpuState.Pc;
    if (OpcodeClass[OpcodeAt(pc)] != OC_CALL) {
        StepInstruction();
        return;
    }
    MarkExecuted(pc);
    // No trace entry here: with the trace on, the single-step loop of RunTo records the call itself,
    // and a second entry would show the call executed twice.
    RunToTarget = NextInstructionAddress(pc);
    // The stack pointer at the call, as the end of the last command read it.
    const uint8_t frame = SfrAt(SfrAddrSP).Value;
    RunTo();
    // A routine that calls itself reaches the return address in a deeper invocation first: stopping
    // there would leave the call unfinished. The run goes on until the stack is back at the call's
    // frame, which on a target takes one read of the SFRs after each run-to.
    while (!CommandMustEnd() && !RunToStoppedElsewhere) {
        const uint8_t above = uint8_t(StackPointer() - frame);
        if (above == 0 || above > 0x7F) break;
        StepOnce();
        RunTo();
    }
}

void RunTarget() {
    ClearRunToAddress();
    if (!Hardware()) {
        SimRun();
    } else if (SoftwareTraceEnabled) {
        HardwareStepLoop();
    } else {
        HwRun();
    }
}

void RunTo() {
    SetRunToAddress(RunToTarget);
    if (CpuState.Pc == RunToTarget) return;
    if (!Hardware()) {
        SimRun();
        ClearRunToAddress();
    } else if (!AnyBreakpointSet() && !SoftwareTraceEnabled) {
        target::RunTo(RunToTarget);
    } else {
        HardwareStepLoop();
    }
    RunToStoppedElsewhere = CpuState.Pc != RunToTarget;
}

void GoToAddress(uint32_t address) {
    RunToTarget = address;
    RunTo();
}

void GoToMain() {
    if (!ProjectReady() || ProjectSettings.RunToMainEnabled != 1) return;
    uint32_t address = 0;
    if (!FindMainAddress(address) || address >= CodeMemory.size()) return;
    MainAddress = address;
    if (Hardware()) {
        MainBreakpointAdded = !(PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == MainAddress);
        if (MainBreakpointAdded) {
            // Kept aside: the user's PC breakpoint comes back after the run to main.
            PcBreakpointBeforeMain = PcBreakpoint;
            TogglePcBreakpointAt(MainAddress);
        }
        target::SetHardBreakpoints();
    } else {
        MainBreakpointAdded = SoftwareBreakpoints[MainAddress] == 0;
        if (MainBreakpointAdded) ToggleSoftwareBreakpointAt(MainAddress);
    }
    if (!StartDebugCommand(DC_RUN)) RemoveMainBreakpoint();
}

void RemoveMainBreakpoint() {
    if (ProjectSettings.RunToMainEnabled != 1 || !MainBreakpointAdded) return;
    MainBreakpointAdded = false;
    if (Hardware()) {
        // The user's own PC breakpoint comes back instead of being lost to the run.
        PcBreakpoint = PcBreakpointBeforeMain;
        target::SetHardBreakpoints();
    } else {
        // Unless the user took it away meanwhile.
        if (MainAddress < SoftwareBreakpoints.size() && SoftwareBreakpoints[MainAddress] == 1)
            ToggleSoftwareBreakpointAt(MainAddress);
    }
}

void ResetTarget() {
    if (!ProjectReady() || CommandRunning()) return;
    CallHook(MainHooks.ClearLocationMarks);
    if (Hardware()) {
        target::Reset();
        // The reset gives the bank-select register its reset value on the target: the listing follows
        // the bank that value selects, as after a reset in the simulator (else it shows another bank's code).
        if (ProjectSettings.Banking == 1) target::ReadBankSelect();
    } else {
        SimReset();
    }
    ClearExecutedMarks();
    ResetTrace();
    CallHook(MainHooks.ResetAllWindows);
}

void StatusPollTick() {
    if (StatusPollBusy) return;
    StatusPollBusy = true;
    std::optional<uint8_t> state;
    if (StatusPollEnabled && ProjectReady() && Hardware() && !CommandRunning())
        state = target::TryReadStatus();
    // The state as read under the target lock: the check thread stores its own once the lock is free.
    if (state && StatusPollEnabled) {
        if (*state == 1) {
            TargetRunning = true;
            CallHook(MainHooks.ControlsChanged);
        } else if (*state == 0 || *state == 2) {
            TargetRunning = false;
            CallHook(MainHooks.ControlsChanged);
        }
    }
    StatusPollBusy = false;
}
