/*
 * Keeps the registry of open register windows, one slot per RegWinId beside the shared open flags,
 * and the SFR helpers the windows edit through. A window registers in its constructor and leaves
 * in its destructor; Open needs both its flag and its slot. A typed value goes LeaveEdit, then
 * StoreEdit, then EditSfr, which hands a change function to EditModel, possibly held until a
 * running command ends. WriteThrough sends the byte to the board. The functions at the end walk
 * the open windows after a run or a reset.
 */
#include "app/windows/RegisterWindow.h"

#include <initializer_list>

#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/SfrWindow.h"

namespace {

struct RegisterWindowsState {
    std::array<RegisterWindow *, RW_COUNT> Open{};
} State;
// Every slot is cleared on a global reset.
const GlobalResetEntry Reset{[] { RestoreStart(State); }};

} // namespace

// Every id not listed, RW_SFR among them, maps to SfrWinOpen.
std::atomic<bool> &RegisterWindowFlag(RegWinId id) {
    switch (id) {
    case RW_PORT0:
        return Port0WinOpen;
    case RW_PORT1:
        return Port1WinOpen;
    case RW_PORT2:
        return Port2WinOpen;
    case RW_PORT3:
        return Port3WinOpen;
    case RW_TIMER0:
        return Timer0WinOpen;
    case RW_TIMER1:
        return Timer1WinOpen;
    case RW_TIMER2:
        return Timer2WinOpen;
    case RW_CCUNIT:
        return CCUnitWinOpen;
    case RW_UART0:
        return Uart0WinOpen;
    case RW_UART1:
        return Uart1WinOpen;
    case RW_MDU:
        return MDUWinOpen;
    case RW_INT:
        return IntWinOpen;
    default:
        return SfrWinOpen;
    }
}

RegisterWindow::RegisterWindow(RegWinId id) : id_(id) {
    State.Open[id] = this;
    RegisterWindowFlag(id) = true;
}

RegisterWindow::~RegisterWindow() {
    // A later window of the same id may own the slot; its flag and slot then stay.
    if (State.Open[id_] != this) return;
    State.Open[id_] = nullptr;
    RegisterWindowFlag(id_) = false;
}

RegisterWindow *RegisterWindow::Open(RegWinId id) {
    // An id at or past RW_COUNT returns nullptr before any flag or slot is read.
    return id < RW_COUNT && RegisterWindowFlag(id) ? State.Open[id] : nullptr;
}

void RegisterWindow::FinishEdition() {
    for (RegisterEdit &edit : Edits) {
        // Read-only edits keep their value and mark; the others drop typed text.
        if (edit.Edit.IsReadOnly()) continue;
        edit.Edit.Cancel();
        edit.Mark = ValueMark::WindowText;
    }
}

void RegisterWindow::DoubleClickEdit(size_t edit) {
    if (edit < Edits.size() && Edits[edit].Edit.DoubleClick()) Changed();
}

void RegisterWindow::TypeEdit(size_t edit, const std::string &text) {
    if (edit < Edits.size()) Edits[edit].Edit.Type(text);
}

void RegisterWindow::LeaveEdit(size_t edit) {
    // Out-of-range and read-only edits ignore a leave. The value is cut to 8 bits before
    // StoreEdit.
    if (edit >= Edits.size()) return;
    ValueEdit &value = Edits[edit].Edit;
    if (value.IsReadOnly()) return;
    value.Leave();
    Edits[edit].Mark = ValueMark::WindowText;
    StoreEdit(edit, uint8_t(value.Value()));
    Changed();
}

uint8_t SfrValue(uint8_t address) {
    // Addresses below 0x80 are not SFRs: they read 0, and SetSfrValue ignores them.
    return address >= 0x80 ? SfrAt(address).Value : 0;
}

void SetSfrValue(uint8_t address, uint8_t value) {
    if (address >= 0x80) SfrAt(address).Value = value;
}

bool EditSfr(uint8_t address, SfrChange change, bool readBack) {
    // `later` is taken when the edit is made, not when the closure runs. When the change applies
    // at once, the caller writes through, as the port window does.
    const bool later = EditsWaitForCommand();
    return EditModel([address, change = std::move(change), readBack, later] {
        // On a board the program ran meanwhile and the window's copy dates from before the command: the
        // change starts from the board's value, so that the bits the program set stay.
        if (later && HardwareProject() && address >= 0x80)
            RunEditorHook(EditorHooks.TargetReadSfrByte, address);
        SetSfrValue(address, change(SfrValue(address)));
        if (later) WriteThrough(address, readBack);
    });
}

