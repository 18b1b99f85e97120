#pragma once
// The one reset of the whole program.

// Returns every global of the program to its program-start value: first the units that registered
// their reset (the units above the model end their threads there), then the model's globals, the
// constants and the simulator units. Used by tests and wherever everything must start clean.
void ResetGlobalState();
