#pragma once
// The target operations everything outside the link calls: each takes the target-link lock, runs the
// routine of the open project's link (USB, or RS-232 for COM1 and COM2) and releases the lock. An
// operation the serial link does not have does nothing there (one with a result returns 0 or false).

#include <cstdint>
#include <optional>

#include "app/link/TargetLock.h"

inline constexpr const char *FlashNotAvailableCaption = "Target link";
inline constexpr const char *FlashNotAvailableText =
    "Flash programming is not available in this program. Turn it off in the project's flash options.";

// Whether a hardware project with the current settings can be opened; shows the "not available" message
// when it cannot.
bool TargetLinkAvailable();
// The session start under the lock: program loaded, then the link's session. False when it failed.
bool TargetConnect();
// Closes the link after the project: the check thread ended, opcode breakpoints lifted, pipes closed.
void TargetClose();
bool TargetSessionAlive();

void TargetRunTo(uint32_t target);
void TargetStep();
void TargetReset();
void TargetHalt();
void TargetGo();
void TargetReadPc();
void TargetReadIdm();
void TargetReadSfrs();
void TargetReadXdmBlock(uint32_t address, uint32_t count);
void TargetReadIdmBlock(uint8_t address, uint8_t count);
void TargetReadSfrBlock(uint8_t address, uint8_t count);
void TargetSetHardBreakpoints();
void TargetReadBreakStatus();
void TargetReadStatus();
// The pollers' form: the run state as read under the lock, nothing when the lock is held (skip the round).
std::optional<uint8_t> TargetTryReadStatus();
void TargetWriteIdm(uint8_t address);
void TargetWriteXdm(uint32_t address);
void TargetWriteSfr(uint8_t address);
void TargetReadIdmByte(uint8_t address);
void TargetReadXdmByte(uint32_t address);
void TargetReadSfrByte(uint8_t address);
void TargetWritePc();
void TargetReadBank0();
void TargetReadBank1();
void TargetReadBank2();
void TargetReadBank3();
void TargetReadCpuRegs();
void TargetReadAluRegs();
void TargetReadPort0();
void TargetReadPort1();
void TargetReadPort2();
void TargetReadPort3();
void TargetReadTimer0();
void TargetReadTimer1();
void TargetReadUart0();
void TargetReadBankSelect();
void TargetRemoveOpcodeBreakpoints();
void TargetWriteCodeByte(uint32_t address, uint8_t value);
void TargetReadCode(uint32_t address, uint8_t *buffer, uint16_t count);
void TargetWriteSfrAck(uint8_t address, uint8_t value);
void TargetWriteSfrNoWait(uint8_t address, uint8_t value);
uint8_t TargetReadSfrDirect(uint8_t address);
bool TargetConnectBoard();
bool TargetBoardConnected(); // without the lock
void TargetDisconnectBoard();
void TargetSetOpcodeBreakpoint(uint32_t address);
void TargetClearOpcodeBreakpoint(uint32_t address);
