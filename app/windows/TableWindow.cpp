/*
 * Runs a register window from its RegisterTable. The constructor builds one control per table
 * entry in table order, so control index i maps back to entry i; boxes hold the bits first, then
 * the pins. Update reads each bound SFR into the edits, boxes and combos while Updating is raised,
 * so the handlers ignore the changes it causes. Every SFR action ends in Act: EditSfr changes the
 * register, and when the write was immediate the window repaints, refreshes the table's windows
 * and writes through to the target, in the table's order.
 */
#include "app/windows/TableWindow.h"

#include "app/model/ModelEdits.h"
#include "app/model/vars.h"

TableWindow::TableWindow(const RegisterTable &table) : RegisterWindow(table.Id), table_(table) {
    for (const TableEdit &edit : table.Edits) {
        Edits.emplace_back(edit.Name, edit.Caption, false, edit.MaxLength);
        Edits.back().Edit.SetDisplayOnly(edit.DisplayOnly);
    }
    for (const TableBit &bit : table.Bits) {
        std::string hint = BitHint(bit.Hint, *bit.Sfr, bit.Bit, bit.Note);
        // With NoteHints, a hint that BitHint returned unchanged had no note to add, so the box
        // gets no hint at all.
        if (table.NoteHints && hint == bit.Hint) hint.clear();
        Boxes.emplace_back(bit.Name, bit.Caption, hint);
    }
    // The pin boxes open at the levels the core uses, so that no box contradicts the level it counts
    // and gates by.
    for (const TablePin &pin : table.Pins)
        Boxes.emplace_back(pin.Name, pin.Caption, "", CpuState.PinLevels[pin.Pin] != 0, true);
    for (const TableCombo &combo : table.Combos)
        Combos.push_back({combo.Name, combo.Items});
    if (table.RunUpdateOnCreate) Update(true);
}

void TableWindow::Update(bool mark) {
    if (table_.Finishes) FinishEdition();
    Updating = true;
    for (size_t i = 0; i < Edits.size(); ++i) {
        const TableEdit &spec = table_.Edits[i];
        RegisterEdit &edit = Edits[i];
        const uint8_t value = SfrValue(*spec.Sfr);
        // Example: the last refresh painted 0x12, and the user's entry 0x34 was accepted and is
        // now in the register. With MarkPainted the value counts as changed (0x12 differs from
        // 0x34); without it, it does not, because the edit already shows 0x34.
        const bool changed = (table_.MarkPainted ? edit.Painted : edit.Edit.Value()) != value;
        edit.Edit.Show(value);
        edit.Painted = value;
        if (!spec.Marked) continue;
        // RunUpdate marks every changed value; ResetUpdate marks only edits with MarkOnReset. An
        // unchanged value goes back to black either way.
        edit.Mark = (mark || spec.MarkOnReset) && changed ? ValueMark::Red : ValueMark::Black;
    }
    for (size_t i = 0; i < table_.Bits.size(); ++i) {
        const TableBit &bit = table_.Bits[i];
        Boxes[i].Checked = (SfrValue(*bit.Sfr) >> bit.Bit & 1) != 0;
    }
    for (size_t i = 0; i < table_.Combos.size(); ++i) {
        const TableCombo &combo = table_.Combos[i];
        const uint8_t value = SfrValue(*combo.Sfr);
        // Example: Mask 0x30, Shift 4 and SFR value 0x25 give the index (0x25 & 0x30) >> 4 = 2.
        Combos[i].Index = combo.Index ? combo.Index(value) : (value & combo.Mask) >> combo.Shift;
    }
    UpdateMore();
    Updating = false;
    Changed();
}

void TableWindow::FormActivate() {
    if (table_.ResetOnActivate) ResetUpdate();
}

void TableWindow::Act(uint8_t address, SfrChange change, const RefreshList &refresh) {
    if (!EditSfr(address, std::move(change), table_.ReadBack)) {
        // A command runs: its refresh shows the edit once it is written.
        Changed();
        return;
    }
    if (!table_.WriteAfterRefresh) WriteThrough(address, table_.ReadBack);
    Changed();
    RefreshWindows(refresh);
    if (table_.WriteAfterRefresh) WriteThrough(address, table_.ReadBack);
}

void TableWindow::ClickBox(size_t box, bool checked) {
    // Updating filters out the clicks that the refresh itself produces when it sets Checked.
    if (Updating || box >= Boxes.size()) return;
    Boxes[box].Checked = checked;
    if (box >= table_.Bits.size()) {
        // A pin level: nothing is written to the target, nothing repaints.
        EditModel([pin = table_.Pins[box - table_.Bits.size()].Pin, checked] {
            CpuState.PinLevels[pin] = checked ? 1 : 0;
        });
        Changed();
        return;
    }
    const TableBit &bit = table_.Bits[box];
    const uint8_t address = *bit.Sfr;
    Act(address, SfrBitTo(uint8_t(1u << bit.Bit), checked), bit.Refresh);
}

void TableWindow::ChooseCombo(size_t combo, int index) {
    if (Updating || combo >= table_.Combos.size()) return;
    const TableCombo &spec = table_.Combos[combo];
    if (index < 0 || index >= int(spec.Items.size())) return;
    Combos[combo].Index = index;
    SfrChange choose = [write = spec.Write, mask = spec.Mask,
                        field = uint8_t((index << spec.Shift) & spec.Mask), index](uint8_t value) {
        return write ? write(value, unsigned(index)) : uint8_t((value & ~mask) | field);
    };
    Act(*spec.Sfr, std::move(choose), spec.Refresh);
}

void TableWindow::StoreEdit(size_t edit, uint8_t value) {
    const TableEdit &spec = table_.Edits[edit];
    Act(*spec.Sfr, SfrSetTo(value), spec.Refresh);
}

std::string TableWindow::EnterTarget(size_t edit) const {
    return edit < table_.Edits.size() ? table_.Edits[edit].Next : "";
}
