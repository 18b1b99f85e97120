/*
 * The "Watch Variables" window over the shared WatchDebugList: the grid's keys and the popup edit
 * that list, and each edit ends with WatchDisplay, which rebuilds every grid row from the list.
 * Values arrive in two steps: FetchWatchDebugFromBoard brings the watched memory in, and
 * WatchDebugRunUpdate rereads the rows and reports which ones changed, which are painted red. The
 * constructor registers the form in WatchDebugForm and WatchWinOpen and hooks the editors'
 * refresh, and the destructor undoes this only while still registered. Closing saves the list to
 * the project's watch file and empties it.
 */
#include "app/debuginfo/ui/WatchDebugWin.h"

#include <filesystem>

#include <QActionGroup>
#include <QCloseEvent>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchLocationMark.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/WatchText.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/main/HelpTopics.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"

TWatchDebugForm *WatchDebugForm = nullptr;

namespace {

char DecimalSeparator() {
    // The locale's first decimal-point character, or '.' when the locale gives none.
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? '.' : s[0].toLatin1();
}

} // namespace

TWatchDebugForm::TWatchDebugForm(const std::string &watchFile, QWidget *parent)
    : QWidget(parent), grid_(new WatchGrid({"", "Name", "Value", "Address", "Memory", "Type", ""}, this)),
      popup_(new QMenu(this)), watchFile_(watchFile) {
    setWindowTitle("Watch Variables");
    setAttribute(Qt::WA_DeleteOnClose);
    grid_->setObjectName("WatchDebugGrid");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    resize(400, 150);

    grid_->Toggle = [this] {
        const int row = SelectedWatch();
        // Redrawn only when the expansion actually changed.
        if (row >= 0 && ToggleWatchExpansion(std::size_t(row))) ShowNewRows();
    };
    grid_->CycleKey = [this] {
        if (SelectedWatch() < 0) return;
        CycleWatchDisplayFormat(std::size_t(SelectedWatch()));
        WatchDisplay();
    };
    grid_->DeleteKey = [this] {
        if (SelectedWatch() < 0) return;
        DeleteWatchRow(std::size_t(SelectedWatch()));
        WatchDisplay();
    };
    connect(grid_, &QWidget::customContextMenuRequested, this, &TWatchDebugForm::ShowPopup);

    WatchDebugForm = this;
    WatchWinOpen = true;
    // The cell editors refresh this window on OK.
    EditorHooks.WatchRunUpdate = [this] { RunUpdate(); };
    // A missing watch file leaves WatchDebugList as it was.
    if (!watchFile_.empty() && std::filesystem::exists(watchFile_)) LoadWatchDebugList(watchFile_);
    ShowStoredValues();
}

TWatchDebugForm::~TWatchDebugForm() {
    // Another window registered meanwhile keeps the globals and the hook.
    if (WatchDebugForm == this) {
        WatchDebugForm = nullptr;
        WatchWinOpen = false;
        EditorHooks.WatchRunUpdate = nullptr;
    }
}

void TWatchDebugForm::ShowStoredValues() {
    // The memory the rows cover comes along, so that the next RunUpdate compares with the target.
    FetchWatchDebugFromBoard();
    // Shows the stored values without WatchDebugRunUpdate, so nothing is reread or marked.
    WatchDisplay();
}

int TWatchDebugForm::SelectedWatch() const {
    const int row = grid_->currentRow();
    // The grid's row can outlast the list (during a rebuild, or with no selection), so anything
    // outside the list gives -1.
    return row >= 0 && std::size_t(row) < WatchDebugList.size() ? row : -1;
}

void TWatchDebugForm::WatchDisplay() {
    // The selection is kept by index: after a deletion the next row takes its place, and a row
    // beyond the new end leaves nothing selected.
    const int selected = grid_->currentRow();
    grid_->SetRows(int(WatchDebugList.size()));
    for (std::size_t i = 0; i < WatchDebugList.size(); ++i) {
        const WatchCells c = WatchDebugCells(WatchDebugList[i], DecimalSeparator());
        grid_->SetRow(int(i), c.Mark, c.Name, c.Value, c.Address, c.Memory, c.Type, false,
                      WatchDebugList[i].ScopePath);
    }
    grid_->FitColumns();
    if (selected >= 0 && selected < grid_->rowCount()) grid_->selectRow(selected);
}

