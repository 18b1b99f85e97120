#pragma once
// One simulator step: trace entry, counters, the instruction (or interrupt entry) and the
// peripheral ticks for the instruction's clock periods.

// Run loops use SimStepInLoop (steploop.h), which saves the host registers once per run.
void SimStep();

// Start values of the step's own state: access marks, step access record, interrupt arbitration.
void ResetCpuSimUnit();
