#include "app/debuginfo/ui/SourceWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/SourceText.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/TextUtil.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/main/MainHooks.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "platform/qt/mdi_border.h"

namespace {

// A new source window in the area, showing no file yet.
TSourceForm *NewSourceWindow(QMdiArea *area, const std::function<void()> &closed) {
    auto *form = new TSourceForm;
    QObject::connect(form, &TSourceForm::closed, area, [area, closed] {
        if (closed) QTimer::singleShot(0, area, closed);
    });
    const QSize size = form->size();
    QMdiSubWindow *window = area->addSubWindow(form, MdiBorderFlags(MdiMinimizeMaximizeHelp));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    ShowWithFormPlacement(window);
    return form;
}

// The open source window brought to the front, or nullptr when none is open.
TSourceForm *FrontSourceWindow(QMdiArea *area) {
    if (!SourceWinOpen || SourceForm == nullptr) return nullptr;
    if (auto *window = qobject_cast<QMdiSubWindow *>(SourceForm->parentWidget()))
        area->setActiveSubWindow(window);
    return SourceForm;
}

// A window is made only for a file that is there: the warning shows instead.
bool SourceFileThere(int module) {
    if (LoadSourceText(ModuleSourcePath(module)).Found) return true;
    ShowMissingSource(module);
    return false;
}

} // namespace

TSourceForm *OpenSourceWindow(QMdiArea *area, int module, const std::function<void()> &closed) {
    if (TSourceForm *form = FrontSourceWindow(area)) return form;
    const int first = module >= 0 ? module : 0;
    if (!ModuleTable.empty() && !SourceFileThere(first)) return nullptr;
    TSourceForm *form = NewSourceWindow(area, closed);
    if (!ModuleTable.empty()) form->ShowFile(first);
    form->RunUpdate();
    return form;
}

TSourceForm *ShowSourceFile(QMdiArea *area, int module, const std::function<void()> &closed) {
    // An open window loads the file again, even the one it shows.
    if (TSourceForm *form = FrontSourceWindow(area)) {
        form->ShowFile(module);
        return form;
    }
    if (!SourceFileThere(module)) return nullptr;
    TSourceForm *form = NewSourceWindow(area, closed);
    form->ShowFile(module);
    return form;
}

void FillSourceMenu(QMenu *menu, QMdiArea *area, const std::function<void()> &closed) {
    menu->clear();
    for (const SourceMenuEntry &entry : SourceMenuEntries()) {
        // A "&" in a path is no mnemonic.
        QString caption = QString::fromStdString(entry.Path);
        caption.replace("&", "&&");
        const int module = entry.Module;
        QAction *item = menu->addAction(caption, area, [area, module, closed] {
            ShowSourceFile(area, module, closed);
            CallHook(MainHooks.SourceBreakpointsChanged);
        });
        item->setData(module);
    }
}

void SourceWindowRunUpdate() {
    if (SourceWinOpen && SourceForm != nullptr) SourceForm->RunUpdate();
}

void InstallSourceWindowHooks() {
    MainHooks.WindowBuilt[WK_SOURCE] = true;
    MainHooks.WindowBuilt[WK_SYMBOL] = true;
    MainHooks.SourceBreakpointsChanged = [] {
        if (SourceWinOpen && SourceForm != nullptr) SourceForm->BreakpointsChanged();
    };
    EditorHooks.SourceRunUpdate = [] { SourceWindowRunUpdate(); };
}

void ShowSourceAddress(QMdiArea *area, std::uint32_t address, const std::function<void()> &closed) {
    const SourceLocation at = LineOfLineStart(address);
    if (!at.Valid()) {
        // A line of a module left out for its missing source says so, as a missing file of a
        // module does.
        const auto missing = MissingSourceLines.find(address);
        if (missing != MissingSourceLines.end()) ShowMissingSourceFile(missing->second);
        return;
    }
    TSourceForm *form = FrontSourceWindow(area);
    if (form == nullptr) {
        if (!SourceFileThere(at.Module)) return;
        form = NewSourceWindow(area, closed);
    }
    // Loads the module's file when another is on show: a missing one is reported there, once.
    form->SetHighlightLine(address);
}
