/*
 * Target operations over USB: reads and writes of IDM, SFR, XDM, code and PC, run control and
 * breakpoints. Each one is a UsbTransact exchange whose reply is stored into the target mirror
 * (CpuState, XdataMemory, TargetRunState, OpcodeBreakpoints) only when UsbIpConnected is still up
 * afterwards. Reads are cut into pieces of at most 64 bytes. Opcode breakpoints are planted as
 * kBreakOpcode bytes in target code before a step or run and are lifted by writing back the
 * CodeMemory byte; the one at the starting PC is lifted first so that the real instruction runs.
 * Current firmware sends code bytes on pipe 2 and reads code as a stream; older firmware uses
 * CMD_WRITE_CODE and CMD_READ_CODE requests.
 */
#include "app/link/UsbTargetOps.h"

#include <algorithm>
#include <cstring>

#include "app/link/LinkHooks.h"
#include "app/link/UsbLink.h"
#include "app/model/BreakPoints.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

using board::Reply;

namespace {

bool Current() {
    return UsbFirmware() == board::Firmware::Current;
}

// A read of up to 64 bytes; false (nothing to store) when the link went.
bool Read(board::Command cmd, uint32_t address, uint8_t count, Reply &reply) {
    // Checked before and after the exchange, so false covers both a link already down and one lost
    // during the read.
    if (!UsbIpConnected) return false;
    UsbTransact(board::ReadRequest(cmd, address, count), reply);
    return UsbIpConnected;
}

void StoreIdm(uint32_t address, const Reply &reply, size_t count) {
    // Clamps at the end of IDM: a piece of 32 at 0xF0 stores 16 bytes.
    for (size_t j = 0; j < count && address + j < 256; ++j)
        CpuState.Iram[address + j].Value = reply.bytes[j];
}

void StoreSfr(uint32_t address, const Reply &reply, size_t count) {
    // The same clamp for SFR space, whose last address is 0xFF.
    for (size_t j = 0; j < count && address + j <= 0xFF; ++j)
        SfrAt(uint8_t(address + j)).Value = reply.bytes[j];
}

// Pieces of at most 64 bytes that never pass the end of the 256-byte space.
void ReadByteSpace(board::Command cmd, uint32_t address, uint32_t count, uint32_t low) {
    // `low` is the space's lowest address: an SFR read starting below 0x80 is refused entirely.
    if (address < low) return;
    for (uint32_t a = address; a < address + count && a <= 0xFF;) {
        // The piece size ignores `count`: a 10-byte IDM block at 0 reads and stores 64 bytes, and
        // a full SFR read at 0x80 takes two pieces, 0x80 and 0xC0.
        const uint8_t n = uint8_t(std::min<uint32_t>(64, 0x100 - a));
        Reply reply;
        // A lost link ends the loop; pieces already stored stay in the mirror.
        if (!Read(cmd, a, n, reply)) return;
        if (cmd == board::CMD_READ_DATA)
            StoreIdm(a, reply, n);
        else
            StoreSfr(a, reply, n);
        a += n;
    }
}

// The board's XDM addresses have 24 bits.
constexpr uint32_t kXdmSpace = 0x1000000;

void StoreXdm(uint32_t address, const Reply &reply, size_t count) {
    std::vector<uint8_t> &data = XdataMemory.Data.vec();
    // The mirror grows to fit: a 64-byte piece at 0x2000 makes a smaller vector 0x2040 bytes long.
    if (data.size() < address + count) data.resize(address + count);
    std::memcpy(data.data() + address, reply.bytes.data(), count);
}

uint8_t XdmValue(uint32_t address) {
    // Addresses past the mirror's end read as 0.
    return address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
}

void StorePcAt(const Reply &reply, size_t offset) {
    CpuState.Pc = board::DecodePc(reply.view(), offset, UsbPcWidth());
}

// A run-control command: the run state, and the PC when `takePc` says so for that state.
uint8_t RunCommand(const board::Bytes &request, bool pcAlways) {
    Reply reply;
    UsbTransact(request, reply);
    if (!UsbIpConnected) return TargetRunState;
    TargetRunState = reply.bytes[0];
    if (pcAlways || TargetRunState != board::RS_RUNNING) StorePcAt(reply, 1);
    return TargetRunState;
}

// A command whose reply brings the run state alone (byte 0).
void RunStateCommand(board::Command cmd) {
    if (!UsbIpConnected) return;
    Reply reply;
    UsbTransact(board::CommandRequest(cmd), reply);
    // Only byte 0 is stored; the PC in the mirror stays as it was.
    if (UsbIpConnected) TargetRunState = reply.bytes[0];
}

bool OpcodeBreakpointAt(uint32_t pc) {
    // Only a flag value of 1 counts as a breakpoint; addresses past the table have none.
    return pc < OpcodeBreakpoints.size() && OpcodeBreakpoints[pc] == 1;
}

// The first address from `from` on with an opcode breakpoint, or the table's size. Every step
// plants and lifts them: a byte search instead of a look at each of 64 K flags keeps that cheap.
uint32_t NextOpcodeBreakpoint(uint32_t from) {
    const size_t size = OpcodeBreakpoints.size();
    if (from >= size) return uint32_t(size);
    const uint8_t *flags = OpcodeBreakpoints.data();
    // Searches for the flag value 1; with no match it returns the table size, which ends the
    // callers' loops.
    const void *found = std::memchr(flags + from, 1, size - from);
    return found ? uint32_t(static_cast<const uint8_t *>(found) - flags) : uint32_t(size);
}

bool InImage(uint32_t address) {
    return address < CodeMemory.size();
}

// One code byte into the target without read-back.
void PutCodeByte(uint32_t address, uint8_t value) {
    if (!UsbIpConnected) return;
    // Current firmware takes a one-byte block header on pipe 1 and the byte itself on pipe 2.
    // Older firmware takes a single CMD_WRITE_CODE request. No reply is read here.
    if (Current()) {
        UsbWritePipe1(board::BlockWriteHeader(board::Firmware::Current, address, 1));
        UsbWritePipe2({&value, 1});
    } else {
        UsbWritePipe1(board::WriteRequest(board::CMD_WRITE_CODE, address, {&value, 1}));
    }
}

// Reads `out.size()` code bytes into `out`; how many came.
size_t FetchCode(uint32_t address, std::span<uint8_t> out) {
    if (!UsbIpConnected || out.empty()) return 0;
    if (!Current()) {
        Reply reply;
        // Older firmware: one request returns at most 64 bytes, however large `out` is.
        if (!Read(board::CMD_READ_CODE, address, uint8_t(std::min<size_t>(out.size(), 64)), reply)) return 0;
        const size_t n = std::min<size_t>(out.size(), 64);
        std::memcpy(out.data(), reply.bytes.data(), n);
        return n;
    }
    // Current firmware: chunks are copied until `out` is full, and the rest of the last chunk is
    // dropped (10 wanted from a 64-byte chunk takes 10). The stream end goes out even after a lost
    // link.
    UsbWritePipe1(board::StreamCodeRequest(address));
    size_t done = 0;
    while (done < out.size() && UsbIpConnected) {
        Reply chunk;
        const size_t n = UsbWaitReply(chunk);
        if (!UsbIpConnected) break;
        const size_t take = std::min(n, out.size() - done);
        std::memcpy(out.data() + done, chunk.bytes.data(), take);
        done += take;
    }
    UsbEndStream();
    return done;
}

} // namespace

