#include "app/main/RegsPanel.h"

#include <cstdio>

#include "app/main/TargetOps.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/typed_number.h"

namespace {

bool Hardware() {
    return ProjectSettings.TargetType == 1;
}

uint8_t ByteSfr(RegField field) {
    switch (field) {
    case RF_SP:
        return SfrAddrSP;
    case RF_DPX0:
        return SfrAddrDPX;
    case RF_DPX1:
        return SfrAddrDPX1;
    case RF_MXAX:
        return SfrAddrMXAX;
    case RF_PSW:
        return SfrAddrPSW;
    case RF_ACC:
        return SfrAddrACC;
    default:
        return SfrAddrB;
    }
}

// Stores a checked value into the register of `field` (any but the PC) and, in hardware projects,
// writes it to the target with the read-back of its kind.
void StoreField(RegField field, uint32_t value, bool hardware) {
    if (FieldWidth(field) == RW_WORD) {
        const uint8_t dpl = field == RF_DPTR0 ? SfrAddrDPL : SfrAddrDPL1;
        const uint8_t dph = field == RF_DPTR0 ? SfrAddrDPH : SfrAddrDPH1;
        SfrAt(dph).Value = uint8_t(value >> 8);
        SfrAt(dpl).Value = uint8_t(value);
        if (hardware) {
            target::WriteSfr(dpl);
            target::WriteSfr(dph);
            target::ReadSfrs();
        }
        return;
    }
    if (field < RF_PC) {
        // The cell of the named bank, whichever bank is selected.
        CpuState.Iram[field].Value = uint8_t(value);
        if (hardware) target::WriteIdm(uint8_t(field));
        return;
    }
    const uint8_t address = ByteSfr(field);
    SfrAt(address).Value = uint8_t(value);
    if (hardware) {
        target::WriteSfr(address);
        target::ReadSfrs();
    }
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

RegFieldWidth FieldWidth(RegField field) {
    if (field == RF_PC) return RW_PC;
    if (field == RF_DPTR0 || field == RF_DPTR1) return RW_WORD;
    return RW_BYTE;
}

std::string FieldName(RegField field) {
    if (field < RF_PC) return "R" + std::to_string(field % 8) + "_B" + std::to_string(field / 8) + "_Edit";
    static const char *const names[] = {"PC_Edit",    "SP_Edit",   "DPX0_Edit", "DPTR0_Edit", "DPX1_Edit",
                                        "DPTR1_Edit", "MXAX_Edit", "PSW_Edit",  "acc_edit",   "b_edit"};
    return names[field - RF_PC];
}

uint32_t FieldValue(RegField field) {
    if (field < RF_PC) return CpuState.Iram[field].Value;
    switch (field) {
    case RF_PC:
        return CpuState.Pc;
    case RF_DPTR0:
        return uint32_t(SfrAt(SfrAddrDPH).Value) << 8 | SfrAt(SfrAddrDPL).Value;
    case RF_DPTR1:
        return uint32_t(SfrAt(SfrAddrDPH1).Value) << 8 | SfrAt(SfrAddrDPL1).Value;
    default:
        return SfrAt(ByteSfr(field)).Value;
    }
}

std::string FormatField(RegField field, uint32_t value) {
    switch (FieldWidth(field)) {
    case RW_PC:
        return Hex(value, IsPc16Bit() ? 4 : 6);
    case RW_WORD:
        return Hex(value, 4);
    default:
        return Hex(value, 2);
    }
}

std::string CurrentFieldText(RegField field) {
    return FormatField(field, FieldValue(field));
}

std::optional<int64_t> TypedValue(std::string_view text) {
    const std::optional<platform::TypedNumber> number = platform::ParseTypedNumber(text);
    if (!number) return std::nullopt;
    return number->Value;
}

void RegChangeMarks::Clear() {
    for (int f = 0; f < RF_COUNT; ++f) {
        Shown[f] = FieldValue(RegField(f));
        Marks[f] = false;
    }
}

bool RegChangeMarks::Update(RegField field, bool keepMarks) {
    const uint32_t value = FieldValue(field);
    Marks[field] = value != Shown[field] || (keepMarks && Marks[field]);
    Shown[field] = value;
    return Marks[field];
}

void RegChangeMarks::Show(RegField field) {
    Shown[field] = FieldValue(field);
}

void RegChangeMarks::Committed(RegField field) {
    CommittedLater(field, FieldValue(field));
}

void RegChangeMarks::CommittedLater(RegField field, uint32_t value) {
    Shown[field] = value;
    Marks[field] = false;
}

bool FieldWaitsForStop(RegField field) {
    return field == RF_PC && EditsWaitForCommand();
}

RegCommit CommitField(RegField field, std::string_view text, uint32_t saved) {
    if (FieldWaitsForStop(field)) return {FormatField(field, saved), RR_PC, saved, false};
    const std::optional<int64_t> typed = TypedValue(text);
    const bool hardware = Hardware();
    if (field == RF_PC) {
        // Up to the code length itself (the first address behind the code) is accepted. No command
        // runs here, so the PC is written at once.
        const bool accepted = typed && *typed >= 0 && *typed <= int64_t(CodeMemory.size());
        const uint32_t pc = accepted ? uint32_t(*typed) : 0;
        EditModel([accepted, pc, hardware] {
            if (accepted) CpuState.Pc = pc;
            if (hardware) {
                target::WritePc();
                target::ReadPc();
            }
        });
        return {FormatField(field, CpuState.Pc), RR_PC, CpuState.Pc, true};
    }
    const int64_t most = FieldWidth(field) == RW_WORD ? 0xFFFF : 0xFF;
    const uint32_t value =
        typed && *typed >= 0 && *typed <= most ? uint32_t(*typed) : (saved & uint32_t(most));
    RegRefresh refresh = RR_REGISTER_VIEWS;
    if (field < RF_PC) refresh = RR_RAM_AND_WATCH;
    if (field == RF_PSW) refresh = RR_PSW;
    // While a command runs, the value shown when the edit began is an old one of the register: an
    // entry left as it was, or refused, would put it back under the running program. Only a change
    // is written.
    if (EditsWaitForCommand() && value == (saved & uint32_t(most)))
        return {FormatField(field, value), refresh, value, false};
    const bool written = EditModel([field, value, hardware] { StoreField(field, value, hardware); });
    return {FormatField(field, value), refresh, value, written};
}

bool CommitPswBit(int bit, bool set) {
    const bool hardware = Hardware();
    const bool later = EditsWaitForCommand();
    return EditModel([bit, set, hardware, later] {
        // The copy of PSW dates from before the command, while the target's program went on with its
        // flags: the bit goes into the target's PSW.
        if (hardware && later) target::ReadSfrByte(SfrAddrPSW);
        uint8_t &psw = SfrAt(SfrAddrPSW).Value;
        psw = set ? uint8_t(psw | 1u << bit) : uint8_t(psw & ~(1u << bit));
        if (hardware) target::WriteSfr(SfrAddrPSW);
    });
}

RegField NextField(RegField field, bool dpx1Enabled) {
    if (field < RF_PC) return RegField((field + 1) % 32);
    switch (field) {
    case RF_PC:
        return RF_SP;
    case RF_SP:
        return RF_DPX0;
    case RF_DPX0:
        return RF_DPTR0;
    case RF_DPTR0:
        return dpx1Enabled ? RF_DPX1 : RF_MXAX;
    case RF_DPX1:
        return RF_DPTR1;
    case RF_DPTR1:
        return RF_ACC;
    case RF_MXAX:
        return RF_PSW;
    case RF_PSW:
        return RF_ACC;
    case RF_ACC:
        return RF_B;
    default:
        return RF_ACC;
    }
}

int SelectedBank() {
    return (SfrAt(SfrAddrPSW).Value >> 3) & 3;
}
