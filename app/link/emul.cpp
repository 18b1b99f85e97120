#include "app/link/emul.h"

#include "app/link/CheckThread.h"
#include "app/link/FlashSteps.h"
#include "app/link/LinkHooks.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbSession.h"
#include "app/link/UsbTargetOps.h"
#include "app/model/vars.h"
#include "board/protocol.h"
#include "platform/messages.h"

namespace {

bool Usb() {
    return ProjectSettings.QlbInterface == QI_USB;
}

// Runs the USB routine under the lock; nothing over RS-232.
template <class F> void OnUsb(F &&routine) {
    TargetLockGuard lock;
    if (Usb()) routine();
}

} // namespace

bool TargetLinkAvailable() {
    if (!Usb()) {
        platform::ShowMessage(Rs232NotAvailableCaption, Rs232NotAvailableText, platform::MessageKind::Error);
        return false;
    }
    if (ProjectSettings.FlashEnable == 1 && !FlashStepsAvailable()) {
        platform::ShowMessage(Rs232NotAvailableCaption, FlashNotAvailableText, platform::MessageKind::Error);
        return false;
    }
    return true;
}

bool TargetConnect() {
    TargetLockGuard lock;
    if (!TargetLinkAvailable()) return false;
    if (LinkHooks.LoadProgram) LinkHooks.LoadProgram();
    if (ProjectSettings.ProjectOpen != 1) return false;
    return UsbStartSession();
}

void TargetClose() {
    StopCheckThread();
    TargetLockGuard lock;
    if (!Usb()) return;
    // No 0xA5 may stay in target code: a later download would read it into the image.
    UsbRemoveOpcodeBreakpoints();
    UsbClose();
}

bool TargetSessionAlive() {
    return Usb() && UsbIpConnected;
}

void TargetRunTo(uint32_t target) {
    OnUsb([&] { UsbRunToAndWait(target); });
}
void TargetStep() {
    OnUsb(UsbStep);
}
void TargetReset() {
    OnUsb(UsbResetTarget);
}
void TargetHalt() {
    OnUsb(UsbStop);
}
void TargetGo() {
    OnUsb(UsbGo);
}
void TargetReadPc() {
    OnUsb(UsbReadPc);
}
void TargetReadIdm() {
    OnUsb(UsbReadIdm);
}
void TargetReadSfrs() {
    OnUsb(UsbReadSfrs);
}
void TargetReadXdmBlock(uint32_t address, uint32_t count) {
    OnUsb([&] { UsbReadXdmBlock(address, count); });
}
void TargetReadIdmBlock(uint8_t address, uint8_t count) {
    OnUsb([&] { UsbReadIdmBlock(address, count); });
}
void TargetReadSfrBlock(uint8_t address, uint8_t count) {
    OnUsb([&] { UsbReadSfrBlock(address, count); });
}
void TargetSetHardBreakpoints() {
    OnUsb(UsbSetHardBreakpoints);
}
void TargetReadBreakStatus() {}
void TargetReadStatus() {
    OnUsb(UsbPollStatus);
}
bool TargetTryReadStatus() {
    if (!TargetTryLock()) return false;
    if (Usb()) UsbPollStatus();
    TargetUnlock();
    return true;
}
void TargetWriteIdm(uint8_t address) {
    OnUsb([&] { UsbWriteIdmByte(address); });
}
void TargetWriteXdm(uint32_t address) {
    OnUsb([&] { UsbWriteXdmByte(address); });
}
void TargetWriteSfr(uint8_t address) {
    OnUsb([&] { UsbWriteSfrByte(address); });
}
void TargetReadIdmByte(uint8_t address) {
    OnUsb([&] { UsbReadIdmByte(address); });
}
void TargetReadXdmByte(uint32_t address) {
    OnUsb([&] { UsbReadXdmByte(address); });
}
void TargetReadSfrByte(uint8_t address) {
    OnUsb([&] { UsbReadSfrByte(address); });
}
void TargetWritePc() {
    OnUsb(UsbWritePc);
}
void TargetReadBank0() {
    OnUsb([] { UsbReadBank(0); });
}
void TargetReadBank1() {
    OnUsb([] { UsbReadBank(1); });
}
void TargetReadBank2() {
    OnUsb([] { UsbReadBank(2); });
}
void TargetReadBank3() {
    OnUsb([] { UsbReadBank(3); });
}
void TargetReadCpuRegs() {
    OnUsb(UsbReadSfrs);
}
void TargetReadAluRegs() {
    OnUsb(UsbReadSfrs);
}
void TargetReadPort0() {
    OnUsb([] { UsbReadPort(0); });
}
void TargetReadPort1() {
    OnUsb([] { UsbReadPort(1); });
}
void TargetReadPort2() {
    OnUsb([] { UsbReadPort(2); });
}
void TargetReadPort3() {
    OnUsb([] { UsbReadPort(3); });
}
void TargetReadTimer0() {
    OnUsb(UsbReadTimer0);
}
void TargetReadTimer1() {
    OnUsb(UsbReadTimer1);
}
void TargetReadUart0() {
    OnUsb(UsbReadUart0);
}
void TargetReadBankSelect() {
    OnUsb(UsbReadBankSelect);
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
    OnUsb([&] {
        if (address < 0x80) return;
        CpuState.Sfr[address - 0x80].Value = value;
        UsbWriteSfrByte(address);
    });
}
void TargetWriteSfrNoWait(uint8_t address, uint8_t value) {
    OnUsb([&] { UsbWritePipe1(board::WriteRequest(board::CMD_WRITE_SFR, address, {&value, 1})); });
}
uint8_t TargetReadSfrDirect(uint8_t address) {
    uint8_t value = 0;
    OnUsb([&] {
        board::Reply reply;
        if (!UsbIpConnected) return;
        UsbTransact(board::ReadRequest(board::CMD_READ_SFR, address, 1), reply);
        value = reply.bytes[0];
    });
    return value;
}
bool TargetConnectBoard() {
    bool connected = false;
    OnUsb([&] { connected = UsbConnect(); });
    return connected;
}
bool TargetBoardConnected() {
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
