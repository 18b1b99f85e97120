/*
 * Implements the generic half of every dialog. A refresh first copies a slice of the SFR space and
 * each pin VTR into local buffers. It then walks the bindings to update each control and lets the
 * subclass add its computed fields. For a user action the control's binding is looked up: unbound
 * and Own controls go to the subclass hooks, and the others write their SFR or VTR directly. The
 * shownText_ and shownValue_ maps remember what each control last showed, so the sink is called
 * only on a change or on the first refresh after SetUp.
 */
#include "agsi/dialog/presenter.h"

#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"

#include <bit>

namespace agsi {

// Also updates the remembered text, so the next refresh compares against what the control really
// shows.
void DialogPresenter::Edit::SetText(const std::string &text) {
    p_.shownText_[id_] = text;
    sink_.SetText(id_, text);
}

void DialogPresenter::SetUp(DialogSink &sink) {
    for (const Binding &b : bindings_)
        if (b.bind == Bind::PinBit) sink.SetEnabled(b.id, !OptionH);
    first_ = true;
    OnSetUp(sink);
}

void DialogPresenter::Refresh(DialogSink &sink) {
    RunModel();
    const auto [from, count] = SnapshotRange();
    // The bytes land at offset from & 0x7F, so Sfr(addr) indexes the same buffer; e.g. {0xF9, 7}
    // fills sfrs_[0x79] to sfrs_[0x7F].
    if (count) HostCallbacks.AgsiReadMemory(AGSI_SPACE_DATA + from, count, sfrs_ + (from & 0x7F));
    // Bit n marks that Vtr n was read, so several PinBit bindings on one register cost a single
    // read.
    uint32_t read = 0; // each pin register once
    for (const Binding &b : bindings_)
        if (b.bind == Bind::PinBit && !(read & (1u << b.reg))) {
            vtrs_[b.reg] = ReadVtr(static_cast<Vtr>(b.reg));
            read |= 1u << b.reg;
        }

    for (const Binding &b : bindings_) {
        switch (b.bind) {
        case Bind::Own:
            break;
        case Bind::Byte:
            ShowText(sink, b.id, FormatByte(Sfr(b.reg)));
            break;
        case Bind::Bit:
        case Bind::Shown:
        case Bind::ShownUndo:
            ShowChecked(sink, b.id, (Sfr(b.reg) & b.mask) != 0);
            break;
        case Bind::PinBit:
            ShowChecked(sink, b.id, (vtrs_[b.reg] & b.mask) != 0);
            break;
        case Bind::Field:
            // A Field shows its bits shifted down; e.g. mask 0x30 with SFR value 0x20 gives index
            // 2.
            ShowIndex(sink, b.id, static_cast<int>((Sfr(b.reg) & b.mask) >> std::countr_zero(b.mask)));
            break;
        }
    }
    ShowComputed(sink);
    first_ = false;
}

namespace {
const Binding *Find(std::span<const Binding> bindings, int id) {
    for (const Binding &b : bindings)
        if (b.id == id) return &b;
    return nullptr;
}
} // namespace

void DialogPresenter::Clicked(DialogSink &sink, int id) {
    const Binding *b = Find(bindings_, id);
    // Unbound and Own ids go to the subclass; clicks on Byte, Shown and Field controls do nothing
    // here.
    if (!b || b->bind == Bind::Own) return OnClicked(sink, id);
    const bool checked = sink.Checked(id);
    switch (b->bind) {
    case Bind::Bit:
        SetSfrBit(b->reg, b->mask, checked);
        WriteSfrAndRefresh(b->reg);
        break;
    case Bind::PinBit:
        SetVtrBit(static_cast<Vtr>(b->reg), b->mask, checked);
        break;
    case Bind::ShownUndo:
        sink.SetChecked(id, !checked);
        break;
    default:
        break;
    }
}

void DialogPresenter::EditLeft(DialogSink &sink, int id) {
    // Ignores re-entry while an entry is being handled.
    if (validating_) return;
    validating_ = true;
    const Binding *b = Find(bindings_, id);
    if (!b || b->bind == Bind::Own) {
        OnEditLeft(sink, id);
    } else if (b->bind == Bind::Byte) {
        Edit edit(*this, sink, id);
        if (EditToSfr(edit, b->reg) >= 0) WriteSfrAndRefresh(b->reg);
    }
    validating_ = false;
}

void DialogPresenter::Selected(DialogSink &sink, int id, int index) {
    const Binding *b = Find(bindings_, id);
    if (!b || b->bind == Bind::Own) return OnSelected(sink, id, index);
    if (b->bind != Bind::Field) return;
    const int shift = std::countr_zero(b->mask);
    // Rejects indices beyond the field's width; e.g. mask 0x0C allows 0 to 3.
    if (index < 0 || static_cast<uint32_t>(index) > (b->mask >> shift)) return;
    HostCallbacks.AgsiWriteSFR(b->reg, static_cast<uint32_t>(index) << shift, b->mask);
    WriteSfrAndRefresh(b->reg);
}

void DialogPresenter::ShowText(DialogSink &sink, int id, const std::string &text) {
    auto [at, added] = shownText_.try_emplace(id, text);
    // Skips the sink when the value is unchanged, unless first_ forces a full rewrite.
    if (!added && !first_ && at->second == text) return;
    at->second = text;
    sink.SetText(id, text);
}

void DialogPresenter::ShowChecked(DialogSink &sink, int id, bool checked) {
    ShowIndex(sink, id, checked ? 1 : 0);
}

void DialogPresenter::ShowIndex(DialogSink &sink, int id, int index) {
    // Check boxes and combo boxes share the remembered value; an id is one or the other.
    auto [at, added] = shownValue_.try_emplace(id, index);
    if (!added && !first_ && at->second == index) return;
    at->second = index;
    // The last spec with a matching id decides whether the control is a combo box.
    const ControlSpec *spec = nullptr;
    for (const ControlSpec &c : controls_)
        if (c.id == id) spec = &c;
    if (spec && spec->kind == ControlKind::Combo)
        sink.SetIndex(id, index);
    else
        sink.SetChecked(id, index != 0);
}

} // namespace agsi
