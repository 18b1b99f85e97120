#pragma once
// Windows on small and scaled screens. Qt's offscreen platform is given screens of 1280 x 720 and more at
// 96, 120 and 144 dpi, in a row. Qt scales a window's pixels by a screen's dpi over 96: a screen of
// 1280 x 720 at 144 dpi holds 853 x 480 of them. A larger application font stands for a font of 120 or
// 144 dpi on a screen Qt does not scale. The checks of a shown window: its frame inside the available
// area of its screen; every control shown whole once it is scrolled into view, and once Tab gives it the
// focus; every control that takes the focus reached by Tab.
// A test executable's main calls UseTestScreens before it makes its QApplication.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

namespace screen_fit {

struct TestScreen {
    const char *name;
    int width, height, dpi;
};

// The first is the primary screen.
inline constexpr TestScreen TestScreens[] = {
    {"1280x720 at 96 dpi", 1280, 720, 96},   {"1280x720 at 120 dpi", 1280, 720, 120},
    {"1280x720 at 144 dpi", 1280, 720, 144}, {"1600x1000 at 144 dpi", 1600, 1000, 144},
    {"1920x1080 at 96 dpi", 1920, 1080, 96},
};

// A screen, and the application font on it as a multiple of the platform's.
struct ScreenCase {
    const char *screen;
    double font;
};

// From 96 to 144 dpi on screens of 1280 x 720 and more, by the screen's scale or by the font.
inline constexpr ScreenCase ScreenCases[] = {
    {"1280x720 at 96 dpi", 1.0},  {"1280x720 at 96 dpi", 1.25}, {"1280x720 at 96 dpi", 1.5},
    {"1280x720 at 120 dpi", 1.0}, {"1280x720 at 144 dpi", 1.0}, {"1600x1000 at 144 dpi", 1.0},
    {"1920x1080 at 96 dpi", 1.0}, {"1920x1080 at 96 dpi", 1.5},
};

// A normal screen at the platform's font, and the largest: a window opens alike on both.
inline constexpr ScreenCase NormalScreen = {"1280x720 at 96 dpi", 1.0};
inline constexpr ScreenCase LargestScreen = {"1920x1080 at 96 dpi", 1.0};
inline constexpr ScreenCase LargestThenNormal[] = {LargestScreen, NormalScreen};

// Before the QApplication: the offscreen platform with the test screens, from the file returned (which the
// application reads as it starts).
inline std::filesystem::path UseTestScreens() {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vexo-test-screens-" + std::to_string(::getpid()) + ".json");
    std::ofstream json(file);
    json << "{\"screens\": [";
    int x = 0;
    for (const TestScreen &s : TestScreens) {
        json << (x == 0 ? "" : ", ") << "{\"name\": \"" << s.name << "\", \"x\": " << x
             << ", \"y\": 0, \"width\": " << s.width << ", \"height\": " << s.height
             << ", \"logicalDpi\": " << s.dpi << "}";
        x += 4000; // apart: Qt's offscreen backing store cannot take a window across two scales
    }
    json << "]}\n";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.string()).c_str(), 1);
    return file;
}

inline QScreen *ScreenNamed(const std::string &name) {
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name().toStdString() == name) return screen;
    return nullptr;
}

inline std::string Describe(const QRect &r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.left()) +
           "," + std::to_string(r.top());
}

inline std::string Describe(const ScreenCase &c) {
    return std::string(c.screen) + ", font x" + std::to_string(c.font).substr(0, 4);
}

// The application font at the case's multiple of the platform's.
inline void SetFont(const ScreenCase &c) {
    static const QFont platformFont = QApplication::font();
    QFont font = platformFont;
    font.setPointSizeF(platformFont.pointSizeF() * c.font);
    QApplication::setFont(font);
}

// A place on the case's screen, `offset` from its top-left corner.
inline QPoint PlaceOn(const ScreenCase &c, QPoint offset) {
    return ScreenNamed(c.screen)->availableGeometry().topLeft() + offset;
}

// Layouts and the shows they queue done.
inline void Settle() {
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
}

// The window's frame partly off the available area of the screen it is on, or on no screen.
inline std::vector<std::string> OffScreen(const QWidget *window) {
    const QRect frame = window->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) return {"its frame " + Describe(frame) + " lies on no screen"};
    if (screen->availableGeometry().contains(frame)) return {};
    return {"its frame " + Describe(frame) + " reaches past the available area " +
            Describe(screen->availableGeometry()) + " of " + screen->name().toStdString()};
}

