#include "platform/qt/form_size.h"

#include "platform/qt/window_frame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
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
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

// The name of a form's FormFit, by which KeepOnScreen finds it.
constexpr const char *FitName = "FormFit";

// A window's pixels on one axis of its screen's. Qt scales a window's corner (from its screen's corner)
// and its breadth by the window's ratio, each rounded to a whole pixel of the screen's: at a ratio of 1.5 a
// corner lands on every pixel of the screen's but one in three. What must lie inside the screen is reckoned
// in the screen's pixels and placed at a corner of the window's that lands there.
class Axis {
  public:
    Axis(qreal ratio, int origin) : ratio_(ratio), origin_(origin) {}

    // Qt's rounding (qRound, as QPoint and QSize scale).
    int Length(int own) const { return qRound(own * ratio_); }
    int Corner(int own) const { return origin_ + qRound((own - origin_) * ratio_); }

    // The window's own corner whose corner on the screen lies within [low, high], the nearest there to
    // `want`; where none does, the one nearest `low` from above (a title bar on the screen before its far
    // edge).
    int Place(int low, int high, int want) const {
        const int aim = std::clamp(want, low, std::max(low, high));
        const int guess = origin_ + qRound((aim - origin_) / ratio_);
        int best = guess;
        const auto rank = [&](int own) {
            const int at = Corner(own);
            const bool inside = at >= low && at <= high;
            return std::make_tuple(!inside, inside ? std::abs(at - aim) : 0, at < low, std::abs(at - low));
        };
        for (int own = guess - 3; own <= guess + 3; ++own)
            if (rank(own) < rank(best)) best = own;
        return best;
    }

    // Whether a breadth of the window's own lies within [low, high) of the screen's with `before` and
    // `after` pixels of frame around it, at a corner of the window's.
    bool Fits(int own, int low, int high, int before, int after) const {
        const int last = high - after - Length(own);
        const int corner = Corner(Place(low + before, last, low + before));
        return corner >= low + before && corner <= last;
    }

    // The largest breadth of the window's own that lies within [low, high) with its frame.
    int Room(int low, int high, int before, int after) const {
        int own = int((high - low - before - after) / ratio_) + 1;
        while (own > 0 && !Fits(own, low, high, before, after))
            --own;
        return std::max(own, 0);
    }

  private:
    qreal ratio_;
    int origin_;
};

Axis Across(const QWidget *window) {
    const QScreen *screen = window->screen();
    return {window->devicePixelRatioF(), screen != nullptr ? screen->geometry().left() : 0};
}

Axis Down(const QWidget *window) {
    const QScreen *screen = window->screen();
    return {window->devicePixelRatioF(), screen != nullptr ? screen->geometry().top() : 0};
}

// The frame around a window, in the screen's pixels. Until the window's own frame is told, the window's
// corner stands for its frame's (a window manager frames it from there) and a title bar's height is added
// below (another window's frame may differ: a main window's, a maximised one's); the window is placed
// again once its frame is told.
QMargins FrameAround(const QWidget *window, const QMargins &told) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    if (!told.isNull()) return told;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {0, 0, 0, Down(window).Length(title)};
}

// The window with its frame, of the window's own size `own`, in the screen's pixels.
QRect Outer(const QWidget *window, const QMargins &told, QSize own) {
    const Axis across = Across(window), down = Down(window);
    const QPoint corner = window->geometry().topLeft();
    return QRect(across.Corner(corner.x()), down.Corner(corner.y()), across.Length(own.width()),
                 down.Length(own.height()))
        .marginsAdded(FrameAround(window, told));
}

QRect Outer(const QWidget *window, const QMargins &told) {
    return Outer(window, told, window->size());
}

// The available area, in the screen's pixels, of the screen a window is on: the one under its centre,
// else (a place off every screen) the one the window system gave it; none while the system has no screen.
std::optional<QRect> AreaOf(const QWidget *window) {
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) return std::nullopt;
    return AvailableArea(screen);
}

// The largest size of the window's own whose frame lies inside `area`.
QSize Room(const QWidget *window, const QRect &area, const QMargins &told) {
    const QMargins frame = FrameAround(window, told);
    return {Across(window).Room(area.left(), area.right() + 1, frame.left(), frame.right()),
            Down(window).Room(area.top(), area.bottom() + 1, frame.top(), frame.bottom())};
}

