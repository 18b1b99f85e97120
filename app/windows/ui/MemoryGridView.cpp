/*
 * Shows a presenter's memory cells in a Qt table. MemoryGridModel maps each Qt role to a presenter
 * call; model column c reads presenter column c + 1, and the addresses serve as the vertical
 * header. Refresh either resets the model after a shape change or marks every cell changed.
 * CornerMarkDelegate paints cells with cached laid-out texts and a corner triangle for breakpoint
 * marks. TMemoryGridView fixes row and column sizes, forwards the user's selections, scrolls and
 * resizes to the presenter, and builds popup menus from MenuItemState lists.
 */
#include "app/windows/ui/MemoryGridView.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>

MemoryViewHooksType MemoryViewHooks;

namespace {

QColor ToQColor(RgbColor rgb) {
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

QString Text(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

MemoryGridModel::MemoryGridModel(GridPresenter presenter, QObject *parent)
    : QAbstractTableModel(parent), presenter_(std::move(presenter)) {
    // The first shape comes from the geometry; only Refresh changes it afterwards.
    rows_ = presenter_.Geometry().RowCount;
    columns_ = presenter_.Geometry().DataColumns;
}

int MemoryGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MemoryGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant MemoryGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Model column 0 reads presenter column 1, and so on.
        return Text(presenter_.Cell(index.row(), index.column() + 1).Text);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        return ToQColor(CellRgb(presenter_.Cell(index.row(), index.column() + 1).Color));
    case Qt::ToolTipRole: {
        QString hint = Text(presenter_.Hint(index.row(), index.column() + 1));
        // Hints written with CRLF line ends become LF; an empty hint returns no value, so no
        // tooltip shows.
        hint.replace("\r\n", "\n");
        return hint.isEmpty() ? QVariant() : hint;
    }
    case BreakMarkRole:
        return int(presenter_.Cell(index.row(), index.column() + 1).Mark);
    case AddressRole: {
        const CellView cell = presenter_.Cell(index.row(), index.column() + 1);
        // The address comes as an unsigned 64-bit value, or as no value for a cell without one.
        return cell.HasAddress ? QVariant(qulonglong(cell.Address)) : QVariant();
    }
    case MarkTextRole:
        switch (presenter_.Cell(index.row(), index.column() + 1).Mark) {
        case BreakMark::None:
            return QString();
        case BreakMark::Soft:
            return QString("soft");
        case BreakMark::Hard:
            return QString("hard");
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags MemoryGridModel::flags(const QModelIndex &index) const {
    // A click of either button selects the cell under it; on the empty tail of the last row that
    // would be a selection without an address, for which the popup offered its field formats.
    // Only the last row has such cells.
    if (!index.isValid() ||
        (index.row() == rows_ - 1 && !presenter_.Cell(index.row(), index.column() + 1).HasAddress))
        return Qt::ItemNeverHasChildren;
    return QAbstractTableModel::flags(index);
}

QVariant MemoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the vertical header, which holds each row's address, has data.
    if (orientation != Qt::Vertical) return {};
    if (role == Qt::DisplayRole) return Text(presenter_.AddressText(section));
    if (role == Qt::TextAlignmentRole) {
        switch (presenter_.Alignment()) {
        case AddressAlign::Left:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case AddressAlign::Right:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case AddressAlign::None:
            return int(Qt::AlignCenter);
        }
    }
    return {};
}

void MemoryGridModel::Refresh() {
    const GridGeometry &geometry = presenter_.Geometry();
    // When the row or column count differs, for example 16 rows becoming 20, the model is reset
    // and the view re-reads everything, so nothing more is needed.
    if (geometry.RowCount != rows_ || geometry.DataColumns != columns_) {
        beginResetModel();
        rows_ = geometry.RowCount;
        columns_ = geometry.DataColumns;
        endResetModel();
        return;
    }
    // The view asks again only for the cells it shows.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    if (rows_ == 0) return;
    std::string first = presenter_.AddressText(0);
    std::string last = presenter_.AddressText(rows_ - 1);
    // Scrolling changes the first and last address texts; an unchanged pair leaves the header
    // alone.
    if (first == firstAddress_ && last == lastAddress_) return;
    firstAddress_ = std::move(first);
    lastAddress_ = std::move(last);
    emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// Returns a reference into the cache that stays valid only until a later call inserts or clears;
// paint uses it at once.
const QStaticText &CornerMarkDelegate::Laid(const QString &text, const QFont &font) const {
    // Few distinct texts (byte values in four formats); the bound only guards the memory.
    if (font != font_ || texts_.size() > 4096) {
        texts_.clear();
        font_ = font;
    }
    auto found = texts_.find(text);
    if (found == texts_.end()) {
        QStaticText laid(text);
        // Plain text keeps the cell text from being read as rich text, and prepare lays it out
        // once for this font.
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        found = texts_.insert(text, laid);
    }
    return *found;
}

void CornerMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const bool selected = option.state & QStyle::State_Selected;
    // Selected cells take the selection colours; the others take the grid colour and the model's
    // foreground, falling back to the palette's text colour.
    painter->fillRect(option.rect, selected ? ToQColor(SelectedCellRgb) : ToQColor(MemoryGridColor));
    painter->setFont(option.font);
    painter->setPen(selected ? ToQColor(SelectedFontRgb) : option.palette.color(QPalette::Text));
    if (const QVariant foreground = index.data(Qt::ForegroundRole); !selected && foreground.isValid())
        painter->setPen(foreground.value<QColor>());
    const QStaticText &text = Laid(index.data(Qt::DisplayRole).toString(), option.font);
    const QSizeF size = text.size();
    // The text is centred; for example, a 30-pixel-wide cell with 14-pixel text starts the text at
    // x + 8.
    painter->drawStaticText(QPointF(option.rect.x() + (option.rect.width() - size.width()) / 2,
                                    option.rect.y() + (option.rect.height() - size.height()) / 2),
                            text);
    const auto mark = BreakMark(index.data(BreakMarkRole).toInt());
    if (mark == BreakMark::None) return;
    // Row i of the triangle holds CornerMarkLegs - i pixels at the cell's right end.
    const QColor color = ToQColor(CornerRgb(mark));
    const QRect r = option.rect;
    // With 3 legs, row 0 fills right() - 2 to right(), row 1 the last two pixels and row 2 the
    // last one.
    for (int i = 0; i < CornerMarkLegs; ++i)
        painter->fillRect(r.right() + 1 - (CornerMarkLegs - i), r.top() + i, CornerMarkLegs - i, 1, color);
}

TMemoryGridView::TMemoryGridView(GridPresenter presenter, int addressWidth, int addressDigits,
                                 QWidget *parent)
    : QTableView(parent), model_(new MemoryGridModel(std::move(presenter), this)) {
    setObjectName("grid");
    setProperty("vexoAddressRole", AddressRole);
    setProperty("vexoMarkRole", MarkTextRole);
    // setModel makes the selection model, so the selectionChanged connect below must follow it.
    setModel(model_);
    setItemDelegate(new CornerMarkDelegate(this));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    // The horizontal scroll bar is never shown; the presenter counts how many columns the width
    // holds.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    horizontalHeader()->hide();
    // GridColumnWidth and GridRowHeight are fixed section sizes, and Viewport divides by them.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(GridColumnWidth);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(GridRowHeight);
    verticalHeader()->setHighlightSections(false);
    // The address fills the narrow column: no padding around it.
    verticalHeader()->setStyleSheet("QHeaderView::section { padding: 0px 1px; }");
    QFont font("Arial");
    font.setPixelSize(12);
    setFont(font);
    // The given width cuts the last digit at fonts wider than the one it was drawn for: it grows.
    const int addressColumn = AddressColumnWidth(addressWidth, addressDigits);
    verticalHeader()->setFixedWidth(addressColumn);
    // For example, if the given width is 40 pixels but 46 are needed, the column becomes 46 and
    // addressGrowth_ is 6.
    addressGrowth_ = addressColumn - addressWidth;
    QPalette colors = palette();
    colors.setColor(QPalette::Base, ToQColor(MemoryGridColor));
    colors.setColor(QPalette::Highlight, ToQColor(SelectedCellRgb));
    colors.setColor(QPalette::HighlightedText, ToQColor(SelectedFontRgb));
    setPalette(colors);
    // The user's choice is a cell that becomes selected (a click, a key). A current cell alone is
    // none: the grid makes its first cell current, unselected, when it takes the focus.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                // Selections made by ShowSelection (quiet_) and changes that only deselect are not
                // reported.
                if (quiet_ || selected.indexes().isEmpty()) return;
                const QModelIndex cell = selected.indexes().constFirst();
                model_->Presenter().SelectCell(cell.row(), cell.column() + 1);
            });
}

// The text is the wider of two widths: "0x" plus the digits at the widest hex character, or the
// maximum value in decimal at the widest decimal digit. For example, with 4 digits the maximum is
// 65535, which has five decimal digits. The style gives the label's room inside a header section
// of the given width, and the column grows by any shortfall.
int TMemoryGridView::AddressColumnWidth(int given, int digits) const {
    const QHeaderView *header = verticalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    int widestHex = 0;
    int widestDigit = 0;
    for (const QChar c : QString("0123456789ABCDEF")) {
        widestHex = std::max(widestHex, metrics.horizontalAdvance(c));
        if (c.isDigit()) widestDigit = std::max(widestDigit, metrics.horizontalAdvance(c));
    }
    const int decimalDigits = int(QString::number((1ULL << (4 * digits)) - 1).size());
    const int text =
        std::max(metrics.horizontalAdvance("0x") + digits * widestHex, decimalDigits * widestDigit);
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, given, GridRowHeight);
    const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    return given + std::max(0, text - room);
}

