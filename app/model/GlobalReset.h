#pragma once
// The one reset of the whole program, and the part of it that closing a project runs.

// Returns every global of the program to its program-start value: the registered resets (those that
// end threads first), then the simulator units, whose settings are worked out anew. Used by tests and
// wherever everything must start clean.
void ResetGlobalState();

// The same reset without the registered resets of kind Program (GlobalResetKind), which say what
// outlives a project; the hardware breakpoints' conditions go off.
void ResetProjectState();
