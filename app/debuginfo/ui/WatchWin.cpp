#include "app/debuginfo/ui/WatchWin.h"

#include <filesystem>

#include <QActionGroup>
#include <QCloseEvent>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/main/HelpTopics.h"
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
    grid_->setColumnWidth(0, 10);
    resize(400, 150);

    grid_->Toggle = [this] {
        if (ToggleLegacyRow(std::uint32_t(grid_->currentRow() + 1))) RunUpdate();
    };
    grid_->CycleKey = [this] {
        if (CycleLegacyFormat(Selected())) RunUpdate();
    };
    grid_->DeleteKey = [this] {
        DeleteLegacyRow(std::uint32_t(grid_->currentRow() + 1));
        RunUpdate();
    };
    connect(grid_, &QWidget::customContextMenuRequested, this, &TWatchForm::ShowPopup);

    if (!watchFile_.empty() && std::filesystem::exists(watchFile_)) LoadWatchList(watchFile_);
    WatchForm = this;
    WatchWinOpen = true;
    // The cell editors refresh this window on OK.
    EditorHooks.WatchRunUpdate = [this] { RunUpdate(); };
    RunUpdate();
}

TWatchForm::~TWatchForm() {
    if (WatchForm == this) {
        WatchForm = nullptr;
        WatchWinOpen = false;
        EditorHooks.WatchRunUpdate = nullptr;
    }
}

LegacyWatchItem TWatchForm::Selected() const {
    const int row = grid_->currentRow();
    return row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)].Item : LegacyWatchItem{};
}

void TWatchForm::RunUpdate() {
    FetchLegacyWatchFromBoard();
    ShowWatchValues();
}

void TWatchForm::ShowWatchValues() {
    const QString point = QLocale().decimalPoint();
    rows_ = BuildLegacyWatchRows(point.isEmpty() ? '.' : point[0].toLatin1());
    const int selected = grid_->currentRow();
    grid_->SetRows(int(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const LegacyWatchRow &r = rows_[i];
        grid_->SetRow(int(i), r.Mark, r.Name, r.Value, r.Address, r.Memory, r.Type);
    }
    grid_->FitColumns();
    if (selected >= 0 && selected < grid_->rowCount()) grid_->selectRow(selected);
}

void TWatchForm::ShowPopup(const QPoint &at) {
    popup_->clear();
    const LegacyWatchItem item = Selected();
    const std::uint8_t code = LegacyItemType(item);
    popup_->addAction("Delete", [this] {
        DeleteLegacyRow(std::uint32_t(grid_->currentRow() + 1));
        RunUpdate();
    });
    popup_->addAction("Clear all symbols", [this] {
        LegacyWatches = {};
        RunUpdate();
    });
    popup_->addAction("Save to file...", [this] {
        const std::string path = ChooseWatchFileToSave(this);
        if (!path.empty()) SaveWatchList(path);
    });
    popup_->addAction("Load from file...", [this] {
        const std::string path = ChooseWatchFileToLoad(this);
        if (!path.empty() && std::filesystem::exists(path)) LoadWatchList(path);
        RunUpdate();
    });
    QMenu *format = popup_->addMenu("Display format");
    format->setEnabled(code >= T_SCHAR && code <= T_FLOAT);
    auto *group = new QActionGroup(format);
    const char *names[] = {"Default", "Hex", "Binary"};
    for (std::uint8_t f = AS_DEFAULT; f <= AS_BIN; ++f) {
        QAction *action = format->addAction(names[f], [this, item, f] {
            if (SetLegacyFormat(item, f)) RunUpdate();
        });
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setChecked(format->isEnabled() && LegacyFormat(item) == f);
        if (f == AS_BIN) action->setEnabled(code >= T_SCHAR && code <= T_UINT);
    }
    popup_->popup(grid_->viewport()->mapToGlobal(at));
}

void TWatchForm::closeEvent(QCloseEvent *event) {
    if (WatchForm == this) EditorHooks.WatchRunUpdate = nullptr;
    if (!watchFile_.empty()) SaveWatchList(watchFile_);
    emit closed();
    event->accept();
}
