/*
 * Turns each debugger action on the target into command frames for Rs232ExchangeFrame and copies
 * the reply bytes from Rs232RxBuffer into the CPU model: CpuState, the SFRs, XdataMemory, the
 * hardware breakpoint records and TargetRunState. The actions cover run control, reads and writes
 * of internal, special-function and external data memory, and the hardware breakpoints. Each
 * function asks for an exact reply length, and the model changes only after a complete reply, so a
 * failed exchange leaves the old values. The core variant picks single-byte or four-byte fetches,
 * and the architecture sets a PC of two or three bytes. Block reads are cut into frames of at most
 * 256 bytes and stop once the debug IP link drops.
 */
#include "app/link/Rs232TargetOps.h"

#include <algorithm>
#include <initializer_list>

#include "app/link/LinkHooks.h"
#include "app/link/Rs232Link.h"
#include "app/model/BreakPoints.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

using namespace rs232;

namespace {

// The 24-bit external data space of 16 MiB; XDM addresses and counts are clamped to it.
constexpr uint32_t kXdmSpace = 0x1000000;

// Little-endian PC of Rs232PcWidth bytes from offset: with width 3 and replies 0x34, 0x12, 0x01 it
// gives 0x011234.
uint32_t ReplyPc(size_t offset) {
    uint32_t pc = 0;
    for (unsigned i = 0; i < Rs232PcWidth(); ++i)
        pc |= uint32_t(Rs232RxBuffer[offset + i]) << (8 * i);
    return pc;
}

// Bytes past internal address 0xFF are dropped, so a read near the top stores only what fits.
void StoreIdm(uint32_t address, size_t count) {
    for (size_t i = 0; i < count && address + i < 256; ++i)
        CpuState.Iram[address + i].Value = Rs232RxBuffer[i];
}

// Reply byte i belongs to address + i; addresses below 0x80 are skipped but still use their byte,
// so address 0x7E with count 4 stores bytes 2 and 3 at 0x80 and 0x81.
void StoreSfr(uint32_t address, size_t count) {
    for (size_t i = 0; i < count && address + i <= 0xFF; ++i)
        if (address + i >= 0x80) SfrAt(uint8_t(address + i)).Value = Rs232RxBuffer[i];
}

// The count is cut at the space's end and the model's vector grows to hold the block, so a read at
// 0xFFFFF0 stores at most 16 bytes. The inner min keeps the subtraction from wrapping.
void StoreXdm(uint32_t address, size_t count) {
    count = std::min<size_t>(count, kXdmSpace - std::min(address, kXdmSpace));
    std::vector<uint8_t> &data = XdataMemory.Data.vec();
    if (data.size() < address + count) data.resize(address + count);
    std::copy_n(Rs232RxBuffer.begin(), count, data.begin() + address);
}

// The frames of a block read: up to 256 bytes each, fetched by word unless in per-byte mode, never
// past the end of the block; `store` takes each frame's address and byte count.
template <class Store> void ReadBlock(uint8_t space, uint32_t address, uint32_t count, Store store) {
    // Example: 300 bytes in word mode give one frame of 64 words (256 bytes) and one of 11 words
    // (44 bytes); 6 bytes ask for 2 words, expect 8 and store 6. A failed exchange returns with
    // the rest unread.
    for (uint32_t done = 0; done < count && Rs232IpConnected;) {
        const uint32_t a = address + done, n = std::min<uint32_t>(256, count - done);
        Frame f = BlockHead(space, a);
        const size_t words = (n + 3) / 4;
        if (Rs232PerByte())
            f.fetches(n, SER_FETCH, 1);
        else
            f.fetches(words, SER_FETCH4, 4);
        if (!Rs232ExchangeFrame(f.bytes, Rs232PerByte() ? n : 4 * words)) return;
        store(a, n);
        done += n;
    }
}

// One SFR of a register group: the first with the space, each further in a frame of its own.
void ReadGroup(std::initializer_list<uint8_t> sfrs) {
    bool first = true;
    for (uint8_t s : sfrs) {
        Frame f;
        if (first) f.space(SPACE_SFR);
        f.cmd(s).cmd(SER_ADDRESS).cmd(Rs232FetchByte()).cmd(SER_SEND);
        first = false;
        // Each register is stored only when its own reply byte came; a failure does not stop the
        // registers after it.
        if (Rs232ExchangeFrame(f.bytes, 1)) StoreSfr(s, 1);
    }
}

// On a failed exchange the last known TargetRunState is returned unchanged.
uint8_t RunCommand(uint8_t command) {
    if (Rs232ExchangeFrame({command, SER_STATUS, SER_SEND}, 1)) TargetRunState = Rs232RxBuffer[0];
    return TargetRunState;
}

// A command, then one SER_SEND per byte of the PC it answers with.
Bytes PcFrame(std::initializer_list<uint8_t> command) {
    // Example: {SER_STEP, SER_READ_PC} with a three-byte PC becomes five bytes, three of them
    // SER_SEND.
    Bytes frame(command);
    frame.resize(frame.size() + Rs232PcWidth(), SER_SEND);
    return frame;
}

void ReadPcPlain() {
    const Bytes frame = PcFrame({SER_READ_PC});
    if (Rs232ExchangeFrame(frame, Rs232PcWidth())) CpuState.Pc = ReplyPc(0);
}

// Without a hook no stop is ever requested.
bool StopRequested() {
    return LinkHooks.StopRequested && LinkHooks.StopRequested();
}

template <class Record> void SetDataBreak(const Record &r, uint8_t kind, bool wide) {
    Frame f;
    const uint8_t c = Rs232BreakCondition(r);
    // A zero condition clears this kind's breakpoint. Otherwise the address (three bytes for XDM,
    // one byte else), the data byte and kind plus condition in one byte set it. Either way the
    // frame ends with a status request, the single reply byte.
    if (c == 0) {
        f.data(kind).cmd(SER_CLEAR_BREAK);
    } else {
        if (wide)
            f.data24(r.Address & 0xFFFFFF);
        else
            f.data(uint8_t(r.Address));
        f.data(r.Data).data(uint8_t(kind + c)).cmd(SER_SET_BREAK);
    }
    f.cmd(SER_STATUS).cmd(SER_SEND);
    Rs232ExchangeFrame(f.bytes, 1);
}

// The board's condition byte into the record's four fields.
template <class Record> void DecodeCondition(Record &r, uint8_t condition) {
    // Any other condition, zero included, leaves all four fields clear.
    r.Read = r.Write = r.DataRead = r.DataWrite = 0;
    if (condition == 1) r.Read = 1;
    if (condition == 2) r.Write = 1;
    if (condition == 4) r.Read = r.DataRead = 1;
    if (condition == 8) r.Write = r.DataWrite = 1;
}

// One reply byte comes per SER_SEND, so `sends` is also the expected length.
bool BreakStatus(uint8_t kind, size_t sends) {
    Frame f;
    f.data(kind).cmd(SER_BREAK_STATUS);
    f.bytes.insert(f.bytes.end(), sends, SER_SEND);
    return Rs232ExchangeFrame(f.bytes, sends);
}

} // namespace