void TMemoryGridView::Resize(int outerWidth, int clientHeight) {
    // The presenter sees the width less addressGrowth_: an outer width of 300 with a growth of 6
    // counts as 294.
    model_->Presenter().FormResize(outerWidth - addressGrowth_, clientHeight);
    // The scroll bar is read after FormResize, which is where the presenter decides it.
    const bool scroll = model_->Presenter().Geometry().VScroll;
    setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    model_->Refresh();
    // The viewport is reported after the model has the new shape.
    ReportViewport();
}

void TMemoryGridView::ScrollToRow(int row) {
    // It is also reported here, because setting the value the bar already has scrolls nothing and
    // so calls no scrollContentsBy.
    verticalScrollBar()->setValue(row);
    ReportViewport();
}

void TMemoryGridView::ShowSelection(int row, int col) {
    // col counts from 1; a cell out of range, or one already selected, is left alone.
    const QModelIndex cell = model_->index(row, col - 1);
    if (!cell.isValid() || selectionModel()->isSelected(cell)) return;
    // Showing the selection never scrolls: the user's scroll position stays.
    quiet_ = true;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(scrolls);
    quiet_ = false;
}

GridViewport TMemoryGridView::Viewport() const {
    const GridGeometry &geometry = model_->Presenter().Geometry();
    GridViewport shown;
    // rowAt gives -1 on an empty view, which is taken as row 0.
    shown.TopRow = std::max(0, rowAt(0));
    // Integer division counts only whole rows and columns, and columns are capped at DataColumns.
    shown.VisibleRows = viewport()->height() / GridRowHeight;
    shown.VisibleDataColumns = std::min(geometry.DataColumns, viewport()->width() / GridColumnWidth);
    return shown;
}