void TWatchDebugForm::ShowNewRows() {
    // The new rows were read from the images, which a hardware project must bring from the board first.
    if (FetchWatchDebugFromBoard()) WatchDebugRunUpdate();
    WatchDisplay();
    // While a command has the model the new rows came without values: it hands the model over for them.
    if (WatchValuesOwed())
        ReadModelInHandOver([] {
            // Looks the window up again instead of capturing this, so the callback does nothing
            // once the window has closed.
            if (WatchDebugForm != nullptr) WatchDebugForm->ShowValues(false);
        });
}

void TWatchDebugForm::Refresh(bool markChanges) {
    // Guards against stale values shown as current: a hardware project reads the watched memory from
    // the board at every update (and after an add or unfold), since a command's read-back leaves
    // external memory outside the external-memory window as it was before the command.
    FetchWatchDebugFromBoard();
    ShowValues(markChanges);
}

void TWatchDebugForm::ShowValues(bool markChanges) {
    const std::vector<bool> changed = WatchDebugRunUpdate();
    WatchDisplay();
    // Column 2 is Value. Red is applied after WatchDisplay, which rebuilds the rows.
    for (std::size_t i = 0; markChanges && i < changed.size(); ++i)
        if (changed[i]) grid_->item(int(i), 2)->setForeground(QBrush(Qt::red));
}

void TWatchDebugForm::RunUpdate() {
    Refresh(true);
}
void TWatchDebugForm::ResetUpdate() {
    Refresh(false);
}
void TWatchDebugForm::ShowReadValues() {
    ShowValues(true);
}

void TWatchDebugForm::ShowPopup(const QPoint &at) {
    // The menu is built anew on each opening, and every action keeps the row that was selected at
    // that moment.
    popup_->clear();
    const int row = SelectedWatch();
    popup_->addAction("Delete", [this, row] {
        if (row < 0) return;
        DeleteWatchRow(std::size_t(row));
        WatchDisplay();
    });
    popup_->addAction("Clear all symbols", [this] {
        WatchDebugList.clear();
        WatchDisplay();
    });
    popup_->addAction("Save to file..", [this] {
        const std::string path = ChooseWatchFileToSave(this);
        if (!path.empty()) SaveWatchDebugList(path);
    });
    popup_->addAction("Load from file..", [this] {
        const std::string path = ChooseWatchFileToLoad(this);
        if (path.empty() || !std::filesystem::exists(path)) return;
        LoadWatchDebugList(path);
        ShowStoredValues();
    });
    QMenu *format = popup_->addMenu("Display format           /");
    const bool scalar = row >= 0 && WatchDebugList[std::size_t(row)].TypeCode != T_POINTERS &&
                        WatchDebugList[std::size_t(row)].TypeCode != T_ARRAYS &&
                        WatchDebugList[std::size_t(row)].TypeCode != T_STRUCTURE;
    // Pointers, arrays and structures get no format menu; for a bit row only Default is enabled.
    // names is indexed by the format value itself.
    format->setEnabled(scalar);
    auto *group = new QActionGroup(format);
    const char *names[] = {"Default", "Hex", "Binary"};
    for (std::uint8_t f = AS_DEFAULT; f <= AS_BIN; ++f) {
        QAction *item = format->addAction(names[f], [this, row, f] {
            SetWatchDisplayFormat(std::size_t(row), f);
            WatchDisplay();
        });
        item->setCheckable(true);
        item->setActionGroup(group);
        if (scalar) {
            item->setChecked(WatchDebugList[std::size_t(row)].DisplayFormat == f);
            item->setEnabled(f == AS_DEFAULT || WatchDebugList[std::size_t(row)].TypeCode != T_BIT);
        }
    }
    popup_->addAction("Show Location", [row] {
        // Does nothing unless the hook is installed and the row's location names a window.
        if (row < 0 || !ShowWatchLocation) return;
        const WatchLocationMark mark = WatchRowLocation(WatchDebugList[std::size_t(row)]);
        if (mark.Window != LocationWindow::None) ShowWatchLocation(mark);
    });
    popup_->popup(grid_->viewport()->mapToGlobal(at));
}

void TWatchDebugForm::closeEvent(QCloseEvent *event) {
    // The list is saved before it is cleared; both happen on every close.
    if (WatchDebugForm == this) EditorHooks.WatchRunUpdate = nullptr;
    if (!watchFile_.empty()) SaveWatchDebugList(watchFile_);
    WatchDebugList.clear();
    event->accept();
}