// What a user reads or works, not a part of another control (a combo box's edit, a grid's header).
inline bool IsControl(const QWidget *widget) {
    const auto whole = [](const QWidget *w) {
        return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
               qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTabBar *>(w);
    };
    if (!whole(widget) && !qobject_cast<const QAbstractButton *>(widget) &&
        !qobject_cast<const QLineEdit *>(widget) && !qobject_cast<const QLabel *>(widget) &&
        !qobject_cast<const QProgressBar *>(widget))
        return false;
    for (const QWidget *p = widget->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
        if (whole(p)) return false;
    return true;
}

inline std::string Describe(const QWidget *widget) {
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) text = button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) text = label->text();
    return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
           text.left(30).toStdString() + "\"";
}

// Whether the user sees the widget: whole, or where it is larger than a view it scrolls in, a part. What
// holds it (every widget around it, the window, the available area of the window's screen) cuts it.
inline bool Shown(const QWidget *widget) {
    if (!widget->isVisible()) return false;
    const QWidget *window = widget->window();
    const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QRect shown = rect;
    bool larger = false;
    const auto holds = [&](const QRect &held) {
        shown &= held;
        larger = larger || held.width() < rect.width() || held.height() < rect.height();
    };
    for (const QWidget *holder = widget->parentWidget(); holder != window; holder = holder->parentWidget())
        holds(QRect(holder->mapTo(window, QPoint(0, 0)), holder->size()));
    holds(window->rect());
    const QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    holds(screen == nullptr ? QRect()
                            : screen->availableGeometry().translated(-window->mapToGlobal(QPoint(0, 0))));
    return larger ? !shown.isEmpty() : shown == rect;
}

// The controls a user cannot bring into view: by Tab from the window as it opened (every control that
// takes the focus reached, each shown once it has it), and by scrolling every scroll area around a
// control to it.
inline std::vector<std::string> Unreachable(QWidget *window) {
    std::vector<std::string> faults;
    Settle();
    std::vector<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (IsControl(widget) && widget->isVisibleTo(window)) controls.push_back(widget);
    window->activateWindow();
    Settle();
    std::set<QWidget *> reached;
    // The focus the window takes as it opens may lie out of view (the window opens at the top of its
    // content): it is shown once Tab comes round to it.
    QWidget *const first = QApplication::focusWidget();
    for (QWidget *focus = first; focus != nullptr && focus->window() == window;
         focus = QApplication::focusWidget()) {
        const bool round = !reached.insert(focus).second;
        if ((focus != first || round) && !Shown(focus))
            faults.push_back(Describe(focus) + " has the focus out of view");
        if (round) break; // round the chain
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
    }
    for (QWidget *control : controls) {
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) && !reached.contains(control))
            faults.push_back(Describe(control) + " is not reached by Tab");
        for (QWidget *p = control->parentWidget(); p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p)) area->ensureWidgetVisible(control, 0, 0);
        if (!Shown(control)) faults.push_back(Describe(control) + " cannot be scrolled into view");
    }
    return faults;
}

// What keeps the user from a shown window's controls: its frame off its screen, a control out of reach.
inline std::vector<std::string> Faults(QWidget *window) {
    std::vector<std::string> faults = OffScreen(window);
    for (const std::string &fault : Unreachable(window))
        faults.push_back(fault);
    return faults;
}

// A scroll bar the window shows other than a grid's or a list's own.
inline bool ShowsAScrollBar(const QWidget *window) {
    for (const QScrollArea *area : window->findChildren<QScrollArea *>())
        if (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible()) return true;
    return false;
}

// Each window, shown on the cases of LargestThenNormal in turn, is on the normal screen as large as on
// the largest, and shows no scroll bar on either.
class AsOnTheLargest {
  public:
    void Check(const ScreenCase &c, const std::string &name, const QWidget *window) {
        const std::string where = Describe(c) + ": " + name;
        EXPECT_FALSE(ShowsAScrollBar(window)) << where;
        if (c.screen == LargestScreen.screen)
            sizes_[name] = window->size();
        else
            EXPECT_EQ(window->size(), sizes_.at(name)) << where;
    }

  private:
    std::map<std::string, QSize> sizes_;
};

} // namespace screen_fit