void UsbReadIdm() {
    // All 256 bytes, in four 64-byte reads.
    ReadByteSpace(board::CMD_READ_DATA, 0, 256, 0);
}

void UsbReadBank(uint8_t bank) {
    Reply reply;
    // Bank b is the 8 bytes at b * 8; for example, bank 2 covers 0x10 to 0x17.
    if (Read(board::CMD_READ_DATA, bank * 8u, 8, reply)) StoreIdm(bank * 8u, reply, 8);
}

void UsbReadIdmByte(uint8_t address) {
    Reply reply;
    if (Read(board::CMD_READ_DATA, address, 1, reply)) StoreIdm(address, reply, 1);
}

void UsbReadIdmBlock(uint8_t address, uint8_t count) {
    ReadByteSpace(board::CMD_READ_DATA, address, count, 0);
}

void UsbReadSfrs() {
    // The SFR space 0x80 to 0xFF, in two reads.
    ReadByteSpace(board::CMD_READ_SFR, 0x80, 128, 0x80);
}

void UsbReadSfrByte(uint8_t address) {
    Reply reply;
    // Addresses below 0x80 are not SFRs and are ignored.
    if (address >= 0x80 && Read(board::CMD_READ_SFR, address, 1, reply)) StoreSfr(address, reply, 1);
}

