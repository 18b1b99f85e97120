// The dialog "Parallel Ports": latch and pins of P0 to P3 as edits and as rows of bit boxes. The port
// model's watches keep pins and latches consistent; the dialog refuses a pin raised against a low latch.
#include "agsi/compareoutput.h"
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

#include <array>

namespace agsi {

namespace {

using K = ControlKind;

// One port: its latch SFR, its pin VTR and the ids of its edits and bit boxes.
struct Port {
    const char *group, *latchLabel;
    uint32_t latch;
    Vtr pins;
    int latchEdit, pinsEdit, latchBit0, pinBit0; // the box of bit b has the id of bit 0 minus b
};
// Bit boxes count down from bit 0. E.g. P1 latch bit 3 is 3287 - 3 = 3284, and its pin bit 3 is
// 3311 - 3 = 3308.
constexpr Port PortTable[] = {
    {"Port 0", "P0:", sfr::P0, Vtr::PORT0, 3256, 3257, 3265, 3273},
    {"Port 1", "P1:", sfr::P1, Vtr::PORT1, 3274, 3275, 3287, 3311},
    {"Port 2", "P2:", sfr::P2, Vtr::PORT2, 3276, 3277, 3295, 3319},
    {"Port 3", "P3:", sfr::P3, Vtr::PORT3, 3278, 3279, 3303, 3327},
};
// Per port: a group, two edits, a label, eight latch boxes and eight pin boxes.
constexpr size_t ControlsPerPort = 4 + 16;

// Built at compile time, port by port: the group first, then the edits and the label, then the
// boxes from bit 7 down to bit 0.
constexpr auto MakeControls() {
    std::array<ControlSpec, 4 * ControlsPerPort> table{};
    size_t i = 0;
    for (const Port &p : PortTable) {
        table[i++] = {0, K::Group, p.group, ""};
        table[i++] = {p.latchEdit, K::Edit, p.latchLabel, p.group};
        table[i++] = {p.pinsEdit, K::Edit, "Pins:", p.group};
        table[i++] = {0, K::Label, "7          Bits          0 ", p.group};
        for (int b = 7; b >= 0; --b)
            table[i++] = {p.latchBit0 - b, K::Check, "", p.group};
        for (int b = 7; b >= 0; --b)
            table[i++] = {p.pinBit0 - b, K::Check, "", p.group};
    }
    return table;
}
constexpr auto PortControls = MakeControls();
// Only the latch edits use the generic bindings; the pin edits and all bit boxes are handled
// below.
constexpr Binding PortBindings[] = {
    {3256, Bind::Byte, sfr::P0},
    {3274, Bind::Byte, sfr::P1},
    {3276, Bind::Byte, sfr::P2},
    {3278, Bind::Byte, sfr::P3},
};

// The compare unit's hold on P1 bit n; other ports' bits are ordinary port bits.
int CompareState(const Port &p, int n) {
    // Only bits 0 to 3 of P1 can belong to a compare channel.
    return p.latch == sfr::P1 && n < 4 ? CompareOutputState(n) : int{NoCompare};
}

uint32_t ShadowBits(const Port &p) {
    return p.latch == sfr::P1 ? Port1ShadowBits() : 0;
}

class PortsPresenter : public DialogPresenter {
  public:
    PortsPresenter() : DialogPresenter(PortControls, PortBindings) {}

  protected:
    // Pin edits and pin boxes have no PinBit binding, so SetUp's rule does not reach them; they
    // are disabled here under "-h".
    void OnSetUp(DialogSink &sink) override {
        for (const Port &p : PortTable) {
            sink.SetEnabled(p.pinsEdit, !OptionH);
            for (int b = 0; b < 8; ++b)
                sink.SetEnabled(p.pinBit0 - b, !OptionH);
        }
    }
    void ShowComputed(DialogSink &sink) override {
        for (const Port &p : PortTable) {
            // Pins are read straight from the VTR, not from the snapshot, because no PinBit
            // binding fills it.
            const uint32_t pins = ReadVtr(p.pins) & 0xFF, latch = Sfr(p.latch);
            ShowText(sink, p.pinsEdit, FormatByte(pins));
            for (int b = 0; b < 8; ++b) {
                ShowChecked(sink, p.latchBit0 - b, latch & (1u << b));
                ShowChecked(sink, p.pinBit0 - b, pins & (1u << b));
            }
        }
    }
    void OnEditLeft(DialogSink &sink, int id) override {
        for (const Port &p : PortTable) {
            if (id != p.pinsEdit) continue;
            Edit edit(*this, sink, id);
            // Each entered pin bit is ANDed with the latch or shadow bit. E.g. with latch 0x0F, no
            // shadow and entry 0xFF, the pins become 0x0F. CheckPortPins receives the entered bits
            // that no shadow holds.
            const int32_t entered = ParseByteEntry(edit, ReadVtr(p.pins) & 0xFF);
            if (entered < 0) return;
            const uint32_t shadow = ShadowBits(p);
            WriteVtr(p.pins, (ReadSfr(p.latch) | shadow) & static_cast<uint32_t>(entered));
            CheckPortPins(p.latch, static_cast<uint32_t>(entered) & ~shadow);
            HostCallbacks.AgsiUpdateWindows();
        }
    }
    void OnClicked(DialogSink &sink, int id) override {
        for (const Port &p : PortTable)
            for (int b = 0; b < 8; ++b) {
                // A click on a pin box is accepted when the bit is a shadow (mode 1) or when
                // CheckPortPin returns 0; otherwise the box is reverted.
                const bool checked = sink.Checked(id);
                const int state = CompareState(p, b);
                if (id == p.latchBit0 - b) return LatchBitClicked(sink, p, b, checked, state);
                if (id != p.pinBit0 - b) continue;
                if (state == 1 || CheckPortPin(p.latch, 1u << b) == 0)
                    SetVtrBit(p.pins, 1u << b, checked);
                else
                    sink.SetChecked(id, !checked); // the pin stays as the latch holds it
                return;
            }
    }

  private:
    // In mode 0 the click is reverted. In the other modes the latch bit follows the box, and
    // clearing an ordinary bit also pulls its pin low unless "-h" is set. The latch is written and
    // refreshed in every case.
    void LatchBitClicked(DialogSink &sink, const Port &p, int b, bool checked, int state) {
        if (state == 0) {
            sink.SetChecked(p.latchBit0 - b, !checked); // the compare unit owns this bit
        } else {
            SetSfrBit(p.latch, 1u << b, checked);
            if (state == 2 && !checked && !OptionH) SetVtrBit(p.pins, 1u << b, false);
        }
        WriteSfrAndRefresh(p.latch);
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakePortsPresenter() {
    return std::make_unique<PortsPresenter>();
}

} // namespace agsi
