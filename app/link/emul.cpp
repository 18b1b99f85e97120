/*
 * Routes every target operation of the program: each public function takes the target-link lock
 * and calls either the USB routine or the RS-232 routine, chosen by ProjectSettings.QlbInterface.
 * OnLink picks one of two routines, while OnUsb runs its routine only on USB; on the serial link
 * that leaves code writes, SFR acks, opcode breakpoints and board control doing nothing, and their
 * results at their defaults. TargetTryReadStatus alone tries the lock and gives up rather than
 * waiting. A session starts with the flash check, the program-load hook and then the link's
 * session; closing stops the check thread before it takes the lock.
 */
#include "app/link/emul.h"

#include "app/link/CheckThread.h"
#include "app/link/FlashSteps.h"
#include "app/link/LinkHooks.h"
#include "app/link/Rs232Link.h"
#include "app/link/Rs232Session.h"
#include "app/link/Rs232TargetOps.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbSession.h"
#include "app/link/UsbTargetOps.h"
#include "app/model/vars.h"
#include "board/protocol.h"
#include "platform/messages.h"

namespace {

// The interface is read on every call, so a changed project setting takes effect at the next
// operation.
bool Usb() {
    return ProjectSettings.QlbInterface == QI_USB;
}

// Runs the USB routine under the lock; nothing over RS-232.
template <class F> void OnUsb(F &&routine) {
    // The guard lives to the end of the function, so the routine runs wholly under the lock; on
    // RS-232 the lock is still taken and released.
    TargetLockGuard lock;
    if (Usb()) routine();
}

// Runs the routine of the project's link under the lock.
template <class U, class R> void OnLink(U &&usb, R &&rs232) {
    TargetLockGuard lock;
    if (Usb())
        usb();
    else
        rs232();
}

} // namespace

bool TargetLinkAvailable() {
    // The serial link has no flash programming: its projects upload as they stand.
    if (Usb() && ProjectSettings.FlashEnable == 1 && !FlashStepsAvailable()) {
        // The user sees the message before false goes back to the caller.
        platform::ShowMessage(FlashNotAvailableCaption, FlashNotAvailableText, platform::MessageKind::Error);
        return false;
    }
    return true;
}

bool TargetConnect() {
    TargetLockGuard lock;
    if (!TargetLinkAvailable()) return false;
    // The hook is skipped when none is set; the open-project check below sees whatever state the
    // load leaves.
    if (LinkHooks.LoadProgram) LinkHooks.LoadProgram();
    if (ProjectSettings.ProjectOpen != 1) return false;
    // The result is the session opener's own.
    return Usb() ? UsbStartSession() : Rs232OpenSession();
}

void TargetClose() {
    // The check thread is stopped before the lock is taken, so it is gone before any closing
    // request goes out.
    StopCheckThread();
    TargetLockGuard lock;
    if (!Usb()) {
        Rs232Close();
        return;
    }
    // No 0xA5 may stay in target code: a later download would read it into the image.
    UsbRemoveOpcodeBreakpoints();
    UsbClose();
}

bool TargetSessionAlive() {
    // The flag of the active link is read without the lock.
    return Usb() ? UsbIpConnected.load() : Rs232IpConnected.load();
}

