#pragma once
// What the SFR editor adds to the memory cell editor: the hints from the core description's names
// and notes, and following the code-bank select register after a new value was stored.

#include <cstdint>
#include <string>

// "Name: " + name, then CR LF and "Note: " + note when there is a note; "" without a name, even
// with a note.
std::string SfrHint(const std::string &name, const std::string &note);

// True when the project banks its code and `address` is the bank-select SFR.
bool IsBankSelectSfr(uint8_t address);

// After the bank-select SFR was written: selects the bank of its value (none when no bank has
// it) and rebuilds the open program and source windows.
void FollowBankSelect();
