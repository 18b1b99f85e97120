#pragma once
// Code banking: one code image and one set of code tables per bank. Selecting a bank makes the
// globals CodeMemory, ProgramCodeMarks, LineMap, LineRecords, SoftwareBreakpoints and ExecutedMarks name
// that bank's lists (shared storage), so everything written through them lands in the current bank.

#include <cstddef>
#include <cstdint>
#include <string>

// Why `address` cannot be the bank-select register: banks follow an SFR (0x80 to 0xFF) only. "" when
// it can. The project's open and the places that set the register say it in these words.
std::string BankSelectSfrProblem(int64_t address);
// Why the bank table cannot be simulated (no bank, or a bank-select register that is not an SFR);
// "" when it can.
std::string BankTableProblem();

// The memory the code tables of a banked program may take together: every bank's image, executed
// marks, software breakpoints and line map, and the tables held once (the image being loaded, the
// opcode breakpoints, the common-code flags, the line map in use). Every bank holds its tables for
// the whole code length, so 255 banks of a 16 MB code space would need gigabytes. The program marks
// (a bit per address and bank) come on top, at most a twenty-fourth of what is counted.
inline constexpr std::size_t BankMemoryLimit = std::size_t(1) << 30;
// Why BankCount banks of `codeLength` addresses cannot be held (more than BankMemoryLimit); "" when
// they can. `lineMaps`: each bank keeps a line map too.
std::string BankMemoryProblem(std::size_t codeLength, bool lineMaps);

// Empties BankTable.
void ClearBanks();
// Every bank's executed marks and software breakpoints get n entries.
void SizeBankArrays(std::size_t n);
// Bank b's image := a copy of CodeMemory, with its program marks.
void SaveBankImage(uint8_t bank);
// Sizes bank b's marks and breakpoints to the code and copies LineMap and LineRecords into it.
void SaveBankDebugInfo(uint8_t bank);
// Makes bank b's lists current; a bank the table does not have changes nothing.
void SelectBank(uint8_t bank);
// Follows the bank-select SFR: the bank whose select value it holds becomes current; a value that no
// bank has changes nothing.
void CheckBankSwitch();
