#pragma once
// Run control, registers and breakpoints: the register block, single steps and runs on the board, the
// history of stepped PCs, opcode breakpoints (0xA5 planted in code) and the board's hardware
// breakpoint block. The host keeps the breakpoint list; the driver follows it and may unlink nodes the
// hardware cannot hold.

#include <array>
#include <atomic>
#include <cstdint>

#include "agdi/agdi.h"

namespace agdi {

// The 48-byte register block: R0..R7 at 0, PC (u32) at 16, SP 20, PSW 21, B 22, ACC 23, DPX 24,
// DPL/DPH 25/26, DPX1 27, DPL1/DPH1 28/29, ACON 30 (extended cores), MXAX 31.
using RegisterBlock = std::array<uint8_t, 48>;
inline constexpr size_t kRegPc = 16, kRegSp = 20, kRegPsw = 21, kRegB = 22, kRegAcc = 23, kRegDpx = 24,
                        kRegDpl = 25, kRegDph = 26, kRegDpx1 = 27, kRegDpl1 = 28, kRegDph1 = 29,
                        kRegAcon = 30, kRegMxax = 31;
uint32_t BlockPc(const RegisterBlock &block);
void SetBlockPc(RegisterBlock &block, uint32_t pc);

// A connection begins: opcode breakpoints are not used until its IP version says so, so that the host's
// calls from inside its first texts never go by the last connection's.
void RunControlConnectBegins();
// Connection start: breakpoint state cleared, opcode breakpoints used when the IP's byte 2 is above 3.
void RunControlConnectStart(const std::array<uint8_t, 3> &ipVersion);
// Sends the hardware breakpoint block as it stands.
void SendHardBreakpoints();
void ClearHistory();

RegisterBlock &DriverRegisters();
// False when an exchange with the board failed: the driver's block is not the target's (read), or the
// target did not take it all (write). Nothing is read while the block is valid or the target runs.
bool ReadRegisterBlock();
bool WriteRegisterBlock(const RegisterBlock &block);
bool Acon1Seen();

// AG_GoStep code 1, called without the state lock; `commandRuns`: a step or go was in progress, which
// then ends itself (its caches, its register read, and the connection after a loss). A stop that halted
// a step or go returns when it has ended, or, when it is held in a call to the host with the board free,
// once the stop has made its end (or, while its code transfer keeps the board, at once: the go ends by
// itself when back, without starting the target). It never waits for a call to the host.
uint32_t RunStop(bool &commandRuns);
// AG_GoStep codes 2, 3 and 4, within an accepted GoStepCall and under the state lock.
uint32_t RunGoStep(uint32_t code, uint32_t count, const uint32_t *address);

// Tests: run by a go between its look for a stop and its CMD_GO, with the lock that pairs the two held.
extern std::atomic<void (*)()> GoStartChecked;
// What AG_MemAcc, AG_MemAtt, AG_AllReg and AG_RegAcc answer while the target runs or after a loss; the
// register exports also for an exchange with the board that failed.
inline constexpr uint32_t kRunningOrLost = 1;
uint32_t RunAllReg(uint32_t code);
uint32_t RunRegAcc(uint32_t code, uint32_t reg, void *value);
uint32_t RunBpInfo(uint32_t code, uint32_t address);
AgBreakpointNode *RunBreakFunc(uint32_t code, uint32_t address, AgBreakpointNode *node);
int32_t RunHistFunc(int32_t code, int32_t index, int32_t direction);

} // namespace agdi
