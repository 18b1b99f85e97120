#pragma once
// The target operations over the serial link: reads and writes of the memories, run control and the
// hardware breakpoints, each one or a few frames against exact reply counts. They fill the same target
// mirror as the USB link (CpuState, XdataMemory, TargetRunState, the breakpoint records). A reply that
// did not come whole is never stored.

#include <cstdint>

#include "app/link/Rs232Frames.h"

// The fetch byte of the IDM and SFR reads: SER_FETCH_SINGLE for the per-byte cores.
uint8_t Rs232FetchByte();
bool Rs232PerByte();
// PC bytes in replies: 3 for the 80390 architectures, else 2.
unsigned Rs232PcWidth();

void Rs232ReadStatus();
void Rs232ReadPc();
void Rs232WritePc();
void Rs232Step();
void Rs232Go();
void Rs232Halt();
void Rs232SetRunToBreak(uint32_t target);
// Steps, then runs to `target` with a code breakpoint there and polls until the target halts (state 0
// or 2) or Stop is asked for; reads the PC.
void Rs232RunTo(uint32_t target);
void Rs232Reset();

void Rs232ReadIdm();
void Rs232ReadIdmByte(uint8_t address);
void Rs232ReadIdmBlock(uint8_t address, uint8_t count);
void Rs232ReadBank(int bank); // Rs232ReadBank0 .. 3
void Rs232ReadSfrs();
void Rs232ReadSfrByte(uint8_t address);
void Rs232ReadSfrBlock(uint8_t address, uint8_t count);
void Rs232ReadCpuRegs();
void Rs232ReadAluRegs();
void Rs232ReadPort(int port); // Rs232ReadPort0 .. 3
void Rs232ReadTimer0();
void Rs232ReadTimer1();
void Rs232ReadUart0();
void Rs232ReadBankSelect();
void Rs232ReadXdmByte(uint32_t address);
void Rs232ReadXdmBlock(uint32_t address, uint32_t count);
// The XRAM window's range, low .. high - 1, in frames of 256 bytes.
void Rs232ReadXdmWindow(uint32_t low, uint32_t high);

void Rs232WriteIdmByte(uint8_t address);
void Rs232WriteSfrByte(uint8_t address);
void Rs232WriteXdmByte(uint32_t address);
void Rs232SelectBank(uint8_t bank);

// The condition nibble of a data breakpoint record (0x10, 0x20, 0x40 or 0x80; 0 when not armed).
template <class Record> uint8_t Rs232BreakCondition(const Record &r) {
    uint8_t c = 0;
    if (r.Read == 1 && r.DataRead != 1) c = 0x10;
    if (r.Write == 1 && r.DataWrite != 1) c = 0x20;
    if (r.Read == 1 && r.DataRead == 1) c = 0x40;
    if (r.Write == 1 && r.DataWrite == 1) c = 0x80;
    return c;
}
void Rs232SetHardBreakpoints();
void Rs232ReadBreakStatus();
