/*
 * Presenter of one I/O port. The constructor builds the latch and pins edits and sixteen boxes.
 * CheckUpdate fills the boxes from the latch and the pin levels, and TextUpdate derives both edits
 * from the boxes, so the update methods call them in an order that keeps edits and boxes
 * consistent. Clicks and typed values go through EditSfr or EditModel, which may hold a change
 * until a running command ends. Latch changes are written to the board in hardware projects.
 */
#include "app/windows/PortWindow.h"

#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/portpins.h"
#include "app/model/vars.h"

namespace {

// Any port above 2 maps to P3.
const uint8_t *PortAddress(int port) {
    switch (port) {
    case 0:
        return &SfrAddresses.SfrAddrP0;
    case 1:
        return &SfrAddresses.SfrAddrP1;
    case 2:
        return &SfrAddresses.SfrAddrP2;
    default:
        return &SfrAddresses.SfrAddrP3;
    }
}

// Port 1 pins 0..3 follow compare channel `pin` while it is in compare mode (CCEN bits 10).
bool CompareOutput(int port, int pin) {
    // CCEN holds two bits per channel, so pin 2 reads bits 5..4. Example: CCEN 0x20 gives (0x20 >>
    // 4) & 3 = 2, which is compare mode.
    return port == 1 && pin < 4 && CpuState.Peripherals[PI_TIMER2CC].Enabled != 0 &&
           ((SfrValue(CcenAddress) >> (2 * pin)) & 3) == 2;
}

// Indexed with port & 3, so the index stays in range.
const RegWinId Ids[] = {RW_PORT0, RW_PORT1, RW_PORT2, RW_PORT3};

} // namespace

bool ShownPortPin(int port, int pin) {
    const bool level = CpuState.PortPins[port][pin] != 0;
    if (CompareOutput(port, pin)) return level;
    // Example: latch 0xFE with pin 0 at level 1 shows pin 0 low.
    return level && (SfrValue(*PortAddress(port)) >> pin & 1) != 0;
}

// The port is masked to 0..3 before any table lookup. Both edits start at 0xFF, so the TextUpdate
// below marks red whichever edit then shows another byte.
PortWindow::PortWindow(int port) : RegisterWindow(Ids[port & 3]), port_(port & 3) {
    const std::string n = "Port" + std::to_string(port_);
    Edits.emplace_back(n + "_SFR_Edit", "SFR");
    Edits.emplace_back(n + "_Pins_Edit", "Pins", true);
    for (int bit = 7; bit >= 0; --bit)
        Boxes.emplace_back(n + "_B" + std::to_string(bit));
    for (int pin = 7; pin >= 0; --pin)
        Boxes.emplace_back(n + "_P" + std::to_string(pin), "", "", false, true);
    Edits[LatchEdit].Edit.Show(0xFF);
    Edits[PinsEdit].Edit.Show(0xFF);
    CheckUpdate();
    TextUpdate();
}

uint8_t PortWindow::Address() const {
    return *PortAddress(port_);
}

// `first` is the box of bit 7, and boxes run from bit 7 down to 0. Example: boxes first and first
// + 7 checked give 0x81.
uint8_t PortWindow::BoxesByte(size_t first) const {
    uint8_t value = 0;
    for (int bit = 7; bit >= 0; --bit)
        if (Boxes[first + size_t(7 - bit)].Checked) value |= uint8_t(1u << bit);
    return value;
}

void PortWindow::ShowByte(size_t edit, uint8_t value, bool mark) {
    RegisterEdit &shown = Edits[edit];
    // Compared before Show overwrites the value. The mark is red only when marking is asked for
    // and the byte differs.
    const bool changed = shown.Edit.Value() != value;
    shown.Edit.Show(value);
    shown.Mark = mark && changed ? ValueMark::Red : ValueMark::Black;
}

void PortWindow::CheckUpdate() {
    FinishEdition();
    // Updating makes ClickBox ignore the box changes made below.
    Updating = true;
    const uint8_t latch = SfrValue(Address());
    for (int bit = 0; bit < 8; ++bit) {
        Boxes[LatchBox(bit)].Checked = (latch >> bit & 1) != 0;
        Boxes[PinBox(bit)].Checked = ShownPortPin(port_, bit);
    }
    Updating = false;
    Changed();
}

