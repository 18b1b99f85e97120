// The forms the program gives a fixed size, on small and scaled screens and at large fonts
// (tests/support/screen_fit.h), each view of each opened as a user opens it over the main window on the
// screen: it lies inside the available area of its screen with every control within reach of scrolling
// and of Tab, and the user still does not size it; at the platform's font on a normal screen each is as
// large as on the largest screen, with no scroll bar.
#include <gtest/gtest.h>

#include <QPointer>
#include <functional>
#include <string>

#include "platform/qt/qt_seams.h"
#include "tests/main/ui/fixed_forms.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/screen_fit.h"

namespace {

using namespace screen_fit;
using main_test::FormCase;
using main_test::Forms;
using main_test::Outer;

class FormScreenFit : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
    }
    void TearDown() override {
        SetFont(NormalScreen);
        MainWindowFixture::TearDown();
    }

    // A window opens on the case's screen, in the middle of it: a form without an owner would open on
    // the first screen, whatever screen the main window is on. One shown elsewhere is hidden and moved
    // with its screen (Qt's offscreen platform cannot take a shown window to a screen of another scale).
    static void OpenOnTheCasesScreen(const ScreenCase &c, QWidget *window) {
        QScreen *screen = ScreenNamed(c.screen);
        if (!window->isWindow() || (window->isVisible() && window->screen() == screen)) return;
        window->hide();
        window->setScreen(screen);
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
    }

    // With the main window over the case's screen at the case's font, opens each fixed-size form and
    // runs `check` on what the user sees of each of its views.
    // `windows`: only the forms the program shows as windows of their own.
    void ForEveryFixedForm(const ScreenCase &c,
                           const std::function<void(QWidget *, const std::string &)> &check,
                           bool windows = false) {
        SetFont(c);
        form_->setGeometry(ScreenNamed(c.screen)->availableGeometry());
        Settle();
        for (const FormCase &form : Forms()) {
            if (!form.fixed || (windows && !form.window)) continue;
            QPointer<QWidget> shown = form.open(form_.get());
            ASSERT_FALSE(shown.isNull()) << form.name;
            OpenOnTheCasesScreen(c, Outer(shown));
            shown->show();
            for (int view = 0; view < form.views(shown); ++view) {
                form.show(shown, view);
                Settle();
                check(Outer(shown), std::string(form.name) + ", view " + std::to_string(view));
            }
            Outer(shown)->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete shown.data(); // one that does not free itself on closing
        }
    }
};

TEST_F(FormScreenFit, EveryFixedFormOpensInsideItsScreenWithEveryControlWithinReach) {
    for (const ScreenCase &c : ScreenCases)
        ForEveryFixedForm(
            c,
            [&c](QWidget *window, const std::string &name) {
                const std::string where = Describe(c) + ": " + name;
                EXPECT_EQ(window->minimumSize(), window->maximumSize()) << where << ": sized by the user";
                const QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
                EXPECT_TRUE(screen != nullptr && screen->name() == c.screen)
                    << where << ": not on its screen";
                for (const std::string &fault : Faults(window))
                    ADD_FAILURE() << where << ": " << fault;
            },
            true);
}

TEST_F(FormScreenFit, OnANormalScreenAtThePlatformsFontEveryFixedFormIsAsOnTheLargest) {
    AsOnTheLargest sizes;
    for (const ScreenCase &c : LargestThenNormal)
        ForEveryFixedForm(c, [&](QWidget *window, const std::string &name) { sizes.Check(c, name, window); });
}

} // namespace

// The application lives on main's stack, so that it ends before the test device of QTest.
int main(int argc, char **argv) {
    const std::filesystem::path screens = screen_fit::UseTestScreens();
    QApplication app(argc, argv);
    std::filesystem::remove(screens);
    platform::qt::InstallQtSeams();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
