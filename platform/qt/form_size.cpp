#include "platform/qt/form_size.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace {

class FormSize : public QObject {
  public:
    FormSize(QWidget *form, QSize size) : QObject(form), form_(form), size_(size) {
        form->setFixedSize(size);
        form->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == form_ && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
            Fit();
        return false;
    }

  private:
    // The given size, grown where the least the layout can live with does not fit in it.
    QSize Needed() const {
        const QLayout *layout = form_->layout();
        if (layout == nullptr) return size_;
        const QSize least = layout->totalMinimumSize();
        const QSize hint = layout->totalSizeHint();
        QSize needed = size_;
        if (least.width() > size_.width()) needed.setWidth(std::max(least.width(), hint.width()));
        // Wrapped text is as tall as the width it is given.
        const int leastHeight =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(needed.width()) : least.height();
        if (leastHeight > size_.height()) needed.setHeight(std::max(leastHeight, hint.height()));
        return needed;
    }

    void Fit() {
        // Every tab shown whole, none behind scroll arrows: the tab bars then count in what the layout
        // needs.
        for (QTabWidget *tabs : form_->findChildren<QTabWidget *>()) {
            tabs->setUsesScrollButtons(false);
            tabs->setElideMode(Qt::ElideNone);
        }
        const QSize needed = Needed();
        if (needed == form_->size()) return;
        // A window placed by the program keeps its centre.
        if (form_->isWindow() && form_->testAttribute(Qt::WA_Moved)) {
            const QSize grown = needed - form_->size();
            form_->move(form_->pos() - QPoint(grown.width() / 2, grown.height() / 2));
        }
        form_->setFixedSize(needed);
    }

    QWidget *form_;
    QSize size_;
};

} // namespace

void SetFormSize(QWidget *form, QSize size) {
    new FormSize(form, size);
}

namespace {

class LeastSize : public QObject {
  public:
    LeastSize(QWidget *form, QSize least) : QObject(form), form_(form), least_(least) {
        form->setMinimumSize(least);
        form->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == form_ && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
            if (const QLayout *layout = form_->layout())
                form_->setMinimumSize(least_.expandedTo(layout->totalMinimumSize()));
        return false;
    }

  private:
    QWidget *form_;
    QSize least_;
};

// The width a column needs: its header's text (when the header shows) and its widest cell.
int ColumnNeed(const QTableView *grid, int column) {
    const QHeaderView *header = grid->horizontalHeader();
    int need = std::max(0, static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(column));
    const QVariant text = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    if (!header->isHidden() && !text.toString().isEmpty())
        need = std::max(need, header->sectionSizeHint(column));
    return need;
}

void FitGridWidth(QTableView *grid) {
    QHeaderView *header = grid->horizontalHeader();
    const int columns = header->count();
    int width = 2 * grid->frameWidth();
    if (!grid->verticalHeader()->isHidden()) width += grid->verticalHeader()->width();
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c)) continue;
        if (c < columns - 1 || !header->stretchLastSection()) {
            width += header->sectionSize(c);
            continue;
        }
        // The stretched last column takes the room left, but never less than its own width: that is
        // what it needs.
        const int need = ColumnNeed(grid, c);
        header->resizeSection(c, need);
        width += need;
    }
    if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += grid->verticalScrollBar()->sizeHint().width();
    grid->setMinimumWidth(width);
}

} // namespace

void SetLeastSize(QWidget *form, QSize least) {
    new LeastSize(form, least);
}

void KeepColumnsWhole(QTableView *grid) {
    QHeaderView *header = grid->horizontalHeader();
    // A last column that fills the rest may shrink to what it shows (an empty one to nothing), so that
    // the others never scroll sideways.
    if (header->stretchLastSection()) header->setMinimumSectionSize(1);
    QObject::connect(header, &QHeaderView::sectionResized, grid, [grid, header](int column) {
        // The stretched last column follows the room: only the others change what the grid needs.
        if (!header->stretchLastSection() || column != header->count() - 1) FitGridWidth(grid);
    });
    QObject::connect(header, &QHeaderView::sectionCountChanged, grid, [grid] { FitGridWidth(grid); });
    FitGridWidth(grid);
}