void TargetRunTo(uint32_t target) {
    // The lock is held for the whole run-to, so other target operations wait until it returns.
    OnLink([&] { UsbRunToAndWait(target); }, [&] { Rs232RunTo(target); });
}
void TargetStep() {
    OnLink(UsbStep, Rs232Step);
}
void TargetReset() {
    OnLink(UsbResetTarget, Rs232Reset);
}
void TargetHalt() {
    OnLink(UsbStop, Rs232Halt);
}
void TargetGo() {
    OnLink(UsbGo, Rs232Go);
}
void TargetReadPc() {
    OnLink(UsbReadPc, Rs232ReadPc);
}
void TargetReadIdm() {
    OnLink(UsbReadIdm, Rs232ReadIdm);
}
void TargetReadSfrs() {
    OnLink(UsbReadSfrs, Rs232ReadSfrs);
}
void TargetReadXdmBlock(uint32_t address, uint32_t count) {
    OnLink([&] { UsbReadXdmBlock(address, count); }, [&] { Rs232ReadXdmBlock(address, count); });
}
void TargetReadIdmBlock(uint8_t address, uint8_t count) {
    OnLink([&] { UsbReadIdmBlock(address, count); }, [&] { Rs232ReadIdmBlock(address, count); });
}
void TargetReadSfrBlock(uint8_t address, uint8_t count) {
    OnLink([&] { UsbReadSfrBlock(address, count); }, [&] { Rs232ReadSfrBlock(address, count); });
}
void TargetSetHardBreakpoints() {
    OnLink(UsbSetHardBreakpoints, Rs232SetHardBreakpoints);
}
void TargetReadBreakStatus() {
    // On USB this does nothing, though the lock is still taken.
    OnLink([] {}, Rs232ReadBreakStatus);
}
void TargetReadStatus() {
    OnLink(UsbPollStatus, Rs232ReadStatus);
}
std::optional<uint8_t> TargetTryReadStatus() {
    // When the lock is busy no request is sent and nothing is returned.
    if (!TargetTryLock()) return std::nullopt;
    if (Usb())
        UsbPollStatus();
    else
        Rs232ReadStatus();
    // The check thread stores the run state under the lock: once it is let go the value may be the
    // check thread's.
    const uint8_t state = TargetRunState;
    // Pairs with the successful try-lock above; it is reached on every path past it.
    TargetUnlock();
    return state;
}
void TargetWriteIdm(uint8_t address) {
    OnLink([&] { UsbWriteIdmByte(address); }, [&] { Rs232WriteIdmByte(address); });
}
void TargetWriteXdm(uint32_t address) {
    OnLink([&] { UsbWriteXdmByte(address); }, [&] { Rs232WriteXdmByte(address); });
}
void TargetWriteSfr(uint8_t address) {
    OnLink([&] { UsbWriteSfrByte(address); }, [&] { Rs232WriteSfrByte(address); });
}
void TargetReadIdmByte(uint8_t address) {
    OnLink([&] { UsbReadIdmByte(address); }, [&] { Rs232ReadIdmByte(address); });
}
void TargetReadXdmByte(uint32_t address) {
    OnLink([&] { UsbReadXdmByte(address); }, [&] { Rs232ReadXdmByte(address); });
}
void TargetReadSfrByte(uint8_t address) {
    OnLink([&] { UsbReadSfrByte(address); }, [&] { Rs232ReadSfrByte(address); });
}
void TargetWritePc() {
    OnLink(UsbWritePc, Rs232WritePc);
}
void TargetReadBank0() {
    OnLink([] { UsbReadBank(0); }, [] { Rs232ReadBank(0); });
}
void TargetReadBank1() {
    OnLink([] { UsbReadBank(1); }, [] { Rs232ReadBank(1); });
}
void TargetReadBank2() {
    OnLink([] { UsbReadBank(2); }, [] { Rs232ReadBank(2); });
}
void TargetReadBank3() {
    OnLink([] { UsbReadBank(3); }, [] { Rs232ReadBank(3); });
}
void TargetReadCpuRegs() {
    // On USB the CPU and ALU register reads both read all SFRs.
    OnLink(UsbReadSfrs, Rs232ReadCpuRegs);
}
void TargetReadAluRegs() {
    OnLink(UsbReadSfrs, Rs232ReadAluRegs);
}
void TargetReadPort0() {
    OnLink([] { UsbReadPort(0); }, [] { Rs232ReadPort(0); });
}
void TargetReadPort1() {
    OnLink([] { UsbReadPort(1); }, [] { Rs232ReadPort(1); });
}
void TargetReadPort2() {
    OnLink([] { UsbReadPort(2); }, [] { Rs232ReadPort(2); });
}
void TargetReadPort3() {
    OnLink([] { UsbReadPort(3); }, [] { Rs232ReadPort(3); });
}
void TargetReadTimer0() {
    OnLink(UsbReadTimer0, Rs232ReadTimer0);
}
void TargetReadTimer1() {
    OnLink(UsbReadTimer1, Rs232ReadTimer1);
}
void TargetReadUart0() {
    OnLink(UsbReadUart0, Rs232ReadUart0);
}
void TargetReadBankSelect() {
    OnLink(UsbReadBankSelect, Rs232ReadBankSelect);
}
void TargetRemoveOpcodeBreakpoints() {
    OnUsb(UsbRemoveOpcodeBreakpoints);
}
void TargetWriteCodeByte(uint32_t address, uint8_t value) {
    OnUsb([&] { UsbWriteCodeByte(address, value); });
}
void TargetReadCode(uint32_t address, uint8_t *buffer, uint16_t count) {
    OnUsb([&] { UsbReadCodeBlock(address, buffer, count); });
}
void TargetWriteSfrAck(uint8_t address, uint8_t value) {
    OnUsb([&] { UsbWriteSfrAck(address, value); });
}
void TargetWriteSfrNoWait(uint8_t address, uint8_t value) {
    // Sent on pipe 1 with no reply waited for; the mirror is not touched here.
    OnUsb([&] { UsbWritePipe1(board::WriteRequest(board::CMD_WRITE_SFR, address, {&value, 1})); });
}
// The SFR's value in the mirror: fresh from the target, or the last known one without it.
uint8_t TargetReadSfrDirect(uint8_t address) {
    // Stays 0 on the serial link and for addresses below 0x80.
    uint8_t value = 0;
    OnUsb([&] {
        if (address < 0x80) return; // no SFR below 0x80: nothing to read or index
        UsbReadSfrByte(address);
        value = SfrAt(address).Value;
    });
    return value;
}
bool TargetConnectBoard() {
    bool connected = false;
    // Stays false on the serial link.
    OnUsb([&] { connected = UsbConnect(); });
    return connected;
}
bool TargetBoardConnected() {
    // Asked on either link, without the lock.
    return UsbIsBoardOpen();
}
void TargetDisconnectBoard() {
    OnUsb(UsbDisconnect);
}
void TargetSetOpcodeBreakpoint(uint32_t address) {
    OnUsb([&] { UsbSetOpcodeBreakpoint(address); });
}
void TargetClearOpcodeBreakpoint(uint32_t address) {
    OnUsb([&] { UsbClearOpcodeBreakpoint(address); });
}
