// The plug-ins' dialogs on a desktop under a window manager (tests/support/desktop/desktop.h), opened from
// the plug-in's menu as the host opens them: each opens with its whole frame, title bar included, inside the
// available area of its screen, scrolling only where the screen is too small for it; closed and opened
// again it opens where it was; a place kept on a larger screen, or on one no longer there, is brought
// inside with its title bar on the screen.
#include "tests/agsi/ui/openhost.h"
#include "tests/support/desktop/desktop.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <QLabel>

#include <gtest/gtest.h>

namespace dialog_desktop_test {

const PluginBuild EveryBuild[] = {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                  PluginBuild::Dunmere, PluginBuild::Corrin};

std::string Name(PluginBuild build, const std::string &text) {
    return std::string(AgsiTestHost::BuildName(build)) + " \"" + text + "\"";
}

// Opens the dialog from the menu and waits until the window manager has placed it.
QWidget *OpenPlaced(const PeripheralMenuEntry *entry) {
    entry->toggle(entry);
    QWidget *dialog = OpenHost::Dialog(entry->resource);
    if (dialog != nullptr) desktop::WaitPlaced(dialog);
    return dialog;
}

void ExpectPlacedInside(const QWidget *dialog, const std::string &name, bool opened = true) {
    for (const std::string &fault : desktop::PlaceFaults(dialog, opened))
        ADD_FAILURE() << name << ": " << fault;
}

// A dialog that fits on the screen opens at the size its controls ask for (within a pixel of its own,
// which rounding to the screen's may take), not at one a window manager chose: fluxbox stretched a scaled
// dialog over the whole work area unless told its size. One that does not fit scrolls, as large as the
// work area allows.
void ExpectAtTheSizeItAsksFor(const QWidget *dialog, const std::string &name) {
    if (dialog->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    const qreal ratio = dialog->devicePixelRatioF();
    const QSize asked = dialog->sizeHint();
    const QSize held = desktop::ClientOnServer(dialog).size();
    const auto near = [ratio](int screen, int own) { return std::abs(screen - own * ratio) <= ratio + 1; };
    EXPECT_TRUE(near(held.width(), asked.width()) && near(held.height(), asked.height()))
        << name << ": opens " << held.width() << "x" << held.height()
        << " on the screen, its controls ask for " << qRound(asked.width() * ratio) << "x"
        << qRound(asked.height() * ratio);
}

TEST(DialogOnDesktop, EveryDialogOpensWithItsFrameInsideTheScreen) {
    for (PluginBuild build : EveryBuild) {
        OpenHost h(build);
        ASSERT_TRUE(h.ok);
        for (const auto &m : h.host->menu) {
            if (m.kind != AGSI_MENU_ITEM) continue;
            QWidget *dialog = OpenPlaced(m.entry);
            ASSERT_NE(dialog, nullptr) << m.text;
            ExpectPlacedInside(dialog, Name(build, m.text));
            ExpectAtTheSizeItAsksFor(dialog, Name(build, m.text));
            m.entry->toggle(m.entry);
        }
    }
}

// The size each window has when the window system makes it, and the size its content asks for then.
class MadeSizes : public QObject {
  public:
    MadeSizes() { App().installEventFilter(this); }
    ~MadeSizes() override { App().removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::WinIdChange && window != nullptr && window->isWindow())
            sizes[window] = {window->size(), window->sizeHint()};
        return false;
    }
    std::map<const QWidget *, std::pair<QSize, QSize>> sizes;
};

// A busy window manager tells of a window's first size late, after the program has sized it: a dialog
// is made at the size its content asks for, so that word is its own size, never Qt's first one
// (640 x 480), which it would take.
TEST(DialogOnDesktop, EveryDialogIsMadeAtTheSizeItsContentAsksFor) {
    for (PluginBuild build : EveryBuild) {
        OpenHost h(build);
        ASSERT_TRUE(h.ok);
        const MadeSizes made;
        for (const auto &m : h.host->menu) {
            if (m.kind != AGSI_MENU_ITEM) continue;
            QWidget *dialog = OpenPlaced(m.entry);
            ASSERT_NE(dialog, nullptr) << m.text;
            const auto [size, asked] = made.sizes.at(dialog);
            EXPECT_EQ(size, asked) << Name(build, m.text) << ": made " << size.width() << "x" << size.height()
                                   << ", its content asks for " << asked.width() << "x" << asked.height();
            m.entry->toggle(m.entry);
        }
    }
}

// Where the dialog's frame was when it closed is where it opens again, however often.
TEST(DialogOnDesktop, AReopenedDialogOpensWhereItWasClosed) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    for (const char *text : {"&Power Management Unit", "&External Interrupts"}) {
        const PeripheralMenuEntry *entry = h.Entry(text);
        ASSERT_NE(entry, nullptr) << text;
        QWidget *dialog = OpenPlaced(entry);
        ASSERT_NE(dialog, nullptr) << text;
        // Dragged to the top of the screen, its title bar just on it.
        desktop::DragFrame(dialog, desktop::WorkArea().topLeft() + QPoint(45, 0));
        // The dialog's pixels lie on whole pixels of the screen's only at every other pixel at 144 dpi:
        // the place it was dragged to is kept to the nearest of them.
        const QRect dragged = desktop::Frame(dialog);
        const int near = int(std::ceil(dialog->devicePixelRatioF())) - 1;
        for (int opening = 1; opening <= 5; ++opening) {
            const QRect closed = desktop::Frame(dialog);
            entry->toggle(entry);
            dialog = OpenPlaced(entry);
            ASSERT_NE(dialog, nullptr) << text;
            const QRect opened = desktop::Frame(dialog);
            const QPoint moved = opened.topLeft() - closed.topLeft();
            EXPECT_TRUE(moved.isNull() ||
                        (opening == 1 && std::abs(moved.x()) <= near && std::abs(moved.y()) <= near))
                << text << ", opening " << opening << ": its frame moved from " << closed.left() << ","
                << closed.top() << " to " << opened.left() << "," << opened.top() << " (dragged to "
                << dragged.left() << "," << dragged.top() << ")";
            ExpectPlacedInside(dialog, std::string(text) + ", opening " + std::to_string(opening), false);
        }
        entry->toggle(entry);
    }
}

