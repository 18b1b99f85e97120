// The peripheral dialogs: one class per peripheral, each with its menu entry, its dialog state shared with
// the host, and the three functions the host calls (menu toggle, update, kill).
//
// The windows themselves come from a toolkit the process installs (a Qt one when the host runs a
// QApplication). Without one, no dialog opens: the toggle leaves the dialog state closed and the update
// and kill functions find nothing to do.
#pragma once

#include "agsi/agsi.h"

#include <memory>
#include <string>

namespace agsi {

enum class DialogClass {
    DClock,
    Ports,
    Timer0,
    Timer1,
    Timer2,
    Timer2CC,
    Watchdog,
    Uart0,
    Uart1,
    Spi,
    Mdu,
    ExtInt,
    Pmu,
    I2cm,
    I2cs,
    Count
};

struct DialogClassInfo {
    const char *className;       // "CTimer0"
    uint32_t resource;           // dialog resource number
    const char *resourceCaption; // the caption a dialog keeps when its build sets none
    const char *caption;         // the window caption after the build's prefix
    const PeripheralMenuEntry *entry;
};
const DialogClassInfo &InfoOf(DialogClass dialog);

// The menu entries: one per dialog class, and the submenu marks.
extern const PeripheralMenuEntry DClockEntry, PortsEntry, Timer0Entry, Timer1Entry, Timer2Entry,
    Timer2CCEntry, WatchdogEntry, Uart0Entry, Uart1Entry, SpiEntry, MduEntry, ExtIntEntry, PmuEntry,
    I2cmEntry, I2csEntry;
extern const PeripheralMenuEntry TimersSubmenu, SerialsSubmenu, SubmenuEnd;

struct DialogRect {
    int32_t left, top, right, bottom; // screen coordinates
};

// One open dialog window as a toolkit shows it. Destroying the object closes the window; it may happen
// inside a call the window made into DialogClosedByUser, so a toolkit defers deleting its widgets.
class DialogWindow {
  public:
    virtual ~DialogWindow() = default;
    virtual AgsiWindow Handle() const = 0;
    virtual void SetUp() = 0; // the class's own set-up when the dialog opens
    virtual void MoveTo(int32_t left, int32_t top) = 0;
    virtual void SetCaption(const std::string &caption) = 0;
    virtual void Refresh() = 0; // bring the controls up to date with the host's registers
    virtual DialogRect Rect() const = 0;
    virtual void Show() = 0; // on the screen, once opened
};

struct DialogToolkit {
    // A new window for the class, or null when none can be created.
    std::unique_ptr<DialogWindow> (*createWindow)(DialogClass dialog, const PeripheralMenuEntry &entry);
    void (*beep)();
    void (*showError)(const char *caption, const char *text); // error icon, modal
};
// Installs the toolkit (null: none, so no dialog opens and no message box shows).
void InstallDialogToolkit(const DialogToolkit *toolkit);
const DialogToolkit *InstalledDialogToolkit();

// The framework behind each class's three host functions.
void MenuToggle(DialogClass dialog, const PeripheralMenuEntry *entry);
void DlgUpdate(DialogClass dialog);
void DlgKill(DialogClass dialog, PeripheralDialogState *state);

// Calls from an open window: the user closed it (close box or Escape), or it was activated/deactivated.
void DialogClosedByUser(DialogClass dialog);
void DialogActivated(DialogClass dialog, bool active);

// The open window of a class, or null.
DialogWindow *OpenDialog(DialogClass dialog);

// What a build puts before every dialog caption; null: the dialogs keep their own captions.
const char *CaptionPrefix(PluginBuild build);

// The three host functions of every class, named after the class's function prefix.
void DClockMenuToggle(const PeripheralMenuEntry *);
void DClockDlgUpdate();
void DClockDlgKill(PeripheralDialogState *);
void PortsMenuToggle(const PeripheralMenuEntry *);
void PortsDlgUpdate();
void PortsDlgKill(PeripheralDialogState *);
void Timer0MenuToggle(const PeripheralMenuEntry *);
void Timer0DlgUpdate();
void Timer0DlgKill(PeripheralDialogState *);
void Timer1MenuToggle(const PeripheralMenuEntry *);
void Timer1DlgUpdate();
void Timer1DlgKill(PeripheralDialogState *);
void Timer2MenuToggle(const PeripheralMenuEntry *);
void Timer2DlgUpdate();
void Timer2DlgKill(PeripheralDialogState *);
void Timer2CCMenuToggle(const PeripheralMenuEntry *);
void Timer2CCDlgUpdate();
void Timer2CCDlgKill(PeripheralDialogState *);
void WatchdogMenuToggle(const PeripheralMenuEntry *);
void WatchdogDlgUpdate();
void WatchdogDlgKill(PeripheralDialogState *);
void Uart0MenuToggle(const PeripheralMenuEntry *);
void Uart0DlgUpdate();
void Uart0DlgKill(PeripheralDialogState *);
void Uart1MenuToggle(const PeripheralMenuEntry *);
void Uart1DlgUpdate();
void Uart1DlgKill(PeripheralDialogState *);
void SpiMenuToggle(const PeripheralMenuEntry *);
void SpiDlgUpdate();
void SpiDlgKill(PeripheralDialogState *);
void MduMenuToggle(const PeripheralMenuEntry *);
void MduDlgUpdate();
void MduDlgKill(PeripheralDialogState *);
void ExtIntMenuToggle(const PeripheralMenuEntry *);
void ExtIntDlgUpdate();
void ExtIntDlgKill(PeripheralDialogState *);
void PmuMenuToggle(const PeripheralMenuEntry *);
void PmuDlgUpdate();
void PmuDlgKill(PeripheralDialogState *);
void I2cmMenuToggle(const PeripheralMenuEntry *);
void I2cmDlgUpdate();
void I2cmDlgKill(PeripheralDialogState *);
void I2csMenuToggle(const PeripheralMenuEntry *);
void I2csDlgUpdate();
void I2csDlgKill(PeripheralDialogState *);

} // namespace agsi