bool Rs232PerByte() {
    return ProjectSettings.CoreVariant == 1;
}

uint8_t Rs232FetchByte() {
    return Rs232PerByte() ? SER_FETCH_SINGLE : SER_FETCH;
}

unsigned Rs232PcWidth() {
    const uint8_t arch = ProjectSettings.Architecture;
    return arch == ARCH_HOLLIN || arch == ARCH_FENWICK ? 3 : 2;
}

// ---- run control ----

void Rs232ReadStatus() {
    // A failed exchange leaves TargetRunState and the polling flag as they were.
    if (!Rs232ExchangeFrame({SER_STATUS, SER_SEND}, 1)) return;
    TargetRunState = Rs232RxBuffer[0];
    // Only the run-state timer's own poll turns its polling back on.
    if (StatusPollBusy) StatusPollEnabled = true;
}

void Rs232ReadPc() {
    ReadPcPlain();
    if (Rs232PcWidth() == 3 && CpuState.Pc > 0x100000) CpuState.Pc = 0;
}

void Rs232WritePc() {
    Frame f;
    // The PC always goes as three bytes masked to 24 bits, whatever the PC width; the status reply
    // is not copied into the model.
    f.data24(CpuState.Pc & 0xFFFFFF).cmd(SER_WRITE_PC).cmd(SER_STATUS).cmd(SER_SEND);
    Rs232ExchangeFrame(f.bytes, 1);
}