// Moves the window so that its frame's corner is at `place` (in the screen's pixels), or as near as a
// corner of the window's lands.
void MoveFrame(QWidget *window, QPoint place, const QMargins &told) {
    const QMargins frame = FrameAround(window, told);
    const Axis across = Across(window), down = Down(window);
    const QPoint corner(
        across.Place(place.x() + frame.left(), place.x() + frame.left(), place.x() + frame.left()),
        down.Place(place.y() + frame.top(), place.y() + frame.top(), place.y() + frame.top()));
    if (corner != window->geometry().topLeft()) window->setGeometry(QRect(corner, window->size()));
}

// Moves the window so that its frame lies inside `area` (in the screen's pixels), as near as it can to
// where it is; a frame larger than the area starts at the area's top-left corner.
void PlaceInside(QWidget *window, const QRect &area, const QMargins &told) {
    const QMargins frame = FrameAround(window, told);
    const Axis across = Across(window), down = Down(window);
    const QRect own = window->geometry();
    const QPoint corner(across.Place(area.left() + frame.left(),
                                     area.right() + 1 - frame.right() - across.Length(own.width()),
                                     across.Corner(own.left())),
                        down.Place(area.top() + frame.top(),
                                   area.bottom() + 1 - frame.bottom() - down.Length(own.height()),
                                   down.Corner(own.top())));
    if (corner != own.topLeft()) window->setGeometry(QRect(corner, own.size()));
}

// A window the user may size: shrunk where it is larger than the room the area leaves it, and placed
// inside the area.
void KeepInside(QWidget *window, const QRect &area, const QMargins &told) {
    window->resize(window->size().boundedTo(Room(window, area, told)));
    PlaceInside(window, area, told);
}

// A content larger than the room it has by a pixel of the window's (what rounding to the screen's pixels
// may cost) does not scroll: it gets that pixel less.
constexpr int Rounding = 1;

// A window whose content of the size `content` scrolls in `room`: its size (the content's in each
// direction that fits, the room's in each that scrolls, and the breadth of a scroll bar for each
// direction that scrolls), and the directions it scrolls in.
struct Scrolling {
    QSize size;
    bool down = false, across = false;
};

QSize Bars(const QScrollArea *scroll) {
    return {scroll->verticalScrollBar()->sizeHint().width(),
            scroll->horizontalScrollBar()->sizeHint().height()};
}

Scrolling Scrolled(QSize content, QSize room, const QScrollArea *scroll) {
    const QSize bars = Bars(scroll);
    Scrolling s;
    // Twice: a bar in one direction may make the other one scroll too.
    for (int pass = 0; pass < 2; ++pass) {
        s.down = content.height() + (s.across ? bars.height() : 0) > room.height() + Rounding;
        s.across = content.width() + (s.down ? bars.width() : 0) > room.width() + Rounding;
    }
    s.size = QSize(content.width() + (s.down ? bars.width() : 0),
                   content.height() + (s.across ? bars.height() : 0))
                 .boundedTo(room);
    return s;
}

// The least size of a scrolling content: its own in each direction it scrolls in, the view's where it
// does not.
QSize Viewed(QSize content, const Scrolling &s, const QScrollArea *scroll) {
    const QSize view =
        s.size - QSize(s.down ? Bars(scroll).width() : 0, s.across ? Bars(scroll).height() : 0);
    return {s.across ? content.width() : std::min(content.width(), view.width()),
            s.down ? content.height() : std::min(content.height(), view.height())};
}

// Whether an item of a layout is the row of buttons that ends a form (OK, Cancel, Back, Next): a button
// box, or a layout of push buttons and the room between them.
bool IsEndingButtons(QLayoutItem *item) {
    if (qobject_cast<QDialogButtonBox *>(item->widget()) != nullptr) return true;
    const QLayout *row = item->layout();
    if (row == nullptr) return false;
    bool buttons = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *part = row->itemAt(i);
        if (part->spacerItem() != nullptr) continue;
        if (qobject_cast<QPushButton *>(part->widget()) == nullptr) return false;
        buttons = true;
    }
    return buttons;
}

// The size, and for a window the place on its screen, of a form: a given size grown to its content
// (SetFormSize), or the size its layout asks for (FitOnScreen). The user does not size it.
class FormFit : public QObject {
  public:
    FormFit(QWidget *form, std::optional<QSize> given) : QObject(form), form_(form), given_(given) {
        setObjectName(FitName);
        if (given) form->setFixedSize(*given);
        form->installEventFilter(this);
        if (form->isWindow()) WatchWindowManager(form, [this] { FrameTold(); });
    }

