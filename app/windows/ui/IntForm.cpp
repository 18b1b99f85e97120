/*
 * Shows an IntWindow as a Qt form: a table with one row per entry of the window's Cells, above a
 * bar with one checkbox in an "EA" panel and three label-and-checkbox pairs beside it. Row changes
 * go to the window through SelectRow, and checkbox clicks go through ClickBox. Sync copies the
 * window's texts, colours, highlighted row, labels and checked states back into the widgets. The
 * window also calls Sync through its Repaint callback, which the constructor sets and the
 * destructor clears.
 */
#include "app/windows/ui/IntForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/qt/form_size.h"

// window_ is made in the initializer list, before the body reads Cells.size() for the grid's row
// count; that count is fixed here and never changed afterwards.
TIntForm::TIntForm(QWidget *parent) : QWidget(parent), window_(std::make_unique<IntWindow>()) {
    setObjectName("TIntForm");
    setWindowTitle("Interrupts Configuration System");
    setAttribute(Qt::WA_DeleteOnClose);
    // At least 280 x 100, grown where the grid's columns and the bottom bar need more at this platform's
    // fonts.
    SetLeastSize(this, {280, 100});
    resize(298, 243);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    grid_ = new QTableWidget(int(window_->Cells.size()), IntWindow::Columns, this);
    grid_->setObjectName("IntGrid");
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(17);
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < IntWindow::Columns; ++c)
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(IntWindow::Headings[c]));
    // Every cell gets an item now, so Sync can set texts through item(r, c) without creating any;
    // column 0 is right-aligned and the rest are centred.
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = 0; c < IntWindow::Columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(c == 0 ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::Alignment(Qt::AlignCenter));
            grid_->setItem(r, c, item);
        }
    KeepColumnsWhole(grid_);
    layout->addWidget(grid_);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // Qt rows count from 0 and the window's from 1, so grid row 0 selects row 1. Row -1,
        // meaning no current cell, is ignored, and so is any change made while Sync runs.
        if (!syncing_ && row >= 0) window_->SelectRow(row + 1);
    });

    auto *bar = new QWidget(this);
    bar->setFixedHeight(32);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    auto *eaPanel = new QFrame(bar);
    eaPanel->setFrameShape(QFrame::Panel);
    eaPanel->setFrameShadow(QFrame::Sunken);
    auto *eaLayout = new QHBoxLayout(eaPanel);
    eaLayout->setContentsMargins(4, 0, 4, 0);
    eaLayout->addWidget(new QLabel("EA", eaPanel));
    auto *bitsPanel = new QFrame(bar);
    bitsPanel->setFrameShape(QFrame::Panel);
    bitsPanel->setFrameShadow(QFrame::Sunken);
    auto *bitsLayout = new QHBoxLayout(bitsPanel);
    bitsLayout->setContentsMargins(4, 0, 4, 0);
    const char *labelNames[] = {"RequestLabel", "EnableLabel", "PriorityLabel"};
    // Box 0 sits alone in the EA panel, and each later box i follows labels_[i - 1] in the bits
    // panel; for example, i = 2 gives the EnableLabel label, then box 2.
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (i > 0) {
            labels_[i - 1] = new QLabel(bitsPanel);
            labels_[i - 1]->setObjectName(labelNames[i - 1]);
            labels_[i - 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bitsLayout->addWidget(labels_[i - 1]);
        }
        boxes_[i] = new QCheckBox(i == 0 ? static_cast<QWidget *>(eaPanel) : bitsPanel);
        boxes_[i]->setObjectName(QString::fromStdString(window_->Boxes[i].Name));
        (i == 0 ? eaLayout : bitsLayout)->addWidget(boxes_[i]);
        // clicked fires only on user input, not on the setChecked calls in Sync, so syncing back
        // does not loop; Sync then shows whatever state ClickBox left.
        connect(boxes_[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            window_->ClickBox(i, checked);
            Sync();
        });
    }
    barLayout->addWidget(eaPanel);
    barLayout->addWidget(bitsPanel);
    barLayout->addStretch();
    layout->addWidget(bar);
    window_->Repaint = [this] { Sync(); };
    Sync();
}

TIntForm::~TIntForm() {
    window_->Repaint = nullptr;
}

void TIntForm::Sync() {
    syncing_ = true;
    const IntWindow &w = *window_;
    for (int r = 0; r < grid_->rowCount() && size_t(r) < w.Cells.size(); ++r)
        for (int c = 0; c < IntWindow::Columns; ++c) {
            QTableWidgetItem *item = grid_->item(r, c);
            const IntCell &cell = w.Cells[size_t(r)][size_t(c)];
            item->setText(QString::fromStdString(cell.Text));
            item->setForeground(cell.Red ? QBrush(Qt::red) : QBrush(Qt::black));
        }
    for (int c = 0; c < IntWindow::Columns - 1; ++c)
        grid_->resizeColumnToContents(c);
    // HighlightedRow counts from 1, so 3 means grid row 2; the cell is set only when it differs,
    // which avoids a needless currentCellChanged.
    if (grid_->currentRow() != w.HighlightedRow - 1) grid_->setCurrentCell(w.HighlightedRow - 1, 0);
    labels_[0]->setText(QString::fromStdString(w.RequestLabel));
    labels_[1]->setText(QString::fromStdString(w.EnableLabel));
    labels_[2]->setText(QString::fromStdString(w.PriorityLabel));
    for (size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(w.Boxes[i].Checked);
    syncing_ = false;
}
