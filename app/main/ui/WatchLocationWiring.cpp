/*
 * Fills the global ShowWatchLocation callback with a handler that routes a watch mark to one of
 * three memory windows: internal RAM, external RAM or SFR. For each kind, the handler asks the
 * supplied opener to create the window if it is closed, activates its MDI subwindow and then
 * forwards the mark's address and length. A mark whose window is None does nothing.
 */
#include "app/main/ui/WatchLocationWiring.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/debuginfo/WatchLocationMark.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/XramForm.h"

namespace {

// Every subwindow holding a Form is activated in turn, so if several exist, the last one in the
// list ends up active; qobject_cast needs Form to be a QObject type.
template <typename Form> void BringToFront(QMdiArea *area) {
    for (QMdiSubWindow *window : area->subWindowList())
        if (qobject_cast<Form *>(window->widget()) != nullptr) area->setActiveSubWindow(window);
}

} // namespace

void InstallWatchLocation(QMdiArea *area, const std::function<void(WindowKind)> &open) {
    // The area is held as a raw pointer and the opener as a copy, so the handler relies on the
    // area still existing whenever a mark is shown.
    ShowWatchLocation = [area, open](const WatchLocationMark &mark) {
        switch (mark.Window) {
        case LocationWindow::InternalRam:
            if (RamWindow::Open() == nullptr) open(WK_RAM);
            BringToFront<TRamForm>(area);
            // Open() is asked again because the opener may just have created the window; if it
            // still returns null, the mark is dropped.
            if (RamWindow *window = RamWindow::Open()) window->ShowLocation(mark.Address, mark.Length);
            break;
        case LocationWindow::ExternalRam:
            if (XramWindow::Open() == nullptr) open(WK_XRAM);
            BringToFront<TXramForm>(area);
            if (XramWindow *window = XramWindow::Open()) window->ShowLocation(mark.Address, mark.Length);
            break;
        case LocationWindow::Sfr:
            if (SfrWindow::Open() == nullptr) open(WK_SFR);
            BringToFront<TSfrForm>(area);
            if (SfrWindow *window = SfrWindow::Open()) window->ShowLocation(mark.Address, mark.Length);
            break;
        case LocationWindow::None:
            break;
        }
    };
}
