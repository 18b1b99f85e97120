/*
 * Binds each peripheral dialog class to its menu entry, to its dialog state shared with the host,
 * and to a window made by the installed toolkit. The macro-generated per-class toggle, update and
 * kill functions pass their DialogClass to MenuToggle, DlgUpdate or DlgKill. OpenWindows owns
 * every open window, and each slot is indexed by class. The state's window handle mirrors that
 * slot for the host. On close, OnClose copies the window's rectangle into the state, so the next
 * MenuToggle reopens the dialog where it was. Windows and message boxes come only from the toolkit
 * pointer that InstallDialogToolkit sets.
 */
#include "agsi/dialogs.h"

#include "agsi/plugin.h"

namespace agsi {

// Each class's three host functions hand their class to the framework below.
#define AGSI_DIALOG_FUNCTIONS(Prefix)                                                                        \
    void Prefix##MenuToggle(const PeripheralMenuEntry *entry) {                                              \
        MenuToggle(DialogClass::Prefix, entry);                                                              \
    }                                                                                                        \
    void Prefix##DlgUpdate() {                                                                               \
        DlgUpdate(DialogClass::Prefix);                                                                      \
    }                                                                                                        \
    void Prefix##DlgKill(PeripheralDialogState *state) {                                                     \
        DlgKill(DialogClass::Prefix, state);                                                                 \
    }

// Each Prefix must name a DialogClass enumerator and match the functions declared in the header.
AGSI_DIALOG_FUNCTIONS(DClock)
AGSI_DIALOG_FUNCTIONS(Ports)
AGSI_DIALOG_FUNCTIONS(Timer0)
AGSI_DIALOG_FUNCTIONS(Timer1)
AGSI_DIALOG_FUNCTIONS(Timer2)
AGSI_DIALOG_FUNCTIONS(Timer2CC)
AGSI_DIALOG_FUNCTIONS(Watchdog)
AGSI_DIALOG_FUNCTIONS(Uart0)
AGSI_DIALOG_FUNCTIONS(Uart1)
AGSI_DIALOG_FUNCTIONS(Spi)
AGSI_DIALOG_FUNCTIONS(Mdu)
AGSI_DIALOG_FUNCTIONS(ExtInt)
AGSI_DIALOG_FUNCTIONS(Pmu)
AGSI_DIALOG_FUNCTIONS(I2cm)
AGSI_DIALOG_FUNCTIONS(I2cs)
#undef AGSI_DIALOG_FUNCTIONS

namespace {

// A dialog never shown yet has left = -1: it opens where its resource places it.
constexpr PeripheralDialogState ClosedState(AgsiCallback update, void (*kill)(PeripheralDialogState *)) {
    // MenuToggle tests only left against -1. A rectangle saved by OnClose whose left is exactly -1
    // therefore also opens at the resource position.
    return {0, 0, 0, -1, -1, -1, -1, update, kill, 0};
}

// Each state carries its class's update and kill functions alongside the saved window place.
PeripheralDialogState DClockState = ClosedState(DClockDlgUpdate, DClockDlgKill);
PeripheralDialogState PortsState = ClosedState(PortsDlgUpdate, PortsDlgKill);
PeripheralDialogState Timer0State = ClosedState(Timer0DlgUpdate, Timer0DlgKill);
PeripheralDialogState Timer1State = ClosedState(Timer1DlgUpdate, Timer1DlgKill);
PeripheralDialogState Timer2State = ClosedState(Timer2DlgUpdate, Timer2DlgKill);
PeripheralDialogState Timer2CCState = ClosedState(Timer2CCDlgUpdate, Timer2CCDlgKill);
PeripheralDialogState WatchdogState = ClosedState(WatchdogDlgUpdate, WatchdogDlgKill);
PeripheralDialogState Uart0State = ClosedState(Uart0DlgUpdate, Uart0DlgKill);
PeripheralDialogState Uart1State = ClosedState(Uart1DlgUpdate, Uart1DlgKill);
PeripheralDialogState SpiState = ClosedState(SpiDlgUpdate, SpiDlgKill);
PeripheralDialogState MduState = ClosedState(MduDlgUpdate, MduDlgKill);
PeripheralDialogState ExtIntState = ClosedState(ExtIntDlgUpdate, ExtIntDlgKill);
PeripheralDialogState PmuState = ClosedState(PmuDlgUpdate, PmuDlgKill);
PeripheralDialogState I2cmState = ClosedState(I2cmDlgUpdate, I2cmDlgKill);
PeripheralDialogState I2csState = ClosedState(I2csDlgUpdate, I2csDlgKill);

constexpr PeripheralMenuEntry Item(const char *text, void (*toggle)(const PeripheralMenuEntry *),
                                   uint32_t resource, PeripheralDialogState *state) {
    // The resource number given here matches the class's row in Classes, for example 120 for
    // DClock.
    return {AGSI_MENU_ITEM, text, toggle, 0, resource, state};
}

} // namespace