// A busy window manager may tell a dialog, after the program has moved it on, of a place it has left
// (icewm under load told the place it gave Timer 2 before the program moved its frame there): the dialog,
// growing as a value it shows grows longer, stays where it is with its title bar on the screen, and closed
// and opened again it opens there.
TEST(DialogOnDesktop, APlaceTheDialogHasLeftIsNotTakenFromTheWindowManager) {
    OpenHost h(PluginBuild::Brenna);
    ASSERT_TRUE(h.ok);
    const PeripheralMenuEntry *entry = h.Entry("Timer &2");
    ASSERT_NE(entry, nullptr);
    QWidget *dialog = OpenPlaced(entry);
    ASSERT_NE(dialog, nullptr);
    const QRect placed = desktop::Frame(dialog);
    // Told its own corner is where its frame's is: its title bar above the work area.
    desktop::TellPlace(dialog, QPoint(placed.left(), desktop::WorkArea().top()));
    desktop::SettleWindowManager();
    QLabel *value = nullptr;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (value == nullptr && !label->text().isEmpty()) value = label;
    ASSERT_NE(value, nullptr);
    value->setText(value->text() + " grown longer");
    desktop::WaitPlaced(dialog);
    ExpectPlacedInside(dialog, "Brenna \"Timer &2\", grown", false);
    EXPECT_EQ(desktop::Frame(dialog).topLeft(), placed.topLeft()) << "it moved";
    // Told the old place again, then closed: the place it keeps is where it is.
    desktop::TellPlace(dialog, QPoint(placed.left(), desktop::WorkArea().top()));
    desktop::SettleWindowManager();
    entry->toggle(entry);
    dialog = OpenPlaced(entry);
    ASSERT_NE(dialog, nullptr);
    const QRect reopened = desktop::Frame(dialog);
    EXPECT_EQ(reopened.topLeft(), placed.topLeft())
        << "reopened with its frame at " << reopened.left() << "," << reopened.top() << ", closed at "
        << placed.left() << "," << placed.top();
    entry->toggle(entry);
}

TEST(DialogOnDesktop, APlaceKeptOnALargerScreenIsBroughtInsideWithItsTitleBar) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint places[] = {
        area.bottomRight() - QPoint(60, 40), // its corner on this screen, the rest past its edges
        {1700, 1000},                        // where a larger screen had it
        {30000, 20000},                      // on no screen now
        {-3000, 400},                        // left of every screen
        {200, -500},                         // above every screen
    };
    for (const auto &m : h.host->menu) {
        if (m.kind != AGSI_MENU_ITEM) continue;
        for (const QPoint place : places) {
            m.entry->state->left = place.x();
            m.entry->state->top = place.y();
            QWidget *dialog = OpenPlaced(m.entry);
            ASSERT_NE(dialog, nullptr) << m.text;
            ExpectPlacedInside(dialog, "kept at " + std::to_string(place.x()) + "," +
                                           std::to_string(place.y()) + ": " +
                                           Name(PluginBuild::Esker, m.text));
            m.entry->toggle(m.entry);
        }
    }
}

} // namespace dialog_desktop_test

int main(int argc, char **argv) {
    return desktop::RunOnDesktop(argc, argv);
}
