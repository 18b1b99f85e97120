/*
 * Builds the table both watch windows use, plus the file dialogs for their watch files. The grid
 * holds no watch logic: drops, keys and double-clicks call std::function members its owner sets,
 * and each is skipped while empty. A grid without hooks therefore takes no drops and handles keys
 * as a plain QTableWidget. Owners refill it with SetRows followed by one SetRow per row, then
 * FitColumns; cells are selectable but never editable.
 */
#include "app/debuginfo/ui/WatchGrid.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "platform/qt/form_size.h"

std::unique_ptr<QFileDialog> MakeWatchFileDialog(QWidget *parent, QFileDialog::AcceptMode mode) {
    const bool save = mode == QFileDialog::AcceptSave;
    auto dialog = std::make_unique<QFileDialog>(parent, save ? "Save to file" : "Load from file", QString(),
                                                "Watch Symbol File (*.wch)");
    dialog->setAcceptMode(mode);
    // A save may name a file that does not exist yet; a load must pick an existing one.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix("wch");
    return dialog;
}

namespace {

// The chosen name is kept as typed, not lower-cased: file names are case-sensitive here, and the
// lower-cased name could name another file or none.
std::string ChooseWatchFile(QWidget *parent, QFileDialog::AcceptMode mode) {
    const std::unique_ptr<QFileDialog> dialog = MakeWatchFileDialog(parent, mode);
    // A cancelled dialog, or one with nothing selected, yields "", which callers treat as no file
    // chosen.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front().toStdString();
}

} // namespace

std::function<std::string(QWidget *)> ChooseWatchFileToSave = [](QWidget *parent) {
    return ChooseWatchFile(parent, QFileDialog::AcceptSave);
};
std::function<std::string(QWidget *)> ChooseWatchFileToLoad = [](QWidget *parent) {
    return ChooseWatchFile(parent, QFileDialog::AcceptOpen);
};

namespace {

QTableWidgetItem *Cell(const std::string &text, const std::string &hint) {
    // Latin-1 maps each byte to one character, so any byte string shows without a UTF-8 decode.
    auto *item = new QTableWidgetItem(QString::fromLatin1(text.data(), qsizetype(text.size())));
    // ItemIsEditable is left out, so a cell can be selected but not edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!hint.empty()) item->setToolTip(QString::fromLatin1(hint.data(), qsizetype(hint.size())));
    return item;
}

} // namespace

WatchGrid::WatchGrid(const QStringList &headers, QWidget *parent) : QTableWidget(parent) {
    setColumnCount(7);
    setHorizontalHeaderLabels(headers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalHeader()->setStretchLastSection(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Column 0 is the narrow mark column; column 6 is the empty column that stretches to the edge.
    const int widths[] = {18, 50, 50, 50, 50, 50, 262};
    for (int c = 0; c < 7; ++c)
        setColumnWidth(c, widths[c]);
    // One blank row exists before any contents, matching what SetRows keeps for an empty list.
    setRowCount(1);
    // The columns fit their texts; the window opens wide enough for them (no sideways scrolling).
    KeepColumnsWhole(this);
}

void WatchGrid::SetRow(int row, const std::string &mark, const std::string &name, const std::string &value,
                       const std::string &address, const std::string &memory, const std::string &type,
                       bool red, const std::string &hint) {
    // Only six cells are filled; column 6 stays empty. The same hint becomes every cell's tooltip.
    const std::string *texts[] = {&mark, &name, &value, &address, &memory, &type};
    for (int c = 0; c < 6; ++c)
        setItem(row, c, Cell(*texts[c], hint));
    // Column 2 holds the value. A cell that is not red gets the palette's text colour, so a value
    // painted red on one refresh returns to normal on the next.
    item(row, 2)->setForeground(red ? QBrush(Qt::red) : palette().text());
}

void WatchGrid::SetRows(int rows) {
    clearContents();
    // For example, SetRows(0) leaves one blank row and SetRows(3) leaves three.
    setRowCount(rows == 0 ? 1 : rows);
}

void WatchGrid::FitColumns() {
    // Only columns 1 to 5 fit their contents; the mark and stretch columns keep their widths.
    for (int c = 1; c <= 5; ++c)
        resizeColumnToContents(c);
}

bool WatchGrid::Takes(const QDropEvent *event) const {
    // A drop is taken only when both hooks are set and CanDrop accepts the dragged data.
    return CanDrop && Dropped && CanDrop(event->mimeData());
}

void WatchGrid::dragEnterEvent(QDragEnterEvent *event) {
    if (Takes(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WatchGrid::dragMoveEvent(QDragMoveEvent *event) {
    if (Takes(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WatchGrid::dropEvent(QDropEvent *event) {
    if (!Takes(event)) return event->ignore();
    event->acceptProposedAction();
    // Dropped gets no data: the explorer adds its own selection.
    Dropped();
}

void WatchGrid::keyPressEvent(QKeyEvent *event) {
    // "*" and "/" are matched by the typed text, Delete by key code. A key with no hook set falls
    // through to the table's own handling.
    if (event->text() == "*" && Toggle) return Toggle();
    if (event->text() == "/" && CycleKey) return CycleKey();
    if (event->key() == Qt::Key_Delete && DeleteKey) return DeleteKey();
    QTableWidget::keyPressEvent(event);
}

void WatchGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    // The base handler runs first; Toggle then acts on the grid's current row.
    QTableWidget::mouseDoubleClickEvent(event);
    if (Toggle) Toggle();
}