void UsbReadSfrBlock(uint8_t address, uint8_t count) {
    ReadByteSpace(board::CMD_READ_SFR, address, count, 0x80);
}

void UsbReadSfrList(std::span<const uint8_t> addresses) {
    // One request per address, in list order.
    for (uint8_t address : addresses)
        UsbReadSfrByte(address);
}

void UsbReadPort(int port) {
    const uint8_t addresses[] = {SfrAddrP0, SfrAddrP1, SfrAddrP2, SfrAddrP3};
    // Port numbers outside 0 to 3 read nothing.
    if (port >= 0 && port < 4) UsbReadSfrByte(addresses[port]);
}

void UsbReadTimer0() {
    const uint8_t list[] = {SfrAddrTCON, SfrAddrTMOD, SfrAddrTL0, SfrAddrTH0};
    UsbReadSfrList(list);
}

void UsbReadTimer1() {
    const uint8_t list[] = {SfrAddrTCON, SfrAddrTMOD, SfrAddrTL1, SfrAddrTH1};
    UsbReadSfrList(list);
}

void UsbReadUart0() {
    const uint8_t list[] = {SfrAddrSCON, SfrAddrPCON, SfrAddrSBUF};
    UsbReadSfrList(list);
}

void UsbReadXdmBlock(uint32_t address, uint32_t count) {
    // Whole pieces of 64 bytes, and what the last one brings past the count is stored too. A piece is
    // cut only where a 64 KB page ends (the board cannot cross one), the top of the 24-bit space among them.
    const uint64_t end = std::min<uint64_t>(uint64_t(address) + count, kXdmSpace);
    for (uint64_t a = address; a < end;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(64, 0x10000 - (a & 0xFFFF)));
        Reply reply;
        if (!Read(board::CMD_READ_XDATA, uint32_t(a), uint8_t(n), reply)) return;
        StoreXdm(uint32_t(a), reply, n);
        a += n;
    }
}

void UsbReadXdmByte(uint32_t address) {
    Reply reply;
    // Addresses past the 24-bit space are not sent.
    if (address < kXdmSpace && Read(board::CMD_READ_XDATA, address, 1, reply)) StoreXdm(address, reply, 1);
}

void UsbReadPc() {
    Reply reply;
    if (!UsbIpConnected) return;
    UsbTransact(board::CommandRequest(board::CMD_READ_PC), reply);
    // In a PC read the PC starts at offset 0 of the reply.
    if (UsbIpConnected) StorePcAt(reply, 0);
}

void UsbReadBankSelect() {
    UsbReadSfrByte(uint8_t(BankTable.BankSelectSfr));
    // The bank-select SFR is read first so that CheckBankSwitch sees the target's current value.
    CheckBankSwitch();
}

void UsbWriteIdmByte(uint8_t address) {
    Reply reply;
    // The value comes from the mirror; the byte the board returns then replaces it, so the mirror
    // shows what the target reports.
    const uint8_t value = CpuState.Iram[address].Value;
    if (!UsbIpConnected) return;
    UsbTransact(board::WriteRequest(board::CMD_WRITE_DATA, address, {&value, 1}), reply);
    if (UsbIpConnected && reply.length > 0) CpuState.Iram[address].Value = reply.bytes[0];
}

void UsbWriteSfrByte(uint8_t address) {
    // Writes the mirror's current value of that SFR.
    if (address >= 0x80) UsbWriteSfrAck(address, SfrAt(address).Value);
}

void UsbWriteSfrAck(uint8_t address, uint8_t value) {
    if (address < 0x80 || !UsbIpConnected) return;
    Reply reply;
    UsbTransact(board::WriteRequest(board::CMD_WRITE_SFR, address, {&value, 1}), reply);
    if (UsbIpConnected && reply.length > 0) SfrAt(address).Value = reply.bytes[0];
}

void UsbWriteXdmByte(uint32_t address) {
    if (!UsbIpConnected) return;
    Reply reply;
    // Past the mirror's end the value written is 0.
    const uint8_t value = XdmValue(address);
    UsbTransact(board::WriteRequest(board::CMD_WRITE_XDATA, address, {&value, 1}), reply);
    if (UsbIpConnected && reply.length > 0) StoreXdm(address, reply, 1);
}

void UsbWritePc() {
    if (!UsbIpConnected) return;
    Reply reply;
    UsbTransact(board::WritePcRequest(CpuState.Pc), reply);
    // The mirror's PC is replaced by the PC in the reply, at offset 0.
    if (UsbIpConnected) StorePcAt(reply, 0);
}