void Rs232Step() {
    // Step and PC read share one frame, so the PC stored is the one after the step.
    const Bytes frame = PcFrame({SER_STEP, SER_READ_PC});
    if (Rs232ExchangeFrame(frame, Rs232PcWidth())) CpuState.Pc = ReplyPc(0);
}

void Rs232Go() {
    // The step's status decides: a state of 1 or 2 after it ends Go, any other state is followed
    // by the run command while the debug IP still answers.
    const uint8_t state = RunCommand(SER_STEP);
    if (Rs232IpConnected && state != 1 && state != 2) RunCommand(SER_RUN);
}

void Rs232Halt() {
    Rs232ExchangeFrame({SER_HALT, SER_STATUS, SER_SEND}, 1);
}

void Rs232SetRunToBreak(uint32_t target) {
    Frame f;
    // Uses the BREAK_CODE slot, the same one Rs232SetHardBreakpoints fills from PcBreakpoint.
    f.data24(target & 0xFFFFFF).data(BREAK_CODE).cmd(SER_SET_BREAK).cmd(SER_STATUS).cmd(SER_SEND);
    Rs232ExchangeFrame(f.bytes, 1);
}

void Rs232RunTo(uint32_t target) {
    // When the single step reaches the target, no breakpoint is set and the target is not run.
    Rs232Step();
    if (!Rs232IpConnected || CpuState.Pc == target) return;
    Rs232SetRunToBreak(target);
    RunCommand(SER_RUN);
    // Halted is 0 as well as 2: a data breakpoint or a halt from elsewhere ends the wait too.
    while (Rs232IpConnected && TargetRunState == 1 && !StopRequested())
        if (Rs232ExchangeFrame({SER_STATUS, SER_SEND}, 1)) TargetRunState = Rs232RxBuffer[0];
    // A requested stop halts the target; the PC is read either way, without the range check of
    // Rs232ReadPc.
    if (Rs232IpConnected && StopRequested()) RunCommand(SER_HALT);
    ReadPcPlain();
}

void Rs232Reset() {
    // Break status is read before the reset, so the breakpoints Rs232SetHardBreakpoints sends
    // after the resync are the ones the board reported just before it. The reset frame expects no
    // reply.
    Rs232ReadBreakStatus();
    Rs232ExchangeFrame({SER_RESET}, 0);
    if (!Rs232IpConnected) return;
    Rs232Resync();
    Rs232SetHardBreakpoints();
    Rs232ReadIdm();
    Rs232ReadSfrs();
    Rs232ReadPc();
    Rs232ReadBreakStatus();
    Rs232ReadStatus();
}

// ---- reads ----

void Rs232ReadIdm() {
    Frame f;
    f.space(SPACE_IDM);
    // Per-byte mode sends an address, a single fetch and a send for each of the 256 bytes; word
    // mode sets address 0 once and fetches 64 words. Both expect 256 bytes.
    if (Rs232PerByte()) {
        for (unsigned a = 0; a < 256; ++a)
            f.address8(uint8_t(a)).cmd(SER_FETCH_SINGLE).cmd(SER_SEND);
    } else {
        f.address8(0).fetches(64, SER_FETCH4, 4);
    }
    if (Rs232ExchangeFrame(f.bytes, 256)) StoreIdm(0, 256);
}

void Rs232ReadIdmByte(uint8_t address) {
    Frame f;
    f.space(SPACE_IDM).address8(address).cmd(Rs232FetchByte()).cmd(SER_SEND);
    if (Rs232ExchangeFrame(f.bytes, 1)) StoreIdm(address, 1);
}

void Rs232ReadIdmBlock(uint8_t address, uint8_t count) {
    // The count is cut at the top of internal memory: address 0xF0 with count 0x20 reads 16 bytes.
    ReadBlock(SPACE_IDM, address, std::min<uint32_t>(count, 256 - address), StoreIdm);
}

void Rs232ReadBank(int bank) {
    if (bank < 0 || bank > 3) return;
    // Register banks 0 .. 3 sit at 8 * bank: bank 2 reads 0x10 .. 0x17, as two words in word mode.
    const uint8_t base = uint8_t(8 * bank);
    Frame f;
    f.space(SPACE_IDM);
    if (Rs232PerByte()) {
        for (unsigned a = base; a < base + 8u; ++a)
            f.address8(uint8_t(a)).cmd(SER_FETCH_SINGLE).cmd(SER_SEND);
    } else {
        f.address8(base).fetches(2, SER_FETCH4, 4);
    }
    if (Rs232ExchangeFrame(f.bytes, 8)) StoreIdm(base, 8);
}

