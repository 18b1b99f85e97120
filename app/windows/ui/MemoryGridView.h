#pragma once
// The grid of the three memory windows: one table model over a presenter's cells (the address
// column is the vertical header), one delegate painting the breakpoint corners, one table view that
// reports its geometry and scroll position back to the presenter and builds its popup menu from
// the presenter's menu data.

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/windows/CellEditor.h"
#include "app/windows/MemoryGrid.h"

class QMenu;

// What the view asks of a presenter (ByteGrid or XramWindow): PresenterOf fills it in.
struct GridPresenter {
    std::function<const GridGeometry &()> Geometry;
    std::function<CellView(int row, int col)> Cell; // col >= 1
    std::function<std::string(int row)> AddressText;
    std::function<AddressAlign()> Alignment;
    std::function<std::string(int row, int col)> Hint;
    std::function<void(int row, int col)> SelectCell;
    std::function<void(const GridViewport &)> SetViewport;
    std::function<void(int outerWidth, int clientHeight)> FormResize;
};

template <class Presenter> GridPresenter PresenterOf(Presenter &p) {
    return {
        [&p]() -> const GridGeometry & { return p.Geometry(); },
        [&p](int row, int col) { return p.Cell(row, col); },
        [&p](int row) { return p.AddressText(row); },
        [&p] { return p.AddressAlignment(); },
        [&p](int row, int col) { return p.Hint(row, col); },
        [&p](int row, int col) { p.SelectCell(row, col); },
        [&p](const GridViewport &viewport) { p.SetViewport(viewport); },
        [&p](int outerWidth, int clientHeight) { p.FormResize(outerWidth, clientHeight); },
    };
}

// What the memory windows ask of the rest of the program's views; the main window fills it in.
struct MemoryViewHooksType {
    // Opens the cell or SFR editor that BeginCellEdit has just marked active.
    std::function<void(CellKind kind, uint32_t address, QWidget *parent)> OpenCellEditor;
    // Opens the project settings on their auto-refresh page.
    std::function<void()> OpenAutoRefreshSettings;
};
extern MemoryViewHooksType MemoryViewHooks;

// The corner of a cell (BreakMark as int).
inline constexpr int BreakMarkRole = Qt::UserRole + 1;
// The memory address of a cell (none past the end) and its corner as "soft", "hard" or empty: the
// grid names both roles in its properties "vexoAddressRole" and "vexoMarkRole", so that tools
// reading the windows find each cell's address without knowing the layout.
inline constexpr int AddressRole = Qt::UserRole + 2;
inline constexpr int MarkTextRole = Qt::UserRole + 3;

// Data column c of the model is presenter column c + 1.
class MemoryGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    MemoryGridModel(GridPresenter presenter, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A cell past the memory's end holds no address: it cannot be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The presenter repainted: a new shape resets the model, else every cell and address changes.
    void Refresh();
    const GridPresenter &Presenter() const { return presenter_; }

  private:
    GridPresenter presenter_;
    int rows_ = 0;
    int columns_ = 0;
    // The first and last address shown at the last refresh: the address column is announced as
    // changed only when they differ (a header change makes the view lay itself out again).
    std::string firstAddress_;
    std::string lastAddress_;
};

// Paints a cell (selected: white with a blue font) and its breakpoint corner. The texts are laid
// out once and kept: a step repaints every shown cell of three grids, and laying out each text
// again was most of that time.
class CornerMarkDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

  private:
    const QStaticText &Laid(const QString &text, const QFont &font) const;
    mutable QHash<QString, QStaticText> texts_;
    mutable QFont font_;
};

class TMemoryGridView : public QTableView {
    Q_OBJECT

  public:
    // `addressWidth`: the address column's width in pixels, grown where the widest address of
    // `addressDigits` hex digits (or its decimal text) needs more at the grid's font.
    TMemoryGridView(GridPresenter presenter, int addressWidth, int addressDigits, QWidget *parent);

    MemoryGridModel *Model() const { return model_; }
    // The form's outer width and the grid's height changed: the geometry, then the scroll bar as
    // the presenter decided it (one pass).
    void Resize(int outerWidth, int clientHeight);
    void Refresh() { model_->Refresh(); }
    void ScrollToRow(int row);
    // Shows (row, col >= 1) as the current cell without reporting it as the user's choice.
    void ShowSelection(int row, int col);
    // The viewport as the presenter counts it.
    GridViewport Viewport() const;
    // A popup of the presenter's items; a click calls `click` with the item's component name.
    QMenu *BuildMenu(const std::vector<MenuItemState> &items,
                     const std::function<void(const std::string &)> &click);

  signals:
    void CellDoubleClicked();
    void PopupRequested(QPoint globalPos);

  protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void ReportViewport();
    int AddressColumnWidth(int given, int digits) const;

    MemoryGridModel *model_;
    // What the address column is wider than the width it was given: the column count of a window's
    // width is that of a window this much narrower, so that every data column stays whole.
    int addressGrowth_ = 0;
    bool quiet_ = false; // a selection set by the program, not the user
};