const PeripheralMenuEntry DClockEntry = Item("&Main clock", DClockMenuToggle, 120, &DClockState);
const PeripheralMenuEntry PortsEntry = Item("I/&O Ports", PortsMenuToggle, 119, &PortsState);
const PeripheralMenuEntry Timer0Entry = Item("Timer &0", Timer0MenuToggle, 107, &Timer0State);
const PeripheralMenuEntry Timer1Entry = Item("Timer &1", Timer1MenuToggle, 103, &Timer1State);
const PeripheralMenuEntry Timer2Entry = Item("Timer &2", Timer2MenuToggle, 112, &Timer2State);
const PeripheralMenuEntry Timer2CCEntry =
    Item("Timer 2 &Compare/Capture", Timer2CCMenuToggle, 113, &Timer2CCState);
const PeripheralMenuEntry WatchdogEntry = Item("&Watchdog", WatchdogMenuToggle, 109, &WatchdogState);
const PeripheralMenuEntry Uart0Entry = Item("Uart &0", Uart0MenuToggle, 108, &Uart0State);
const PeripheralMenuEntry Uart1Entry = Item("Uart &1", Uart1MenuToggle, 111, &Uart1State);
const PeripheralMenuEntry SpiEntry = Item("&SPI", SpiMenuToggle, 116, &SpiState);
const PeripheralMenuEntry MduEntry = Item("M&du", MduMenuToggle, 110, &MduState);
const PeripheralMenuEntry ExtIntEntry = Item("&External Interrupts", ExtIntMenuToggle, 114, &ExtIntState);
const PeripheralMenuEntry PmuEntry = Item("&Power Management Unit", PmuMenuToggle, 115, &PmuState);
const PeripheralMenuEntry I2cmEntry = Item("I2C&M", I2cmMenuToggle, 117, &I2cmState);
const PeripheralMenuEntry I2csEntry = Item("I2C&S", I2csMenuToggle, 118, &I2csState);

namespace {

// InfoOf indexes this table by the enum value, so the rows must stay in DialogClass order.
const DialogClassInfo Classes[static_cast<int>(DialogClass::Count)] = {
    {"CDClock", 120, "Main Clock", "DClock", &DClockEntry},
    {"CPorts", 119, "Parallel Ports", "Parallel Ports", &PortsEntry},
    {"CTimer0", 107, "Timer/Counter 0", "Timer/Counter 0", &Timer0Entry},
    {"CTimer1", 103, "Timer/Counter 1", "Timer/Counter 1", &Timer1Entry},
    {"CTimer2", 112, "Timer/Counter 2", "Timer/Counter 2", &Timer2Entry},
    {"CTimer2CC", 113, "Timer/Counter 2 & Compare/Capture", "Timer/Counter 2 & Compare/Capture",
     &Timer2CCEntry},
    {"CWatchdog", 109, "Watchdog Timer", "Watchdog Timer", &WatchdogEntry},
    {"CUart0", 108, "Serial Channel 0", "Serial Channel 0", &Uart0Entry},
    {"CUart1", 111, "Serial Channel 1", "Serial Channel 1", &Uart1Entry},
    {"CSpi", 116, "Serial Peripheral Interface", "Serial Peripheral Interface", &SpiEntry},
    {"CMdu", 110, "Arithmetic Unit", "Arithmetic Unit", &MduEntry},
    {"CExtInt", 114, "External Interrupts", "External Interrupts", &ExtIntEntry},
    {"CPmu", 115, "Power Management Unit", "PMU", &PmuEntry},
    {"CI2cm", 117, "I2C Bus Controler - Master", "I2C Master", &I2cmEntry},
    {"CI2cs", 118, "I2C Bus Controller - Slave", "I2C Slave", &I2csEntry},
};

// Null until InstallDialogToolkit is called. Replacing the toolkit leaves windows already created
// in their slots.
const DialogToolkit *Toolkit = nullptr;
// A non-null slot is what OpenDialog, DlgUpdate, DlgKill and DialogClosedByUser treat as open.
std::unique_ptr<DialogWindow> OpenWindows[static_cast<int>(DialogClass::Count)];

std::unique_ptr<DialogWindow> &WindowOf(DialogClass dialog) {
    return OpenWindows[static_cast<int>(dialog)];
}

// Keeps the window's place for its next opening and destroys it.
void OnClose(DialogClass dialog) {
    std::unique_ptr<DialogWindow> &window = WindowOf(dialog);
    PeripheralDialogState *state = InfoOf(dialog).entry->state;
    // The rectangle is read before reset() destroys the window.
    const DialogRect rect = window->Rect();
    state->left = rect.left;
    state->top = rect.top;
    state->right = rect.right;
    state->bottom = rect.bottom;
    // Clearing the handle makes the next MenuToggle open the dialog rather than close it. The open
    // flag is left to DlgKill.
    state->window = 0;
    window.reset();
}

} // namespace