void PortWindow::TextUpdate() {
    FinishEdition();
    ShowByte(LatchEdit, BoxesByte(LatchBox(7)), true);
    ShowByte(PinsEdit, BoxesByte(PinBox(7)), true);
    Changed();
}

// Order matters: the latch edit comes from the SFR, the boxes are refreshed, and only then is the
// pins edit read from the new pin boxes, which already reflect the latch.
void PortWindow::RunUpdate() {
    FinishEdition();
    ShowByte(LatchEdit, SfrValue(Address()), true);
    CheckUpdate();
    ShowByte(PinsEdit, BoxesByte(PinBox(7)), true);
    Changed();
}

// After a reset nothing is marked red. The pins edit shows the raw levels from PortPinsByte, not
// the latch-masked boxes.
void PortWindow::ResetUpdate() {
    FinishEdition();
    ShowByte(LatchEdit, SfrValue(Address()), false);
    ShowByte(PinsEdit, PortPinsByte(unsigned(port_)), false);
    CheckUpdate();
}

// Boxes 0..7 are latch bits 7..0 and boxes 8..15 are pins 7..0; box 10 is pin 5.
void PortWindow::ClickBox(size_t box, bool checked) {
    if (Updating || box >= Boxes.size()) return;
    if (box < 8) {
        ClickLatch(7 - int(box), checked);
    } else {
        ClickPin(15 - int(box), checked);
    }
}

void PortWindow::ClickLatch(int bit, bool checked) {
    const uint8_t address = Address();
    if (!EditSfr(address, SfrBitTo(uint8_t(1u << bit), checked), false)) {
        // A command runs: its refresh shows the latch and the pins once the edit is written.
        Boxes[LatchBox(bit)].Checked = checked;
        TextUpdate();
        return;
    }
    // Applied at once: the boxes are taken from the model again, then the edits.
    CheckUpdate();
    TextUpdate();
    // Bit 7 repaints the SFR map as bits 0..6 do: otherwise the map would show a stale latch.
    RefreshWindows({RW_SFR});
    // The SFR goes to the board without a read-back.
    WriteThrough(address, false);
}

void PortWindow::ClickPin(int pin, bool checked) {
    RegisterBox &box = Boxes[PinBox(pin)];
    // A compare-driven pin cannot be set by hand; the box returns to the pin's level.
    if (CompareOutput(port_, pin)) {
        box.Checked = CpuState.PortPins[1][pin] != 0;
    } else if (!Boxes[LatchBox(pin)].Checked) {
        box.Checked = false; // no pin shows high while its latch is 0
    } else {
        box.Checked = checked;
        EditModel([port = port_, pin, checked] { CpuState.PortPins[port][pin] = checked ? 1 : 0; });
    }
    TextUpdate();
}

// A held latch edit does nothing more here: EditSfr's change writes through itself once the
// command has ended.
void PortWindow::StoreEdit(size_t edit, uint8_t value) {
    if (edit == LatchEdit) {
        if (!EditSfr(Address(), SfrSetTo(value), false)) return;
        WriteThrough(Address(), false);
        CheckUpdate();
        return;
    }
    // A typed pins value only pulls pins low; nothing goes to the target.
    for (int pin = 7; pin >= 0; --pin) {
        // Set bits leave their pins alone. Value 0xFE pulls only pin 0 low.
        if (value >> pin & 1) continue;
        if (Boxes[PinBox(pin)].Checked) ClickPin(pin, false);
        EditModel([port = port_, pin] { CpuState.PortPins[port][pin] = 0; });
    }
    // The boxes refresh only when the edits were applied at once.
    if (!EditsWaitForCommand()) CheckUpdate();
}

std::string PortWindow::EnterTarget(size_t edit) const {
    const std::string n = "Port" + std::to_string(port_);
    // Enter moves from the pins edit to the latch edit. From the latch edit it moves to the bit 7
    // box on a board, else to the pins edit.
    if (edit == PinsEdit) return n + "_SFR_Edit";
    return HardwareProject() ? n + "_B7" : n + "_Pins_Edit";
}
