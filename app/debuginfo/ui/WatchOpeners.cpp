/*
 * Opens, focuses and refreshes the single watch window, choosing the legacy TWatchForm or the
 * default TWatchDebugForm by LegacySymbolMode. The forms register themselves in the globals
 * WatchForm, WatchDebugForm and WatchWinOpen, and every function here checks those before calling
 * a form. Each new grid has its drop hooks wired to the SymbolExplorer global.
 */
#include "app/debuginfo/ui/WatchOpeners.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/HelpTopics.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/qt/mdi_border.h"

std::string WatchDebugFileName(const std::string &projectFile) {
    // With no project file the result is "", which the default form takes as having no watch file.
    if (projectFile.empty()) return "";
    const std::size_t slash = projectFile.find_last_of('/');
    const std::size_t dot = projectFile.find_last_of('.');
    // A dot counts only after the last slash: "/x/app.prj" gives "/x/app.wch", while "/a.b/app"
    // gives "/a.b/app.wch".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? projectFile.substr(0, dot) : projectFile) + ".wch";
}

namespace {

// The grid takes what the open explorer's tree drags, as the explorer says.
void AcceptExplorerDrops(WatchGrid *grid) {
    grid->CanDrop = [](const QMimeData *data) {
        // The explorer is looked up at drag time, so a grid opened before any explorer exists
        // takes drops once one does.
        return SymbolExplorer != nullptr && SymbolExplorer->DragAccepted(data);
    };
    grid->Dropped = [] {
        if (SymbolExplorer != nullptr) SymbolExplorer->DropSelected();
    };
}

} // namespace

QWidget *OpenWatchForm(QMdiArea *area) {
    QWidget *open =
        LegacySymbolMode ? static_cast<QWidget *>(WatchForm) : static_cast<QWidget *>(WatchDebugForm);
    // When the model's form is already open it is only activated, and nullptr tells the caller
    // that nothing new was made.
    if (WatchWinOpen && open != nullptr) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(open->parentWidget()))
            area->setActiveSubWindow(window);
        return nullptr;
    }
    const std::string project = ProjectSettings.ProjectFile;
    QWidget *form;
    if (LegacySymbolMode) {
        // The legacy window's file name comes from ProjectWatchFileName; with no project it gets
        // "".
        auto *legacy = new TWatchForm(project.empty() ? "" : ProjectWatchFileName(project));
        legacy->setProperty(FormPlacementSectionProperty, "NewWatchWin");
        AcceptExplorerDrops(legacy->Grid());
        form = legacy;
    } else {
        auto *debug = new TWatchDebugForm(WatchDebugFileName(project));
        AcceptExplorerDrops(debug->Grid());
        form = debug;
    }
    form->setProperty(HelpContextProperty, WatchHelpContext);
    const QSize size = form->size();
    QMdiSubWindow *window =
        area->addSubWindow(form, LegacySymbolMode ? Qt::WindowFlags() : MdiBorderFlags(MdiMinimizeHelp));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The form's size is read before it is wrapped and then applied to the sub-window.
    window->resize(size);
    ShowWithFormPlacement(window);
    return form;
}

void RefreshWatchWindow() {
    if (!WatchWinOpen) return;
    if (WatchForm != nullptr) WatchForm->RunUpdate();
    if (WatchDebugForm != nullptr) WatchDebugForm->RunUpdate();
}

void ResetWatchWindow() {
    if (!WatchWinOpen) return;
    // Only the default form has a reset step; the legacy window keeps showing its values.
    if (WatchDebugForm != nullptr) WatchDebugForm->ResetUpdate();
}

void ShowAutoRefreshedWatches() {
    if (!WatchWinOpen) return;
    if (WatchForm != nullptr) WatchForm->ShowWatchValues();
    if (WatchDebugForm != nullptr) WatchDebugForm->ShowReadValues();
}
