/*
 * Serves the host's register pane. RegisterPaneRecord resets the 27 items from kItems and returns
 * a record pointing at PaneGet and PaneSet. A PaneGet call whose code has 8 in its top four bits
 * refreshes the pane's private copy of the register block from the board. Other calls format a
 * single item from that copy and mark it for redraw and highlight when its value changed. PaneSet
 * edits a byte, word or PC in a copy of the block, writes the whole block to the board, and keeps
 * it only when the write succeeds.
 */
#include "agdi/register_pane.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "agdi/connection.h"
#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "agdi/run_control.h"

namespace agdi {

namespace {

struct ItemSpec {
    uint16_t id;
    const char *name;
};

// Ids below 8 are r0..r7 read straight from the block. 256 is the whole PSW, 257..263 are its
// fields in kPswFields order, and 264 is a blank row whose value is always 0.
constexpr ItemSpec kItems[27] = {
    {0, "r0"},     {1, "r1"},    {2, "r2"},     {3, "r3"},    {4, "r4"},     {5, "r5"},    {6, "r6"},
    {7, "r7"},     {16, "a"},    {17, "b"},     {18, "sp"},   {20, "PC  $"}, {21, "acon"}, {22, "dpx0"},
    {23, "dptr0"}, {24, "dpx1"}, {25, "dptr1"}, {26, "mxax"}, {256, "psw"},  {257, "p"},   {258, "f1"},
    {259, "ov"},   {260, "rs"},  {261, "f0"},   {262, "ac"},  {263, "cy"},   {264, ""}};

struct PswField {
    uint8_t mask, shift;
};
// Example: a PSW of 0x98 gives cy 1 (mask 0x80) and rs 3 (0x18 >> 3), with the other fields 0.
constexpr PswField kPswFields[7] = {{0x01, 0}, {0x02, 1}, {0x04, 2}, {0x18, 3},
                                    {0x20, 5}, {0x40, 6}, {0x80, 7}};

const AgGroupEntry kGroups[2] = {{1, 0, "Regs"}, {1, 0, "Sys"}};

struct Pane {
    std::array<AgRegisterItem, 27> items{};
    // What the pane shows. It changes only on a refresh call or a successful PaneSet.
    RegisterBlock copy{};
    AgPaneRecord record{};
};

Pane &ThePane() {
    static Pane pane;
    return pane;
}

// The item's value and its text format.
uint32_t ItemValue(uint16_t id, const RegisterBlock &b, const char *&format) {
    // Every item is a two-digit hex byte unless a case below says otherwise.
    format = "0x%02x";
    if (id < 8) return b[id];
    switch (id) {
    case 16:
        return b[kRegAcc];
    case 17:
        return b[kRegB];
    case 18:
        return b[kRegSp];
    case 20:
        format = State().extendedCore ? "0x%06x" : "0x%04x";
        // Example: a block PC of 0xFF012345 shows as "0x012345" on an extended core and "0x2345"
        // otherwise.
        return BlockPc(b) & (State().extendedCore ? 0xFFFFFF : 0xFFFF);
    case 21:
        return State().extendedCore ? b[kRegAcon] : 0;
    case 22:
        return b[kRegDpx];
    case 23:
        format = "0x%04x";
        // Low byte first: dpl 0x34 and dph 0x12 give 0x1234.
        return b[kRegDpl] | b[kRegDph] << 8;
    case 24:
        return b[kRegDpx1];
    case 25:
        format = "0x%04x";
        return b[kRegDpl1] | b[kRegDph1] << 8;
    case 26:
        return b[kRegMxax];
    case 256:
        return b[kRegPsw];
    case 264:
        format = "%d";
        return 0;
    default:
        if (id >= 257 && id <= 263) {
            format = "%d       ";
            const PswField f = kPswFields[id - 257];
            return (b[kRegPsw] & f.mask) >> f.shift;
        }
        return 0;
    }
}

void PaneGet(AgRegisterItem *item, uint32_t code) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (State().targetLost || !item) return;
    // The top four bits choose the action: 4 does nothing, 8 refreshes the copy, and any other
    // value formats the item.
    const uint32_t top = code >> 28;
    if (top == 0x4) return;
    Pane &p = ThePane();
    if (top == 0x8) {
        // The registers come from the board: while an operation keeps it, the pane keeps what it shows.
        if (BoardKept()) return;
        // Guards against showing the driver's old block as the target's when the board was lost in the read.
        if (!ReadRegisterBlock()) return;
        // The copy is taken only after a successful read, and the host's PC variable follows it.
        p.copy = DriverRegisters();
        StoreHostPc(BlockPc(p.copy));
        return;
    }
    item->redraw = 0;
    const char *format = nullptr;
    const uint32_t value = ItemValue(item->id, p.copy, format);
    const bool changed = value != item->lastValue;
    // An empty text forces formatting on the first call after RegisterPaneRecord, even when the
    // value equals the reset lastValue.
    if (changed || item->value[0] == '\0') {
        std::snprintf(item->value, sizeof item->value, format, value);
        item->redraw = 1;
    }
    if (changed) {
        item->highlight = 1;
        item->redraw = 1;
    } else if (item->highlight) {
        item->highlight = 0;
        item->redraw = 1;
    }
    item->lastValue = value;
    item->cleared = 0;
}

int32_t PaneSet(AgRegisterItem *item, const void *value) {
    const ExportScope scope;
    const StateGuard state(TheStateLock());
    if (!item || !value || State().targetLost || State().running || LinkDown() || BoardKept()) return 0;
    // A board lost during the write ends the connection here, as after the other exports.
    const AfterCall after;
    RegisterBlock b = ThePane().copy;
    uint8_t byte = 0;
    // Byte-wide items read one byte of the host's value; dptr items read two and the PC reads four
    // below.
    std::memcpy(&byte, value, 1);
    const uint16_t id = item->id;
    if (id < 8)
        b[id] = byte;
    else if (id == 16)
        b[kRegAcc] = byte;
    else if (id == 17)
        b[kRegB] = byte;
    else if (id == 18)
        b[kRegSp] = byte;
    else if (id == 22)
        b[kRegDpx] = byte;
    else if (id == 24)
        b[kRegDpx1] = byte;
    else if (id == 26)
        b[kRegMxax] = byte;
    else if (id == 256)
        b[kRegPsw] = byte;
    else if (id == 21 && State().extendedCore)
        b[kRegAcon] = byte;
    else if (id == 23 || id == 25) {
        uint16_t word = 0;
        std::memcpy(&word, value, 2);
        b[id == 23 ? kRegDpl : kRegDpl1] = uint8_t(word);
        b[id == 23 ? kRegDph : kRegDph1] = uint8_t(word >> 8);
    } else if (id == 20) {
        uint32_t pc = 0;
        std::memcpy(&pc, value, 4);
        // Masked to 24 bits on an extended core and 16 otherwise, then tagged with 0xFF000000 like
        // every PC the driver keeps.
        SetBlockPc(b, 0xFF000000 | (pc & (State().extendedCore ? 0xFFFFFF : 0xFFFF)));
    } else if (id >= 257 && id <= 263) {
        const PswField f = kPswFields[id - 257];
        // Example: writing 2 to rs gives (2 << 3) & 0x18 = 0x10, which replaces bits 3 and 4 and
        // keeps the rest of the PSW.
        b[kRegPsw] = static_cast<uint8_t>((b[kRegPsw] & ~f.mask) | ((byte << f.shift) & f.mask));
    } else
        return 0;
    // Guards against answering success for a value the lost board never took.
    if (!WriteRegisterBlock(b)) return 0;
    // Kept only after the board took the block, so the pane never shows a value the write did not
    // reach.
    ThePane().copy = b;
    return 1;
}

} // namespace

AgPaneRecord *RegisterPaneRecord() {
    Pane &p = ThePane();
    for (size_t i = 0; i < p.items.size(); ++i) {
        AgRegisterItem &item = p.items[i];
        // Each item is zeroed first, so its text is empty and the next PaneGet formats it.
        item = {};
        item.kind = 1;
        item.group = i < 8 ? 0 : 1;
        item.id = kItems[i].id;
        std::snprintf(item.name, sizeof item.name, "%s", kItems[i].name);
    }
    p.copy = {};
    // Points into the static pane and the constant groups, so the pointers the host keeps stay
    // valid after this returns.
    p.record = {2, 27, kGroups, p.items.data(), &PaneGet, &PaneSet};
    return &p.record;
}

} // namespace agdi
