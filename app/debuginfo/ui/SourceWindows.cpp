#include "app/debuginfo/ui/SourceWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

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

TSourceForm *OpenSourceWindow(QMdiArea *area, int module, const std::function<void()> &closed) {
    if (SourceWinOpen && SourceForm != nullptr) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(SourceForm->parentWidget()))
            area->setActiveSubWindow(window);
        if (module >= 0 && module != ShownModule) SourceForm->ShowFile(module);
        return SourceForm;
    }
    // A window is made only for a file that is there.
    const int first = module >= 0 ? module : 0;
    if (!ModuleTable.empty() && !LoadSourceText(ModuleSourcePath(first)).Found) {
        ShowMissingSource(first);
        return nullptr;
    }
    auto *form = new TSourceForm;
    QObject::connect(form, &TSourceForm::closed, area, [area, closed] {
        if (closed) QTimer::singleShot(0, area, closed);
    });
    const QSize size = form->size();
    QMdiSubWindow *window = area->addSubWindow(form, MdiBorderFlags(MdiMinimizeMaximizeHelp));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    ShowWithFormPlacement(window);
    if (!ModuleTable.empty()) form->ShowFile(module >= 0 ? module : 0);
    form->RunUpdate();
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
            OpenSourceWindow(area, module, closed);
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
    if (!at.Valid()) return;
    if (TSourceForm *form = OpenSourceWindow(area, at.Module, closed)) form->SetHighlightLine(address);
}