void Rs232ReadSfrs() {
    Frame f;
    f.space(SPACE_SFR);
    if (Rs232PerByte()) {
        for (unsigned s = 0x80; s <= 0xFF; ++s)
            f.cmd(uint8_t(s)).cmd(SER_ADDRESS).cmd(SER_FETCH_SINGLE).cmd(SER_SEND);
    } else {
        f.cmd(0x80).cmd(SER_ADDRESS);
        // Word mode starts at 0x80 once; an IpVersion first byte of 3 or more takes 128 single
        // fetches, older versions 32 word fetches, both giving 128 bytes.
        if (ProjectSettings.IpVersion[0] >= 3)
            f.fetches(128, SER_FETCH, 1);
        else
            f.fetches(32, SER_FETCH4, 4);
    }
    if (Rs232ExchangeFrame(f.bytes, 128)) StoreSfr(0x80, 128);
}

void Rs232ReadSfrByte(uint8_t address) {
    Frame f;
    f.space(SPACE_SFR).address8(address).cmd(Rs232FetchByte()).cmd(SER_SEND);
    if (Rs232ExchangeFrame(f.bytes, 1)) StoreSfr(address, 1);
}

void Rs232ReadSfrBlock(uint8_t address, uint8_t count) {
    ReadBlock(SPACE_SFR, address, std::min<uint32_t>(count, 256 - address), StoreSfr);
}

void Rs232ReadCpuRegs() {
    ReadGroup({SfrAddrSP, SfrAddrDPL, SfrAddrDPH, SfrAddrDPX, SfrAddrDPL1, SfrAddrDPH1, SfrAddrDPX1,
               SfrAddrMXAX, SfrAddrPSW});
}

void Rs232ReadAluRegs() {
    ReadGroup({SfrAddrACC, SfrAddrB});
}

void Rs232ReadPort(int port) {
    const uint8_t addresses[] = {SfrAddrP0, SfrAddrP1, SfrAddrP2, SfrAddrP3};
    if (port >= 0 && port < 4) ReadGroup({addresses[port]});
}

void Rs232ReadTimer0() {
    ReadGroup({SfrAddrTCON, SfrAddrTMOD});
}

void Rs232ReadTimer1() {
    ReadGroup({SfrAddrTCON, SfrAddrTMOD});
}

void Rs232ReadUart0() {
    ReadGroup({SfrAddrSCON, SfrAddrSBUF, SfrAddrPCON});
}

void Rs232ReadBankSelect() {
    ReadGroup({uint8_t(BankTable.BankSelectSfr)});
    // The read-back is in the model before CheckBankSwitch is called; a select SFR below 0x80 is
    // read but not stored.
    CheckBankSwitch();
}

void Rs232ReadXdmByte(uint32_t address) {
    // Masked to 24 bits, so addresses past the space wrap to its start.
    Frame f = BlockHead(SPACE_XDM, address & 0xFFFFFF);
    f.cmd(SER_FETCH).cmd(SER_SEND);
    if (Rs232ExchangeFrame(f.bytes, 1)) StoreXdm(address & 0xFFFFFF, 1);
}

void Rs232ReadXdmBlock(uint32_t address, uint32_t count) {
    // Addresses at or past 16 MiB read nothing, and the count is cut at the space's end.
    if (address >= kXdmSpace) return;
    ReadBlock(SPACE_XDM, address, std::min(count, kXdmSpace - address), StoreXdm);
}

void Rs232ReadXdmWindow(uint32_t low, uint32_t high) {
    // high is exclusive; an empty or reversed window reads nothing.
    if (high > low) Rs232ReadXdmBlock(low, high - low);
}

// ---- writes, each with its read-back ----

void Rs232WriteIdmByte(uint8_t address) {
    Frame f;
    // Write and read-back share one frame; the single reply byte is the read-back, so the model
    // shows what the target holds after the write.
    f.space(SPACE_IDM).address8(address).data(CpuState.Iram[address].Value).cmd(SER_WRITE);
    f.address8(address).cmd(Rs232FetchByte()).cmd(SER_SEND);
    if (Rs232ExchangeFrame(f.bytes, 1)) StoreIdm(address, 1);
}