SfrChange SfrSetTo(uint8_t value) {
    return [value](uint8_t) { return value; };
}

SfrChange SfrBitTo(uint8_t mask, bool set) {
    // Example: mask 0x04 set on 0x10 gives 0x14; cleared on 0x14 it gives 0x10.
    return [mask, set](uint8_t value) { return uint8_t(set ? value | mask : value & ~mask); };
}

bool HardwareProject() {
    return ProjectSettings.TargetType == 1;
}

void WriteThrough(uint8_t address, bool readBack) {
    // Only hardware projects and SFR addresses reach the board. readBack then reloads the byte the
    // board holds.
    if (!HardwareProject() || address < 0x80) return;
    RunEditorHook(EditorHooks.TargetWriteSfr, address);
    if (readBack) RunEditorHook(EditorHooks.TargetReadSfrByte, address);
}

void RefreshWindows(const RefreshList &windows) {
    for (RegWinId id : windows) {
        // The SFR window is not in the registry, so it is reached through SfrWindow::Open, guarded
        // by its flag.
        if (id == RW_SFR) {
            if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->RunUpdate();
        } else if (RegisterWindow *window = RegisterWindow::Open(id)) {
            window->RunUpdate();
        }
    }
}

std::string BitHint(const std::string &fixed, uint8_t address, int bit, bool withNote) {
    // Example: fixed "Bit" with note "x" gives "Bit\r\nx". An empty note, no note asked for, or an
    // address or bit out of range returns fixed unchanged.
    if (!withNote || address < 0x80 || bit < 0 || bit > 7) return fixed;
    const std::string &note = SfrAt(address).Bits[bit].Note;
    return note.empty() ? fixed : fixed + "\r\n" + note;
}

const RegisterWindowInfo &RegisterWindowInfoOf(RegWinId id) {
    // The rows follow RegWinId order, with the SFR entry first.
    static const RegisterWindowInfo infos[RW_COUNT] = {
        {SfrWindowSection, SfrWindowHelpContext},
        {"Port0Win", 6200},
        {"Port1Win", 6300},
        {"Port2Win", 6400},
        {"Port3Win", 6500},
        {"Timer0Win", 6600},
        {"Timer1Win", 6700},
        {"Timer2Win", 6700},
        {"TCCunitForm", 0},
        {"TUart0Form", 6800},
        {"TUart1Form", 6800},
        {"TMDUForm", 0},
        {"TIntForm", 6100},
    };
    static const RegisterWindowInfo timer2cc = {"Timer2CCWin", 6700};
    // Timer 2 takes its own section while the compare unit's peripheral is enabled. Ids out of
    // range fall back to the SFR entry.
    if (id == RW_TIMER2 && Timer2ccWindowInUse()) return timer2cc;
    return infos[id < RW_COUNT ? id : RW_SFR];
}

bool Timer2ccWindowInUse() {
    return CpuState.Peripherals[PI_TIMER2CC].Enabled == 1;
}

namespace {

void ResetEach(std::initializer_list<RegWinId> ids) {
    for (RegWinId id : ids)
        if (RegisterWindow *window = RegisterWindow::Open(id)) window->ResetUpdate();
}

} // namespace

void RunUpdateRegisterWindows() {
    // Runs RunUpdate on every open window from RW_PORT0 to the last id.
    for (int id = RW_PORT0; id < RW_COUNT; ++id)
        if (RegisterWindow *window = RegisterWindow::Open(RegWinId(id))) window->RunUpdate();
}

void ResetRegisterWindows() {
    // The two reset lists differ: this one takes timer 2 and the interrupt window. The session
    // reset below takes the MDU instead of those two.
    ResetEach({RW_PORT0, RW_PORT1, RW_PORT2, RW_PORT3, RW_TIMER0, RW_TIMER1, RW_TIMER2, RW_UART0, RW_INT});
}

void SessionResetRegisterWindows() {
    ResetEach({RW_PORT0, RW_PORT1, RW_PORT2, RW_PORT3, RW_TIMER0, RW_TIMER1, RW_UART0, RW_MDU});
}
