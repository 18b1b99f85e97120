#pragma once
// The one reset of the whole program, and the part of it that closing a project runs.

// Returns every global of the program to its program-start value: first the units that registered
// their reset (the units above the model end their threads there), then the model's globals, the
// constants and the simulator units. Used by tests and wherever everything must start clean.
void ResetGlobalState();

// The same reset without what outlives a project: the units of kind Program (GlobalResetKind), the
// core descriptions and flash devices read from the installation, the tool bar layouts and the
// settings dialog's open flag (its OK closes the project while the dialog stays open), the core as
// its reset left it, the SFR addresses and the hardware breakpoints' addresses and data.
void ResetProjectState();
