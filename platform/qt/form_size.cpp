#include "platform/qt/form_size.h"

#include <QEvent>
#include <QLayout>
#include <QTabWidget>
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
