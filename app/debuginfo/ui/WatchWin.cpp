/*
 * Shows the legacy model's watches in a WatchGrid and turns the grid's keys, double-clicks and
 * popup into edits of LegacyWatches through the LegacyWatch functions. The form registers as
 * WatchForm and sets WatchWinOpen when built, and the destructor clears both only if it is still
 * the registered form. remembered_ holds the item under the selection; RunUpdate rebuilds rows
 * without changing it, so popup commands act on the item last clicked. The watch file is loaded on
 * open and saved on close.
 */
#include "app/debuginfo/ui/WatchWin.h"

#include <filesystem>

#include <QActionGroup>
#include <QCloseEvent>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/main/HelpTopics.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"

TWatchForm *WatchForm = nullptr;

TWatchForm::TWatchForm(const std::string &watchFile, QWidget *parent)
    : QWidget(parent),
      grid_(new WatchGrid(
          {" ", "   Name   ", "   Value   ", "   Address   ", "   Memory   ", "   Type   ", ""}, this)),
      popup_(new QMenu(this)), watchFile_(watchFile) {
    setWindowTitle("Watch Variables");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(HelpContextProperty, WatchHelpContext);
    grid_->setObjectName("WatchGrid");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    // Narrows the mark column below the grid's default width of 18.
    grid_->setColumnWidth(0, 10);
    resize(400, 150);

    grid_->Toggle = [this] {
        // Grid rows count from 0 and legacy rows from 1, hence the +1; with no current row (-1)
        // the legacy row passed is 0.
        if (ToggleLegacyRow(std::uint32_t(grid_->currentRow() + 1))) RunUpdate();
    };
    grid_->CycleKey = [this] {
        if (CycleLegacyFormat(remembered_)) RunUpdate();
    };
    grid_->DeleteKey = [this] { DeleteSelected(); };
    connect(grid_, &QWidget::customContextMenuRequested, this, &TWatchForm::ShowPopup);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { Remember(); });

    // A watch file that does not exist yet is skipped, leaving the list as it is.
    if (!watchFile_.empty() && std::filesystem::exists(watchFile_)) LoadWatchList(watchFile_);
    WatchForm = this;
    WatchWinOpen = true;
    // The cell editors refresh this window on OK.
    EditorHooks.WatchRunUpdate = [this] { RunUpdate(); };
    RunUpdate();
    Remember();
}

TWatchForm::~TWatchForm() {
    if (WatchForm == this) {
        WatchForm = nullptr;
        WatchWinOpen = false;
        EditorHooks.WatchRunUpdate = nullptr;
    }
}

namespace {
// The first character of the locale's decimal point as Latin-1, or '.' when the locale gives none.
char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? '.' : point[0].toLatin1();
}
} // namespace

void TWatchForm::Remember() {
    remembered_ = LegacyItemAtRow(std::uint32_t(grid_->currentRow() + 1));
}

void TWatchForm::DeleteSelected() {
    const int row = grid_->currentRow() + 1;
    DeleteLegacyRow(std::uint32_t(row));
    RunUpdate();
    // Deleting legacy row r, which is grid row r-1, selects grid row r-2, the row above. For
    // example, deleting legacy row 3 selects grid row 1. Deleting row 1 leaves the selection to
    // the grid.
    if (row >= 2) grid_->selectRow(row - 2);
    // The deleted item must not stay remembered.
    remembered_ = {};
}

void TWatchForm::RunUpdate() {
    // A rebuild keeps the remembered item; only a click or a move of the selection changes it.
    const QSignalBlocker keep(grid_);
    rows_ = BuildLegacyWatchRows(DecimalSeparator(), true);
    const int selected = grid_->currentRow();
    grid_->SetRows(int(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const LegacyWatchRow &r = rows_[i];
        grid_->SetRow(int(i), r.Mark, r.Name, r.Value, r.Address, r.Memory, r.Type);
    }
    grid_->FitColumns();
    // The same index is selected again if it is still in range; rowCount includes the blank row
    // kept for an empty list.
    if (selected >= 0 && selected < grid_->rowCount()) grid_->selectRow(selected);
    // While a command has the model the rows came without values: it hands the model over for them.
    if (WatchValuesOwed())
        ReadModelInHandOver([] {
            // The callback finds the form through the global WatchForm rather than this, so a form
            // closed before the hand-over is not touched.
            if (WatchForm != nullptr) WatchForm->RunUpdate();
        });
}

void TWatchForm::ShowAddedWatch() {
    RunUpdate();
    const QSignalBlocker keep(grid_);
    // Selecting with signals blocked keeps remembered_ unchanged.
    grid_->selectRow(grid_->rowCount() - 1);
}

void TWatchForm::ShowWatchValues() {
    for (const LegacyWatchValue &v : LegacyWatchValues(DecimalSeparator()))
        if (v.Row >= 1 && int(v.Row) <= grid_->rowCount() && grid_->item(int(v.Row) - 1, 2) != nullptr)
            grid_->item(int(v.Row) - 1, 2)
                ->setText(QString::fromLatin1(v.Text.data(), qsizetype(v.Text.size())));
}

void TWatchForm::ShowPopup(const QPoint &at) {
    popup_->clear();
    // Copied by value, so the format actions keep acting on the item the popup was opened for.
    const LegacyWatchItem item = remembered_;
    const std::uint8_t code = LegacyItemType(item);
    popup_->addAction("Delete", [this] { DeleteSelected(); });
    popup_->addAction("Clear all symbols", [this] {
        LegacyWatches = {};
        RunUpdate();
        remembered_ = {};
    });
    popup_->addAction("Save to file...", [this] {
        const std::string path = ChooseWatchFileToSave(this);
        if (!path.empty()) SaveWatchList(path);
    });
    popup_->addAction("Load from file...", [this] {
        const std::string path = ChooseWatchFileToLoad(this);
        if (!path.empty() && std::filesystem::exists(path)) LoadWatchList(path);
        RunUpdate();
        remembered_ = {};
    });
    QMenu *format = popup_->addMenu("Display format");
    // The format submenu is enabled only for type codes T_SCHAR through T_FLOAT, and "Binary" only
    // up to T_UINT.
    format->setEnabled(code >= T_SCHAR && code <= T_FLOAT);
    auto *group = new QActionGroup(format);
    const char *names[] = {"Default", "Hex", "Binary"};
    for (std::uint8_t f = AS_DEFAULT; f <= AS_BIN; ++f) {
        // names[f] is indexed by the format code itself.
        QAction *action = format->addAction(names[f], [this, item, f] {
            if (SetLegacyFormat(item, f)) RunUpdate();
        });
        action->setCheckable(true);
        action->setActionGroup(group);
        // An entry is checked only while the submenu is enabled.
        action->setChecked(format->isEnabled() && LegacyFormat(item) == f);
        if (f == AS_BIN) action->setEnabled(code >= T_SCHAR && code <= T_UINT);
    }
    popup_->popup(grid_->viewport()->mapToGlobal(at));
}

void TWatchForm::closeEvent(QCloseEvent *event) {
    if (WatchForm == this) EditorHooks.WatchRunUpdate = nullptr;
    // The list is saved to the project's watch file on close; with no file it is not saved.
    if (!watchFile_.empty()) SaveWatchList(watchFile_);
    event->accept();
}
