// The forms the program gives a fixed size (Settings, the new-project wizard and the others), opened as a
// user opens them over the maximised main window with the demo open, on a desktop under a window manager
// (tests/support/desktop/desktop.h): each opens with its whole frame, title bar included, inside the
// available area of its screen, at the top of its content, scrolling only where the screen is too small
// for it, and stays so on each of its views.
#include <gtest/gtest.h>

#include <QPointer>
#include <string>

#include "platform/qt/qt_seams.h"
#include "tests/main/ui/fixed_forms.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/desktop/desktop.h"

namespace form_desktop_test {

using main_test::FormCase;
using main_test::Forms;
using main_test::Outer;

class FormOnDesktop : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        form_->showMaximized();
        ASSERT_TRUE(desktop::WaitPlaced(form_.get()));
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
    }
};

TEST_F(FormOnDesktop, EveryFixedFormOpensWithItsFrameInsideTheScreenAtTheTopOfItsContent) {
    for (const FormCase &form : Forms()) {
        if (!form.fixed || !form.window) continue;
        QPointer<QWidget> shown = form.open(form_.get());
        ASSERT_FALSE(shown.isNull()) << form.name;
        shown->show();
        QWidget *window = Outer(shown);
        ASSERT_TRUE(desktop::WaitPlaced(window)) << form.name;
        for (int view = 0; view < form.views(shown); ++view) {
            form.show(shown, view);
            desktop::SettleWindowManager();
            for (const std::string &fault : desktop::PlaceFaults(window, view == 0))
                ADD_FAILURE() << form.name << ", view " << view << ": " << fault;
        }
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete shown.data(); // one that does not free itself on closing
    }
}

} // namespace form_desktop_test

int main(int argc, char **argv) {
    return desktop::RunOnDesktop(argc, argv, [] { platform::qt::InstallQtSeams(); });
}
