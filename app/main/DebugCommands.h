#pragma once
// The debug commands: Skip, Run, Step Out, Step Into, Step Over and Stop run on a command thread,
// one per command, so that the main window stays responsive; each command ends with exactly one
// AfterCommand on the main thread, which refreshes the windows and returns the controls to the
// stopped state. The target and the simulated model are written only by the command thread while
// a command runs.

#include <atomic>
#include <cstdint>

#include "app/main/SourceDebug.h"
#include "app/model/vars.h"

enum DebugCommandType : uint8_t {
    DC_SKIP_LINE = 0,
    DC_STEP_INTO_LINE = 1,
    DC_STEP_OVER_LINE = 2,
    DC_STEP_OUT_LINE = 3,
    DC_STOP = 4,
    DC_RUN = 5,
    DC_SKIP = 6,
    DC_STEP_INTO = 7,
    DC_STEP_OVER = 8,
    DC_STEP_OUT = 9,
};

// The command being run; DC_STOP is also the stop request that running commands poll.
extern std::atomic<uint8_t> &DebugCommand;
extern uint32_t &MainAddress;
extern bool &MainBreakpointAdded;

// What decides between stepping by source line and by instruction.
struct StepLevelInputs {
    bool LineInformation = false; // HasLineInformation()
    bool ProgramWindowOpen = false;
    bool ProgramWindowCurrent = false; // the program window is the current MDI child
    bool SourceWindowOpen = false;
};
// The source-level code unless the program has no line information, the program window is current,
// or the program window is open without the source window.
uint8_t ChooseStepCode(uint8_t sourceCode, uint8_t instructionCode, const StepLevelInputs &in);

// Main thread: the command routines behind the menu items and tool buttons.
void RunCommand();
void StopCommand();
void SkipCommand();
void StepIntoCommand();
void StepOverCommand();
void StepOutCommand();
// Starts a command thread on `code` (the routines above choose the code). False when refused: no
// project ready, a command already running, or a run-state poll under way.
bool StartDebugCommand(uint8_t code);

// How many commands have started since the program started (a Stop is none).
uint64_t CommandsStarted();
// True during the refresh that ends a Stop of a running command: the stopped command has just
// refreshed the views itself.
bool RefreshingAfterStop();
// Ends every simulator run after `instructions` executed instructions, as a Stop would (0, the start
// value: no bound). Headless runs of a known length use it.
void SetSimRunBound(uint64_t instructions);
// True from the start of a command until its AfterCommand has run.
bool CommandRunning();
// True while the target reported running at the last run-state poll.
bool TargetReportsRunning();
// Ends every command thread: requests the stop, serves their hand-overs (which then do nothing) and
// joins them. Called by CloseProject and when the program ends.
void StopAndJoinCommands();

// Run to main after a project has opened (only when the project opened completely).
void GoToMain();
void RemoveMainBreakpoint();
// The Reset CPU command.
void ResetTarget();
// The once-a-second run-state poll of hardware projects; never waits for the target lock.
void StatusPollTick();

// Command-thread routines; the walks of stepping by source line drive them.
void StepOnce();
void RunTo();
void GoToAddress(uint32_t address);
void SkipInstruction();
void StepInstruction();
void StepOverInstruction();
void RunTarget();
// Skip by source line: the PC moves to the next line start, or past one instruction where no line follows;
// never onto a byte the program does not hold (ProgramCodeMarks): where that lies there, the PC stays.
// Nothing is executed.
void SkipLine();
// True when the running command must end: a stop request, the project closed, or the link lost.
bool CommandMustEnd();
