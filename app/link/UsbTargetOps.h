#pragma once
// The operations on the target over USB: memory reads and writes into the target's mirror (CpuState,
// XdataMemory, CodeMemory, TargetRunState), breakpoints, run control. Callers hold the target-link lock.
// Nothing is sent while the debug IP is not connected, and a lost link ends an operation at its next
// request.

#include <cstdint>
#include <span>

void UsbReadIdm();
void UsbReadBank(uint8_t bank); // R0..R7 of register bank 0..3
void UsbReadIdmByte(uint8_t address);
void UsbReadIdmBlock(uint8_t address, uint8_t count);
void UsbReadSfrs();
void UsbReadSfrByte(uint8_t address);
void UsbReadSfrBlock(uint8_t address, uint8_t count);
// Each named SFR with a request of its own.
void UsbReadSfrList(std::span<const uint8_t> addresses);
void UsbReadPort(int port);
void UsbReadTimer0();
void UsbReadTimer1();
void UsbReadUart0();
void UsbReadXdmBlock(uint32_t address, uint32_t count);
void UsbReadXdmByte(uint32_t address);
void UsbReadPc();
void UsbReadBankSelect();

void UsbWriteIdmByte(uint8_t address);
void UsbWriteSfrByte(uint8_t address);
// [10, sfr, 1, value]; the board's echo becomes the SFR's mirror value. Nothing without the debug IP.
void UsbWriteSfrAck(uint8_t address, uint8_t value);
void UsbWriteXdmByte(uint32_t address);
void UsbWritePc();
void UsbSelectBank(uint8_t bank);

void UsbSetHardBreakpoints();
void UsbSetOpcodeBreakpoint(uint32_t address);
void UsbClearOpcodeBreakpoint(uint32_t address);
void UsbInsertOpcodeBreakpoints();
void UsbRemoveOpcodeBreakpoints();

void UsbStep();
void UsbGo();
void UsbStop();
// Runs to `target` and waits until the target stopped (or Stop was asked, or the link went).
void UsbRunToAndWait(uint32_t target);
void UsbResetTarget();
void UsbPollStatus();

// For the flash engine: one code byte to the target, and `count` code bytes from it.
void UsbWriteCodeByte(uint32_t address, uint8_t value);
void UsbReadCodeBlock(uint32_t address, uint8_t *buffer, uint16_t count);
