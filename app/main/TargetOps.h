#pragma once
// The target operations the debugger calls on a hardware project. The target link fills in the
// table when it is built into the program; while an entry is empty the operation does nothing and
// a hardware project cannot connect ("not available"), so no caller has to test for the link.

#include <cstdint>
#include <optional>

struct TargetOpsType {
    bool (*Connect)() = nullptr; // connects and restores the session; false when it failed
    bool (*LinkAlive)() = nullptr;
    void (*Go)() = nullptr;
    void (*Halt)() = nullptr;
    void (*Step)() = nullptr;
    void (*RunTo)(uint32_t address) = nullptr;
    void (*Reset)() = nullptr;
    void (*ReadStatus)() = nullptr; // fills TargetRunState
    void (*ReadPc)() = nullptr;
    void (*ReadIdm)() = nullptr;
    void (*ReadSfrs)() = nullptr;
    void (*ReadXdm)(uint32_t address, uint32_t count) = nullptr;
    void (*ReadBankSelect)() = nullptr;
    void (*WritePc)() = nullptr;
    void (*WriteIdm)(uint8_t address) = nullptr;
    void (*WriteSfr)(uint8_t address) = nullptr;
    void (*SetHardBreakpoints)() = nullptr;
    void (*WriteXdm)(uint32_t address) = nullptr; // one byte of XdataMemory
    // RS-232: reads the target's four hardware breakpoints back into their records; USB: nothing.
    void (*ReadBreakStatus)() = nullptr;
    void (*RemoveOpcodeBreakpoints)() = nullptr;
    // Non-blocking form of ReadStatus for the pollers: the run state read, nothing when the link is busy
    // (skip the round).
    std::optional<uint8_t> (*TryReadStatus)() = nullptr;
    // The reads of the views refreshed during a run.
    void (*ReadBank0)() = nullptr; // R0..R7 of register bank 0
    void (*ReadBank1)() = nullptr;
    void (*ReadBank2)() = nullptr;
    void (*ReadBank3)() = nullptr;
    void (*ReadCpuRegs)() = nullptr; // SP, the data pointers, MXAX, PSW
    void (*ReadAluRegs)() = nullptr; // ACC and B
    void (*ReadPort0)() = nullptr;
    void (*ReadPort1)() = nullptr;
    void (*ReadPort2)() = nullptr;
    void (*ReadPort3)() = nullptr;
    void (*ReadTimer0)() = nullptr;
    void (*ReadTimer1)() = nullptr;
    void (*ReadUart0)() = nullptr;
    // The memory the watches cover, for the legacy and the default symbol model.
    void (*FetchWatchMemory)() = nullptr;
    void (*FetchWatchDebugMemory)() = nullptr;
    void (*Close)() = nullptr; // closes the link when the project closes
    // Over USB: write the breakpoint opcode at the address, read it back and set its flag in
    // OpcodeBreakpoints by whether it took; put the program's byte back. Over RS-232: nothing.
    void (*SetOpcodeBreakpoint)(uint32_t address) = nullptr;
    void (*ClearOpcodeBreakpoint)(uint32_t address) = nullptr;
    // One SFR from the target into CpuState (the register windows' read-back).
    void (*ReadSfrByte)(uint8_t address) = nullptr;
};

extern TargetOpsType TargetOps;

inline constexpr const char *TargetNotAvailableCaption = "Target link";
inline constexpr const char *TargetNotAvailableText =
    "The hardware target link is not available in this program. Open a simulator project.";

// The calls the debugger makes; each does nothing while its entry is empty.
namespace target {
bool Connected(); // the link is built in and alive
void Go();
void Halt();
void Step();
void RunTo(uint32_t address);
void Reset();
void ReadStatus();
std::optional<uint8_t> TryReadStatus();
void ReadPc();
void ReadIdm();
void ReadSfrs();
void ReadXdm(uint32_t address, uint32_t count);
// The range the external data memory window shows, while it is open (TargetReadXdm).
void ReadXdmWindow();
void ReadBankSelect();
void WritePc();
void WriteIdm(uint8_t address);
void WriteSfr(uint8_t address);
void SetHardBreakpoints();
void WriteXdm(uint32_t address);
void ReadBreakStatus();
void RemoveOpcodeBreakpoints();
void SetOpcodeBreakpoint(uint32_t address);
void ClearOpcodeBreakpoint(uint32_t address);
void ReadBank0();
void ReadBank1();
void ReadBank2();
void ReadBank3();
void ReadCpuRegs();
void ReadAluRegs();
void ReadPort0();
void ReadPort1();
void ReadPort2();
void ReadPort3();
void ReadTimer0();
void ReadTimer1();
void ReadUart0();
void FetchWatchMemory();
void FetchWatchDebugMemory();
void ReadSfrByte(uint8_t address);
} // namespace target