void TMemoryGridView::ReportViewport() {
    model_->Presenter().SetViewport(Viewport());
}

void TMemoryGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    ReportViewport();
}

void TMemoryGridView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    ReportViewport();
}

void TMemoryGridView::mouseDoubleClickEvent(QMouseEvent *event) {
    // The base handler runs first, so its selection of the cell under the mouse comes before the
    // signal.
    QTableView::mouseDoubleClickEvent(event);
    emit CellDoubleClicked();
}

void TMemoryGridView::contextMenuEvent(QContextMenuEvent *event) {
    // The base handler is not called; the form builds and shows the menu at this screen position.
    emit PopupRequested(event->globalPos());
}

// Items without children become plain actions, and items with children become submenus of
// checkable choices; each trigger calls click with its own id. The menu deletes itself when
// closed.
QMenu *TMemoryGridView::BuildMenu(const std::vector<MenuItemState> &items,
                                  const std::function<void(const std::string &)> &click) {
    auto *menu = new QMenu(this);
    menu->setObjectName("PopupMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItemState &item : items) {
        if (item.Items.empty()) {
            QAction *action = menu->addAction(Text(item.Caption));
            action->setObjectName(Text(item.Id));
            action->setEnabled(item.Enabled);
            // click and the id are copied into the lambda, so the items vector need not outlive
            // the menu.
            connect(action, &QAction::triggered, this, [click, id = item.Id] { click(id); });
            continue;
        }
        QMenu *sub = menu->addMenu(Text(item.Caption));
        sub->menuAction()->setObjectName(Text(item.Id));
        sub->setEnabled(item.Enabled);
        // An action group is exclusive by default, so checking one choice unchecks the others.
        auto *group = new QActionGroup(sub);
        for (const MenuItemState &choice : item.Items) {
            QAction *action = sub->addAction(Text(choice.Caption));
            action->setObjectName(Text(choice.Id));
            action->setCheckable(true);
            action->setChecked(choice.Checked);
            action->setEnabled(choice.Enabled);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [click, id = choice.Id] { click(id); });
        }
    }
    return menu;
}
