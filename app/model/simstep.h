#pragma once
// One simulator step: trace entry, counters, the instruction (or interrupt entry) and the
// peripheral ticks for the instruction's clock periods; its access marks shown.

// Run loops use SimStepInLoop (steploop.h), which saves the host registers once per run and
// leaves showing the marks to the loop (ShowAccessMarks).
void SimStep();

// Start values of the step's own state: access marks, step access record, interrupt arbitration.
void ResetCpuSimUnit();
