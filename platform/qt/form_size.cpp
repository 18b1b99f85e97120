#include "platform/qt/form_size.h"

#include "platform/qt/window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace {

// The name of a form's FormFit, by which KeepOnScreen finds it.
constexpr const char *FitName = "FormFit";

// The available area of the screen a window in `frame` is on: the one under its frame's centre, else
// (a place off every screen) the one the window system gave it; none while the system has no screen.
std::optional<QRect> AreaOf(const QWidget *window, const QMargins &frame) {
    QScreen *screen = QGuiApplication::screenAt(window->geometry().marginsAdded(frame).center());
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) return std::nullopt;
    return screen->availableGeometry();
}

// What the window system's frame adds to a window's size. Until the window's own frame is told a title
// bar stands in (another window's frame may differ: a main window's, a maximised one's); the window is
// fitted again once its frame is told.
QSize FrameExtent(const QWidget *window, const QMargins &frame) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    if (!frame.isNull()) return {frame.left() + frame.right(), frame.top() + frame.bottom()};
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)};
}

// Moves the window's frame to `place`: the window's own corner goes where `frame` puts it. Before the
// frame is told the window's corner goes there (a window manager then frames it from there).
void MoveFrame(QWidget *window, QPoint place, const QMargins &frame) {
    window->setGeometry(QRect(place + QPoint(frame.left(), frame.top()), window->size()));
}

// Moves the window so that its frame lies inside `area`; a frame larger than the area starts at the
// area's top-left corner.
void PlaceInside(QWidget *window, const QRect &area, const QMargins &frame) {
    const QRect outer(window->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                      window->size() + FrameExtent(window, frame));
    const int left =
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top =
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (QPoint(left, top) != outer.topLeft()) MoveFrame(window, {left, top}, frame);
}

// A window the user may size: shrunk where it is larger than the room the area leaves it, and placed
// inside the area.
void KeepInside(QWidget *window, const QRect &area, const QMargins &frame) {
    window->resize(window->size().boundedTo(area.size() - FrameExtent(window, frame)));
    PlaceInside(window, area, frame);
}

// A window whose content of the size `content` scrolls in `room`: its size (the content's in each
// direction that fits, the room's in each that scrolls, and the breadth of a scroll bar for each
// direction that scrolls), and the directions it scrolls in.
struct Scrolling {
    QSize size;
    bool down = false, across = false;
};

Scrolling Scrolled(QSize content, QSize room, const QScrollArea *scroll) {
    const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
    const int barHeight = scroll->horizontalScrollBar()->sizeHint().height();
    Scrolling s;
    // Twice: a bar in one direction may make the other one scroll too.
    for (int pass = 0; pass < 2; ++pass) {
        s.down = content.height() + (s.across ? barHeight : 0) > room.height();
        s.across = content.width() + (s.down ? barWidth : 0) > room.width();
    }
    s.size = {std::min(content.width() + (s.down ? barWidth : 0), room.width()),
              std::min(content.height() + (s.across ? barHeight : 0), room.height())};
    return s;
}

// The size, and for a window the place on its screen, of a form: a given size grown to its content
// (SetFormSize), or the size its layout gives it (FitOnScreen).
class FormFit : public QObject {
  public:
    FormFit(QWidget *form, std::optional<QSize> given) : QObject(form), form_(form), given_(given) {
        setObjectName(FitName);
        if (given) form->setFixedSize(*given);
        form->installEventFilter(this);
    }