void UsbSelectBank(uint8_t bank) {
    // The bank index must exist in BankSelectValues, and the select SFR must lie in SFR space.
    if (bank >= BankTable.BankSelectValues.size() || BankTable.BankSelectSfr < 0x80) return;
    // The mirror is set first because UsbWriteSfrByte sends the mirror's value.
    SfrAt(uint8_t(BankTable.BankSelectSfr)).Value = BankTable.BankSelectValues[bank];
    UsbWriteSfrByte(uint8_t(BankTable.BankSelectSfr));
}

void UsbSetHardBreakpoints() {
    if (!UsbIpConnected) return;
    board::HardBreakpointSet set;
    set.pcEnabled = PcBreakpoint.Enabled == 1;
    set.pcAddress = PcBreakpoint.Address;
    set.jtag = ProjectSettings.CpuInterface == CI_JTAG;
    const auto fill = [](board::HardBreakpoint &to, const auto &from) {
        // Each record field counts as set only when it equals 1.
        to.read = from.Read == 1, to.write = from.Write == 1;
        to.dataRead = from.DataRead == 1, to.dataWrite = from.DataWrite == 1;
        to.data = from.Data, to.address = from.Address;
    };
    fill(set.idm, IdmHardBreakpoint);
    fill(set.sfr, SfrHardBreakpoint);
    fill(set.xdm, XdmHardBreakpoint);
    const auto block = board::HardBreakpointBlock(set);
    Reply reply;
    // The reply is read but not stored.
    UsbTransact(block, reply);
}

void UsbSetOpcodeBreakpoint(uint32_t address) {
    if (!UsbIpConnected || !InImage(address)) return;
    // The flag becomes 1 only when the read-back byte equals kBreakOpcode, and 0 otherwise; it
    // stays as it was when the read-back fails.
    PutCodeByte(address, board::kBreakOpcode);
    // Older firmware reads the planted byte back with a two-byte CMD_READ_CODE.
    uint8_t back[2] = {};
    if (FetchCode(address, std::span<uint8_t>(back, Current() ? 1 : 2)) == 0 || !UsbIpConnected) return;
    if (address < OpcodeBreakpoints.size())
        OpcodeBreakpoints[address] = back[0] == board::kBreakOpcode ? 1 : 0;
}

void UsbClearOpcodeBreakpoint(uint32_t address) {
    // Writes the image's byte back; the breakpoint flag is left as it is.
    if (InImage(address)) PutCodeByte(address, CodeMemory[address]);
}

void UsbInsertOpcodeBreakpoints() {
    // The hardware breakpoints are sent first, so every insert also refreshes them.
    UsbSetHardBreakpoints();
    // A lost link stops the planting at the address reached.
    for (uint32_t a = NextOpcodeBreakpoint(0); a < OpcodeBreakpoints.size() && UsbIpConnected;
         a = NextOpcodeBreakpoint(a + 1))
        PutCodeByte(a, board::kBreakOpcode);
}

void UsbRemoveOpcodeBreakpoints() {
    for (uint32_t a = NextOpcodeBreakpoint(0); a < OpcodeBreakpoints.size() && UsbIpConnected;
         a = NextOpcodeBreakpoint(a + 1))
        UsbClearOpcodeBreakpoint(a);
}

void UsbStep() {
    // The PC is taken before anything is planted. The breakpoint at that PC is lifted so that the
    // step runs the real instruction, and all of them come out again afterwards.
    const uint32_t pc0 = CpuState.Pc;
    UsbInsertOpcodeBreakpoints();
    if (OpcodeBreakpointAt(pc0)) UsbClearOpcodeBreakpoint(pc0);
    if (UsbIpConnected) RunCommand(board::CommandRequest(board::CMD_STEP), true);
    UsbRemoveOpcodeBreakpoints();
}