// The submenu marks have no toggle and no state, so MenuToggle returns at once for them.
const PeripheralMenuEntry TimersSubmenu = {AGSI_MENU_SUBMENU, "&Timers", nullptr, 0, 0, nullptr};
const PeripheralMenuEntry SerialsSubmenu = {AGSI_MENU_SUBMENU, "Se&rials", nullptr, 0, 0, nullptr};
const PeripheralMenuEntry SubmenuEnd = {AGSI_MENU_END, "", nullptr, 0, 0, nullptr};

const DialogClassInfo &InfoOf(DialogClass dialog) {
    return Classes[static_cast<int>(dialog)];
}

const char *CaptionPrefix(PluginBuild build) {
    switch (build) {
    // Esker and Brenna share one prefix. Dunmere falls through to null and keeps its resource
    // captions.
    case PluginBuild::Esker:
    case PluginBuild::Brenna:
        return "Brenna - ";
    case PluginBuild::Arvel:
        return "Arvel - ";
    case PluginBuild::Corrin:
        return "Corrin - ";
    case PluginBuild::Dunmere:
        break;
    }
    return nullptr;
}

void InstallDialogToolkit(const DialogToolkit *toolkit) {
    Toolkit = toolkit;
}
const DialogToolkit *InstalledDialogToolkit() {
    return Toolkit;
}

DialogWindow *OpenDialog(DialogClass dialog) {
    return WindowOf(dialog).get();
}

void MenuToggle(DialogClass dialog, const PeripheralMenuEntry *entry) {
    // Entries without state, such as the submenu marks, are ignored.
    if (!entry || !entry->state) return;
    PeripheralDialogState *state = entry->state;
    // A recorded handle means the dialog is shown, so the toggle closes it.
    if (state->window) {
        DlgKill(dialog, state);
        return;
    }
    // Nothing opens if the slot is still filled, or if there is no toolkit or no createWindow.
    if (WindowOf(dialog) || !Toolkit || !Toolkit->createWindow) return;
    std::unique_ptr<DialogWindow> created = Toolkit->createWindow(dialog, *entry);
    if (!created) return; // the dialog stays closed, so update and kill do nothing for it
    DialogWindow *window = created.get();
    // The window is stored before SetUp and Refresh run, so OpenDialog already finds it if the
    // window calls back into the framework during them.
    WindowOf(dialog) = std::move(created);

    // A saved place wins over the resource position. Only left and top are applied; the size comes
    // from the window itself.
    if (state->left != -1) window->MoveTo(state->left, state->top);
    window->SetUp();
    if (const char *prefix = CaptionPrefix(Build))
        window->SetCaption(std::string(prefix) + InfoOf(dialog).caption);
    window->Refresh();
    // Shown once set up and refreshed, at the size its controls then ask for: a window manager framing
    // it does not meet a resize it may take at the size before (fluxbox under load kept that).
    window->Show();
    // The handle is recorded last, so the host's state reads closed until Show has run.
    state->window = window->Handle();
}

void DlgUpdate(DialogClass dialog) {
    // Does nothing for a class with no open window.
    if (DialogWindow *window = OpenDialog(dialog)) window->Refresh();
}

void DlgKill(DialogClass dialog, PeripheralDialogState *state) {
    // With no window open, the state the host passed is left untouched.
    if (!OpenDialog(dialog)) return;
    OnClose(dialog);
    // A null state is allowed. A non-null one also has its open flag cleared, which OnClose does
    // not do.
    if (state) {
        state->open = 0;
        state->window = 0;
    }
}

void DialogClosedByUser(DialogClass dialog) {
    // The close box or Escape only saves the place and frees the window; the state's open flag
    // stays as it was.
    if (OpenDialog(dialog)) OnClose(dialog);
}

void DialogActivated(DialogClass dialog, bool active) {
    DialogWindow *window = OpenDialog(dialog);
    // Focus is not reported before the host callbacks are resolved. Deactivation hands the host 0
    // instead of a handle.
    if (!window || !HostCallbacksResolved) return;
    HostCallbacks.AgsiHandleFocus(active ? window->Handle() : 0);
}

} // namespace agsi