    // Fits the form's size to its content and, for a window on the screen, to the room there; `place`:
    // the window is also moved inside its screen (it is being shown, or the program placed it).
    void Fit(bool place) {
        ShowTabsWhole();
        // A frame told anew moved the window: it is placed for that frame.
        if (form_->isVisible() && Reframe()) place = true;
        const std::optional<QRect> area = AreaOf(form_, frame_);
        if (!form_->isWindow() || !form_->isVisible() || !area) {
            if (given_) Fix(Least());
            return;
        }
        const QSize room = area->size() - FrameExtent(form_, frame_);
        const QSize least = Least();
        if (scroll_ == nullptr && least.boundedTo(room) != least && form_->layout() != nullptr) {
            const QSize wished = Wished();
            Scroll();
            if (!Fixed()) form_->resize(Scrolled(wished, room, scroll_).size);
        }
        if (scroll_ != nullptr) {
            scroll_->widget()->setMinimumSize(least);
            const Scrolling scrolling = Scrolled(least, room, scroll_);
            const QSize size = scrolling.size;
            if (Fixed()) {
                Fix(size);
                // A form the user does not size shows a scroll bar only where its content scrolls (a
                // bar's breadth in the window's pixels may differ by one from its own account).
                scroll_->setVerticalScrollBarPolicy(scrolling.down ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
                scroll_->setHorizontalScrollBarPolicy(scrolling.across ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
            } else {
                form_->setMinimumSize(size);
                form_->resize(form_->size().expandedTo(size));
            }
        } else if (given_) {
            Fix(least);
        }
        if (!place) return;
        if (Fixed())
            PlaceInside(form_, *area, frame_);
        else
            KeepInside(form_, *area, frame_);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != form_ && watched == static_cast<QObject *>(form_->windowHandle())) {
            if (event->type() == QEvent::Expose) FollowFrame(true);
            return false;
        }
        // The form's content, once it scrolls, asks for its own layout.
        const bool shown = watched == form_ && event->type() == QEvent::Show;
        if (shown) StartFollowingFrame();
        if (shown || event->type() == QEvent::LayoutRequest) Fit(shown);
        if (watched == form_ && event->type() == QEvent::Move) Moved(event->spontaneous());
        if (watched == form_ && event->type() == QEvent::Resize)
            KeepGrownInside(*static_cast<QResizeEvent *>(event));
        return false;
    }

  private:
    const QLayout *Layout() const {
        return scroll_ != nullptr ? scroll_->widget()->layout() : form_->layout();
    }

    // The user does not size the form: a given size, or a layout that fixes it.
    bool Fixed() const {
        return given_ || (Layout() != nullptr && Layout()->sizeConstraint() == QLayout::SetFixedSize);
    }

    // The least size of the form's content: the given size grown where the least the layout can live
    // with does not fit in it; without a given size, what the layout lets it shrink to.
    QSize Least() const {
        const QLayout *layout = Layout();
        if (layout == nullptr) return given_.value_or(form_->size());
        if (!given_) return Fixed() ? layout->totalSizeHint() : layout->totalMinimumSize();
        const QSize least = layout->totalMinimumSize();
        const QSize hint = layout->totalSizeHint();
        QSize needed = *given_;
        if (least.width() > needed.width()) needed.setWidth(std::max(least.width(), hint.width()));
        // Wrapped text is as tall as the width it is given.
        const int leastHeight =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(needed.width()) : least.height();
        if (leastHeight > given_->height()) needed.setHeight(std::max(leastHeight, hint.height()));
        return needed;
    }

    // The size the form opens at: the least with a given size, else what its layout asks for.
    QSize Wished() const {
        return given_ || Layout() == nullptr ? Least() : Layout()->totalSizeHint().expandedTo(Least());
    }

    // Every tab shown whole, none behind scroll arrows: the tab bars then count in what the layout needs.
    void ShowTabsWhole() {
        for (QTabWidget *tabs : form_->findChildren<QTabWidget *>()) {
            tabs->setUsesScrollButtons(false);
            tabs->setElideMode(Qt::ElideNone);
        }
    }

    void Fix(QSize size) {
        if (size == form_->size()) return;
        // A window placed by the program keeps its centre.
        if (form_->isWindow() && form_->testAttribute(Qt::WA_Moved)) {
            const QSize grown = size - form_->size();
            form_->move(form_->pos() - QPoint(grown.width() / 2, grown.height() / 2));
        }
        form_->setFixedSize(size);
    }

    // A window inside its screen that grew past the screen's edge (a text it computes grew) is moved
    // back inside; one the user moved partly off the screen stays there.
    void KeepGrownInside(const QResizeEvent &event) {
        if (!form_->isWindow() || !form_->isVisible()) return;
        if (Reframe()) return Fit(true);
        const std::optional<QRect> area = AreaOf(form_, frame_);
        const QPoint corner = form_->geometry().topLeft() - QPoint(frame_.left(), frame_.top());
        if (area && area->contains(QRect(corner, event.oldSize() + FrameExtent(form_, frame_))))
            PlaceInside(form_, *area, frame_);
    }

    // A window manager frames a window only after it is shown (X11), and the program places it before:
    // where the frame should go, the window's content would land, its title bar above. From the moment
    // the window shows until the window manager has mapped it framed, the place the program gives its
    // frame is kept.
    void StartFollowingFrame() {
        frame_ = ToldFrame(form_);
        if (!form_->isWindow() || (form_->windowFlags() & Qt::FramelessWindowHint)) return;
        placed_ = form_->geometry().topLeft() - QPoint(frame_.left(), frame_.top());
        if (QWindow *handle = form_->windowHandle()) handle->installEventFilter(this);
    }

    // A move by the program places the frame, as the frame was last told; one the window system tells
    // may come with the frame.
    void Moved(bool told) {
        if (!placed_) return;
        if (told)
            FollowFrame(false);
        else
            placed_ = form_->geometry().topLeft() - QPoint(frame_.left(), frame_.top());
    }

    // The window system told of the window (moved, or mapped on the screen): the window is placed and
    // fitted for its frame if that changed. Once the window is on the screen framed, where it is is the
    // user's.
    void FollowFrame(bool mapped) {
        if (!placed_ || !form_->isVisible()) return;
        if (Reframe()) Fit(true);
        if (mapped && !frame_.isNull()) placed_.reset();
    }

    // Reads the frame the window system tells; one other than the frame last told goes where the program
    // placed it. Whether the frame changed. Once the window is on the screen framed its frame is known
    // until it is shown again (the window system is not asked at each change of its content).
    bool Reframe() {
        if (!placed_ && !frame_.isNull()) return false;
        const QMargins told = ToldFrame(form_);
        if (told == frame_) return false;
        frame_ = told;
        if (placed_) MoveFrame(form_, *placed_, frame_);
        return true;
    }

    // The form's layout, with the controls it lays out, moves into a scroll area that fills the form.
    void Scroll() {
        QLayout *layout = form_->layout();
        // The margins of a window's layout, which a child's layout would not have.
        layout->setContentsMargins(layout->contentsMargins());
        auto *content = new QWidget(form_);
        // Qt takes a layout off the widget that holds it, and its widgets with it.
        content->setLayout(layout);
        content->installEventFilter(this);
        scroll_ = new QScrollArea(form_);
        scroll_->setFrameShape(QFrame::NoFrame);
        // Tab goes from control to control as before.
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->setWidgetResizable(true);
        scroll_->setWidget(content);
        auto *fill = new QVBoxLayout(form_);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(scroll_);
        // The form is on the screen: its content shows, and fills it, now, not a turn of the event loop
        // later.
        scroll_->show();
        fill->activate();
        // A control that takes the focus from another of the window's (by Tab) comes into view. The focus
        // the window takes as it opens, or is activated again, leaves it where it is: a form opens at the
        // top of its content.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (old == nullptr || old->window() != form_) return;
            if (now != nullptr && scroll_->widget()->isAncestorOf(now)) scroll_->ensureWidgetVisible(now);
        });
    }

    QWidget *form_;
    std::optional<QSize> given_;
    QScrollArea *scroll_ = nullptr;
    QMargins frame_;               // the window's frame as last told
    std::optional<QPoint> placed_; // where the program placed the frame, till the window is mapped framed
};

FormFit *FitOf(QWidget *window) {
    return static_cast<FormFit *>(window->findChild<QObject *>(FitName, Qt::FindDirectChildrenOnly));
}

} // namespace

void SetFormSize(QWidget *form, QSize size) {
    new FormFit(form, size);
}

void FitOnScreen(QWidget *window) {
    new FormFit(window, std::nullopt);
}

void KeepOnScreen(QWidget *window) {
    if (FormFit *fit = FitOf(window)) {
        fit->Fit(true);
        return;
    }
    const QMargins frame = ToldFrame(window);
    if (const std::optional<QRect> area = AreaOf(window, frame)) KeepInside(window, *area, frame);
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
