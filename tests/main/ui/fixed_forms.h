#pragma once
// The forms the program gives a fixed size and the windows the user sizes, as a user opens them over the
// main window with the demo open: a table that the form tests share.

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/disasm/ui/PrgGotoAddrForm.h"
#include "app/link/FlashSettings.h"
#include "app/link/ui/FlashSettingsForm.h"
#include "app/link/ui/ProgressForm.h"
#include "app/main/DebugCommands.h"
#include "app/main/FlashDeviceSelection.h"
#include "app/main/FormPlacement.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/main/ui/SettingsForm.h"
#include "app/main/ui/WizardForm.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/ui/BreakForm.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/UartTermSettingsForm.h"
#include "app/windows/ui/XramGotoForm.h"
#include "app/windows/ui/XramPageForm.h"
#include "tests/main/ui/wait_for.h"

namespace main_test {

struct FormCase {
    const char *name;
    QSize given; // a window the user sizes: of its frame
    // Opens the form over the main window with the demo open.
    std::function<QWidget *(QWidget *mainWindow)> open;
    // Its views in turn (a dialog's pages, a box's captions): how many, and showing one.
    std::function<int(QWidget *form)> views = [](QWidget *) { return 1; };
    std::function<void(QWidget *form, int view)> show = [](QWidget *, int) {};
    bool fixed = true;  // false: a window of the main window's area, which the user sizes
    bool window = true; // false: the program shows it only as a part of the main window
};

// What the user sees of a form: its window in the main window's area, or the form itself.
inline QWidget *Outer(QWidget *form) {
    auto *window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return window != nullptr ? static_cast<QWidget *>(window) : form;
}

// Opens a window as its menu item does; its form.
inline QWidget *OpenFromMenu(QWidget *mainWindow, WindowKind kind) {
    auto *main = static_cast<TMainForm *>(mainWindow);
    main->OpenWindow(kind);
    const QList<QMdiSubWindow *> windows = main->Mdi()->subWindowList(QMdiArea::CreationOrder);
    return windows.isEmpty() ? nullptr : windows.back()->widget();
}

// The trace window over a few traced steps.
inline QWidget *OpenTraceOfSteps(QWidget *mainWindow) {
    auto *main = static_cast<TMainForm *>(mainWindow);
    if (!SoftwareTraceEnabled) main->Action(CTL_TRACE_ENABLE)->trigger();
    for (int step = 0; step < 3; ++step) {
        main->Action(CTL_STEP_INTO)->trigger();
        if (!WaitFor([] { return !CommandRunning(); })) return nullptr;
    }
    return OpenFromMenu(mainWindow, WK_TRACE);
}

// The watch window of the default symbol model (the demo's program gives the legacy one), watching a
// variable of a long name.
inline QWidget *OpenDefaultWatch(QWidget *mainWindow) {
    WatchType watch;
    watch.Name = "received_characters_count";
    watch.Address = 0x30;
    watch.TypeCode = T_UINT;
    watch.Space = MS_DATA;
    WatchDebugList = {watch};
    const bool legacy = LegacySymbolMode;
    LegacySymbolMode = false;
    QWidget *form = OpenFromMenu(mainWindow, WK_WATCH);
    LegacySymbolMode = legacy;
    return form;
}

// The flash-device editor on the device of most sectors in the table.
inline QWidget *OpenFlashSettings(QWidget *mainWindow) {
    FlashEditIndex = -1;
    for (int i = 0; i < int(FlashDevices.size()); ++i)
        if (FlashEditIndex < 0 ||
            FlashDevices[size_t(i)].SectorCount > FlashDevices[size_t(FlashEditIndex)].SectorCount)
            FlashEditIndex = i;
    auto *form = new TFlashSettingsForm(FlashFolder(), mainWindow);
    form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

template <class Form> Form *As(QWidget *form) {
    return static_cast<Form *>(form);
}

inline const char *const ProgressCaptions[] = {
    "Clear Flash Lock-Bits. Please wait...", "Program memory download. Please wait...",
    "Flash memory verify. Please wait...", "Bank 15 download. Please wait..."};

inline const std::vector<FormCase> &Forms() {
    static const std::vector<FormCase> forms = {
        {"settings dialog",
         {592, 433},
         [](QWidget *main) { return ShowSettingsForm(main, 0); },
         // Its six pages, then the CPU page with each core chosen.
         [](QWidget *) { return 6 + int(CoreDescriptions.size()); },
         [](QWidget *form, int view) {
             auto *settings = As<TSettingsForm>(form);
             settings->SettingsPages->setCurrentIndex(view < 6 ? view : 1);
             if (view < 6) return;
             settings->CpuListComboBox->setCurrentIndex(view - 6);
             emit settings->CpuListComboBox->activated(view - 6);
         }},
        {"new-project wizard",
         {472, 333},
         [](QWidget *main) { return ShowWizardForm(main); },
         [](QWidget *form) { return As<TWizardForm>(form)->Pages->count(); },
         [](QWidget *form, int view) { As<TWizardForm>(form)->Pages->setCurrentIndex(view); }},
        {"hardware breakpoint dialog", {414, 321}, [](QWidget *) { return new TBreakForm; }},
        {"internal memory cell editor",
         {328, 253},
         [](QWidget *main) { return OpenCellEditor(CellKind::Ram, 0x10, main); }},
        {"external memory cell editor",
         {328, 253},
         [](QWidget *main) { return OpenCellEditor(CellKind::Xram, 0x0000, main); }},
        {"SFR editor", {328, 253}, [](QWidget *main) { return OpenCellEditor(CellKind::Sfr, 0x81, main); }},
        {"program window's go-to dialog",
         {180, 53},
         [](QWidget *main) { return new TPrgGotoAddrForm(main, 0, CodeMemory.size()); }},
        {"external memory go-to dialog", {180, 53}, [](QWidget *main) { return new TXRAMGotoForm(main); }},
        {"external memory page dialog", {242, 93}, [](QWidget *) { return ShowXramPageForm(nullptr); }},
        {"UART 0 terminal settings",
         {253, 232},
         [](QWidget *main) { return new TUart0TermSettingsForm(main); }},
        {"UART 1 terminal settings",
         {253, 232},
         [](QWidget *main) { return new TUart1TermSettingsForm(main); }},
        {"progress box",
         {360, 80},
         [](QWidget *) { return new TProgressForm; },
         [](QWidget *) { return int(std::size(ProgressCaptions)); },
         [](QWidget *form, int view) { As<TProgressForm>(form)->SetCaption(ProgressCaptions[view]); }},
        {.name = "registers panel",
         .given = {240, 553},
         .open =
             [](QWidget *) {
                 auto *panel = new TRegsFrame;
                 panel->setAttribute(Qt::WA_DeleteOnClose);
                 return panel;
             },
         .window = false},
        {"splash",
         {512, 239},
         [](QWidget *) {
             auto *splash = new TLogoForm;
             splash->setAttribute(Qt::WA_DeleteOnClose);
             return splash;
         }},
        {"flash-device editor", {}, OpenFlashSettings},
        {.name = "interrupt window",
         .given = {280, 100},
         .open = [](QWidget *main) { return OpenFromMenu(main, WK_INT); },
         .fixed = false},
        {.name = "internal memory window",
         .given = {MinFormWidth, 300},
         .open = [](QWidget *main) { return OpenFromMenu(main, WK_RAM); },
         .fixed = false},
        {.name = "SFR window",
         .given = {MinFormWidth, 300},
         .open = [](QWidget *main) { return OpenFromMenu(main, WK_SFR); },
         .fixed = false},
        {.name = "external memory window",
         .given = {650, 310},
         .open = [](QWidget *main) { return OpenFromMenu(main, WK_XRAM); },
         .fixed = false},
        {.name = "trace window", .given = {280, 500}, .open = OpenTraceOfSteps, .fixed = false},
        {.name = "watch window",
         .given = {400, 150},
         .open = [](QWidget *main) { return OpenFromMenu(main, WK_WATCH); },
         .fixed = false},
        {.name = "watch window of the default symbols",
         .given = {400, 150},
         .open = OpenDefaultWatch,
         .fixed = false},
    };
    return forms;
}

} // namespace main_test