void Rs232WriteSfrByte(uint8_t address) {
    // Only 0x80 .. 0xFF are SFR addresses; lower ones send nothing.
    if (address < 0x80) return;
    Frame f;
    f.space(SPACE_SFR).address8(address).data(SfrAt(address).Value).cmd(SER_WRITE);
    f.address8(address).cmd(Rs232FetchByte()).cmd(SER_SEND);
    if (Rs232ExchangeFrame(f.bytes, 1)) StoreSfr(address, 1);
}

void Rs232WriteXdmByte(uint32_t address) {
    address &= 0xFFFFFF;
    // An address past the model's data writes 0.
    const uint8_t value = address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
    Frame f;
    f.space(SPACE_XDM).address24(address).data(value).cmd(SER_WRITE).cmd(SER_STATUS).cmd(SER_SEND);
    f.address24(address).cmd(Rs232FetchByte()).cmd(SER_SEND);
    // Two reply bytes are expected, the status after the write and then the read-back; neither is
    // copied into the model.
    Rs232ExchangeFrame(f.bytes, 2);
}

void Rs232SelectBank(uint8_t bank) {
    // An out-of-range bank or a select SFR below 0x80 sends nothing; otherwise the table's value
    // goes into the model SFR and is written and read back.
    if (bank >= BankTable.BankSelectValues.size() || BankTable.BankSelectSfr < 0x80) return;
    SfrAt(uint8_t(BankTable.BankSelectSfr)).Value = BankTable.BankSelectValues[bank];
    Rs232WriteSfrByte(uint8_t(BankTable.BankSelectSfr));
}

// ---- hardware breakpoints ----

void Rs232SetHardBreakpoints() {
    // The code breakpoint is set at PcBreakpoint's 24-bit address or cleared. The IDM, SFR and XDM
    // data breakpoints follow, each in its own frame with one status byte back.
    Frame code;
    if (PcBreakpoint.Enabled == 1)
        code.data24(PcBreakpoint.Address & 0xFFFFFF).data(BREAK_CODE).cmd(SER_SET_BREAK);
    else
        code.data(BREAK_CODE).cmd(SER_CLEAR_BREAK);
    code.cmd(SER_STATUS).cmd(SER_SEND);
    Rs232ExchangeFrame(code.bytes, 1);
    SetDataBreak(IdmHardBreakpoint, BREAK_IDM, false);
    SetDataBreak(SfrHardBreakpoint, BREAK_SFR, false);
    SetDataBreak(XdmHardBreakpoint, BREAK_XDM, true);
}

void Rs232ReadBreakStatus() {
    const unsigned width = Rs232PcWidth();
    // Code reply: an enabled byte, where 1 means enabled, then the PC, little-endian from offset
    // 1.
    if (BreakStatus(BREAK_CODE, 1 + width)) {
        PcBreakpoint.Enabled = Rs232RxBuffer[0] == 1 ? 1 : 0;
        PcBreakpoint.Address = ReplyPc(1);
    }
    if (BreakStatus(BREAK_IDM, 3)) {
        DecodeCondition(IdmHardBreakpoint, Rs232RxBuffer[0]);
        IdmHardBreakpoint.Data = Rs232RxBuffer[1];
        IdmHardBreakpoint.Address = Rs232RxBuffer[2];
    }
    // XDM reply: condition, data, then a three-byte little-endian address; IDM and SFR replies
    // carry one address byte. Each query is stored only when complete, independently of the
    // others.
    if (BreakStatus(BREAK_XDM, 5)) {
        DecodeCondition(XdmHardBreakpoint, Rs232RxBuffer[0]);
        XdmHardBreakpoint.Data = Rs232RxBuffer[1];
        XdmHardBreakpoint.Address =
            Rs232RxBuffer[2] | Rs232RxBuffer[3] << 8 | uint32_t(Rs232RxBuffer[4]) << 16;
    }
    if (BreakStatus(BREAK_SFR, 3)) {
        DecodeCondition(SfrHardBreakpoint, Rs232RxBuffer[0]);
        SfrHardBreakpoint.Data = Rs232RxBuffer[1];
        SfrHardBreakpoint.Address = Rs232RxBuffer[2];
    }
}