    // Fits the form's size to its content and, for a window on the screen, to the room there; `place`:
    // the window is also moved inside its screen (it is being shown, or the program placed it).
    void Fit(bool place) {
        ShowTabsWhole();
        // A frame told anew moved the window: it is placed for that frame.
        if (form_->isVisible() && Reframe()) place = true;
        const std::optional<QRect> area = AreaOf(form_);
        if (!form_->isWindow() || !form_->isVisible() || !area) {
            if (given_ || form_->isWindow()) Fix(Least());
            return;
        }
        const QSize room = Room(form_, *area, frame_);
        const QSize least = Least();
        const QSize over = least - room;
        if (scroll_ == nullptr && (over.width() > Rounding || over.height() > Rounding) &&
            form_->layout() != nullptr)
            Scroll();
        if (scroll_ != nullptr) {
            // The buttons that end the form stay below the scroll area, as wide as it or wider.
            const QSize buttons = ending_ != nullptr ? ending_->minimumSize() : QSize();
            const QSize content = Least();
            const Scrolling scrolling = Scrolled(content, room - QSize(0, buttons.height()), scroll_);
            scroll_->widget()->setMinimumSize(Viewed(content, scrolling, scroll_));
            Fix(QSize(std::max(scrolling.size.width(), std::min(buttons.width(), room.width())),
                      scrolling.size.height() + buttons.height()));
            // A scroll bar only where the content scrolls (a bar's breadth in the window's pixels may
            // differ by one from its own account).
            scroll_->setVerticalScrollBarPolicy(scrolling.down ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
            scroll_->setHorizontalScrollBarPolicy(scrolling.across ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
        } else {
            // A form without a layout keeps its size: nothing would lay its controls out in less.
            Fix(form_->layout() != nullptr ? least.boundedTo(room) : least);
        }
        if (place) PlaceInside(form_, *area, frame_);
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

    // The least size of the form's content: the given size grown where the least the layout can live
    // with does not fit in it; without a given size, what the layout asks for.
    QSize Least() const {
        const QLayout *layout = Layout();
        if (layout == nullptr) return given_.value_or(form_->size());
        if (!given_) return layout->totalSizeHint();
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

    // Every tab shown whole, none behind scroll arrows: the tab bars then count in what the layout needs.
    void ShowTabsWhole() {
        for (QTabWidget *tabs : form_->findChildren<QTabWidget *>()) {
            tabs->setUsesScrollButtons(false);
            tabs->setElideMode(Qt::ElideNone);
        }
    }

    // The form fixed at `size`, and the window manager told so: the least, the largest and the base size
    // it is told are `size`. Qt tells a scaled window (at 1.5) steps of two of the screen's pixels from a
    // base of -2: openbox and icewm then make a size of an odd number of pixels one less, fluxbox takes the
    // steps as leave to stretch the window over the screen; from a base of `size`, no step is taken.
    void Fix(QSize size) {
        if (form_->minimumSize() == size && form_->maximumSize() == size && form_->baseSize() == size) return;
        const QSize grown = size - form_->minimumSize();
        if (form_->isWindow() && form_->isVisible() && form_->testAttribute(Qt::WA_Moved)) {
            // Qt sends a resize of a window the program has placed with its own account of the window's
            // place, which may hold a window manager's word on a place the window has left: that account
            // is set right first. (Of a window the window manager places, Qt sends the size alone.)
            QPoint corner = Corner();
            if (given_) corner -= QPoint(grown.width() / 2, grown.height() / 2);
            if (corner != form_->geometry().topLeft())
                form_->setGeometry(QRect(corner, form_->minimumSize()));
        } else if (given_ && form_->isWindow() && form_->testAttribute(Qt::WA_Moved)) {
            // A window of a given size placed by the program (centred for that size) keeps its centre; a
            // dialog its layout sizes keeps its corner where it was kept.
            form_->move(form_->pos() - QPoint(grown.width() / 2, grown.height() / 2));
        }
        form_->setFixedSize(size);
        form_->setBaseSize(size);
    }

    // Where the window's own corner is, in its own pixels: while it is followed, where the program placed
    // its frame; else where the X server has it.
    QPoint Corner() const {
        const QMargins frame = FrameAround(form_, frame_);
        std::optional<QPoint> held = HeldCorner(form_);
        if (placed_) held = *placed_ + QPoint(frame.left(), frame.top());
        if (!held) return form_->geometry().topLeft();
        return {Across(form_).Place(held->x(), held->x(), held->x()),
                Down(form_).Place(held->y(), held->y(), held->y())};
    }

    // A window inside its screen that grew past the screen's edge (a text it computes grew) is moved
    // back inside; one the user moved partly off the screen stays there.
    void KeepGrownInside(const QResizeEvent &event) {
        if (!form_->isWindow() || !form_->isVisible()) return;
        if (Reframe()) return Fit(true);
        const std::optional<QRect> area = AreaOf(form_);
        if (area && area->contains(Outer(form_, frame_, event.oldSize()))) PlaceInside(form_, *area, frame_);
    }

    // A window manager frames a window only after it is shown (X11), and the program places it before:
    // where the frame should go, the window's content would land, its title bar above. From the moment
    // the window shows until the window manager has mapped it framed, the place the program gives its
    // frame is kept.
    void StartFollowingFrame() {
        frame_ = ToldFrame(form_);
        if (!form_->isWindow() || (form_->windowFlags() & Qt::FramelessWindowHint)) return;
        placed_ = Outer(form_, frame_).topLeft();
        if (QWindow *handle = form_->windowHandle()) {
            handle->installEventFilter(this);
            // Qt leaves a base size set before the window was made off the window it makes.
            handle->setBaseSize(form_->baseSize());
        }
    }

    // A move by the program places the frame, as the frame was last told; one the window system tells
    // may come with the frame.
    void Moved(bool told) {
        if (!placed_) return;
        if (told)
            FollowFrame(false);
        else
            placed_ = Outer(form_, frame_).topLeft();
    }

    // The window system told of the window (moved, or mapped on the screen): the window is placed and
    // fitted for its frame if that changed. Once the window is on the screen framed, where it is is the
    // user's.
    void FollowFrame(bool mapped) {
        if (!placed_ || !form_->isVisible()) return;
        if (Reframe()) Fit(true);
        if (mapped && !frame_.isNull()) placed_.reset();
    }

    // The window manager told the window's frame anew (it may frame a window again after it is shown): the
    // window is fitted for it, and placed again where it was inside the work area or is still followed.
    void FrameTold() {
        if (!form_->isVisible()) return;
        const std::optional<QRect> area = AreaOf(form_);
        const bool inside = area && area->contains(Outer(form_, frame_));
        if (Reframe(true)) Fit(placed_ || inside);
    }

    // Reads the frame the window system tells; one other than the frame last told goes where the program
    // placed it. Whether the frame changed. Once the window is on the screen framed its frame is read
    // again only when the window manager tells it anew (`told`), not at each change of its content.
    bool Reframe(bool told = false) {
        if (!told && !placed_ && !frame_.isNull()) return false;
        const QMargins frame = ToldFrame(form_);
        if (frame == frame_) return false;
        frame_ = frame;
        if (placed_) MoveFrame(form_, *placed_, frame_);
        return true;
    }

    // The form's layout, with the controls it lays out, moves into a scroll area that fills the form; the
    // buttons that end the form, last in its layout, stay below it.
    void Scroll() {
        QLayout *layout = form_->layout();
        const QMargins margins = layout->contentsMargins();
        // The margins of a window's layout, which a child's layout would not have.
        layout->setContentsMargins(margins);
        QLayoutItem *ending = layout->count() > 0 ? layout->itemAt(layout->count() - 1) : nullptr;
        if (ending != nullptr && IsEndingButtons(ending))
            layout->takeAt(layout->count() - 1);
        else
            ending = nullptr;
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
        fill->setSpacing(0);
        fill->addWidget(scroll_, 1);
        if (ending != nullptr) {
            auto *row = new QVBoxLayout;
            row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
            row->addItem(ending);
            fill->addLayout(row);
            ending_ = row;
        }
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
    const QLayout *ending_ = nullptr; // the buttons that end a scrolling form, below its scroll area
    QMargins frame_;                  // the window's frame as last told, in the screen's pixels
    std::optional<QPoint> placed_;    // where the program placed the frame, till the window is mapped framed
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
    if (const std::optional<QRect> area = AreaOf(window)) KeepInside(window, *area, ToldFrame(window));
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