void UsbGo() {
    const uint32_t pc0 = CpuState.Pc;
    UsbInsertOpcodeBreakpoints();
    // Go first steps off the start PC with its breakpoint lifted, then plants it again, then sends
    // CMD_GO. The breakpoints stay in code while the target runs.
    const bool lifted = OpcodeBreakpointAt(pc0);
    if (lifted) UsbClearOpcodeBreakpoint(pc0);
    if (!UsbIpConnected) return;
    // Go stops here unless the step left the target in RS_HALTED.
    if (RunCommand(board::CommandRequest(board::CMD_STEP), true) != board::RS_HALTED || !UsbIpConnected)
        return;
    if (lifted) UsbSetOpcodeBreakpoint(pc0);
    const uint32_t pc = CpuState.Pc;
    // When the step landed on an opcode or PC breakpoint, the target stays halted there and no
    // CMD_GO is sent.
    if (OpcodeBreakpointAt(pc) || (PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == pc)) return;
    RunStateCommand(board::CMD_GO);
}

// The run state only: a Stop's thread may halt after the command it stopped has handed its end over, and
// the PC reaches the model through the hand-over of the command that ends.
void UsbStop() {
    RunStateCommand(board::CMD_STOP);
}

namespace {

// Runs toward `target`; true when it planted the opcode breakpoints (they must come out after the stop).
bool UsbRunTo(uint32_t target) {
    const uint32_t pc0 = CpuState.Pc;
    // Opcode breakpoints are planted only when the start PC carries one; otherwise the step and
    // run-to go without planted breakpoints.
    const bool lifted = OpcodeBreakpointAt(pc0);
    if (lifted) {
        UsbInsertOpcodeBreakpoints();
        UsbClearOpcodeBreakpoint(pc0);
    }
    if (!UsbIpConnected) return lifted;
    RunCommand(board::CommandRequest(board::CMD_STEP), true);
    if (!UsbIpConnected) return lifted;
    if (lifted) UsbSetOpcodeBreakpoint(pc0);
    const uint32_t pc = CpuState.Pc;
    // The run-to request goes out only when the step landed inside the table, not on a breakpoint,
    // and not already at the target.
    if (pc < OpcodeBreakpoints.size() && !OpcodeBreakpointAt(pc) &&
        !(PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == pc) && pc != target && UsbIpConnected)
        RunCommand(board::RunToRequest(target), false);
    return lifted;
}

bool StopRequested() {
    return LinkHooks.StopRequested && LinkHooks.StopRequested();
}

} // namespace

void UsbRunToAndWait(uint32_t target) {
    // Does nothing when the PC is already at the target.
    if (CpuState.Pc == target || !UsbIpConnected) return;
    const bool planted = UsbRunTo(target);
    // Each CMD_POLL refreshes the run state, and the PC once the target has halted.
    while (TargetRunState == board::RS_RUNNING && !StopRequested() && UsbIpConnected)
        RunCommand(board::CommandRequest(board::CMD_POLL), false);
    // A Stop request sends CMD_STOP and takes its reply's state and PC.
    if (StopRequested() && UsbIpConnected) RunCommand(board::CommandRequest(board::CMD_STOP), false);
    // No 0xA5 stays in target code once the run is over.
    if (planted) UsbRemoveOpcodeBreakpoints();
}

void UsbResetTarget() {
    if (!UsbIpConnected) return;
    Reply reply;
    // After the debug reset, the breakpoints are sent again and the IDM, SFRs, PC and run state
    // are read back into the mirror.
    UsbTransact(board::CommandRequest(board::CMD_RESET_DEBUG), reply);
    UsbSetHardBreakpoints();
    UsbReadIdm();
    UsbReadSfrs();
    UsbReadPc();
    UsbPollStatus();
}

void UsbPollStatus() {
    RunStateCommand(board::CMD_POLL);
}

void UsbWriteCodeByte(uint32_t address, uint8_t value) {
    if (!UsbIpConnected) return;
    PutCodeByte(address, value);
    // Older firmware answers a code write, and that answer is dropped here before the next request
    // is sent.
    if (!Current()) UsbDiscardReply();
}

void UsbReadCodeBlock(uint32_t address, uint8_t *buffer, uint16_t count) {
    // The buffer is zeroed first, so bytes that were not fetched read as 0.
    std::memset(buffer, 0, count);
    if (Current()) {
        // Current firmware fetches the whole count in one stream.
        FetchCode(address, {buffer, count});
        return;
    }
    for (uint32_t done = 0; done < count && UsbIpConnected;) {
        // Older firmware reads pieces of at most 64 bytes, so 150 bytes take 64, 64 and 22. An
        // empty fetch ends the loop.
        const uint32_t n = std::min<uint32_t>(count - done, 64);
        if (FetchCode(address + done, {buffer + done, n}) == 0) return;
        done += n;
    }
}
