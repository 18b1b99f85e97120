// The driver's message boxes as Qt boxes (offscreen): answered on the application's thread, handed over
// without waiting from the poll thread, and what the headless form keeps when Qt cannot ask.

#include <chrono>
#include <future>

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "agdi/board_commands.h"
#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "agdi/ui/QtBoxes.h"
#include "tests/agdi/ui/modal_driver.h"
#include "tests/support/wait_for.h"

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageKind;

namespace {

// Only visible boxes count. A box closed by a click stays a top-level widget until it is deleted,
// so the checks made after a click expect this list to be empty.
std::vector<QMessageBox *> ShownBoxes() {
    std::vector<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
}

// Runs `fn` on another thread, as the status poll shows its boxes. It must end before this thread runs
// any event, or the poll would wait for the user; if it does not, the boxes are closed so the test ends.
template <class Fn> auto OnThePollThread(Fn fn) {
    // std::launch::async always starts a new thread, so fn never runs on this thread, the
    // application's.
    auto result = std::async(std::launch::async, fn);
    // No event is processed during this wait. A box that needs this thread to answer it would keep
    // fn from ending, and the wait would run out.
    if (result.wait_for(testing_support::kWaitHangsAfter) != std::future_status::ready) {
        ADD_FAILURE() << "HUNG: the poll thread waited for the application's thread";
        // Pumps events and closes every shown box with Ok until fn returns, so a hang fails the
        // test instead of blocking the whole run.
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            QApplication::processEvents();
            for (QMessageBox *box : ShownBoxes())
                box->done(QMessageBox::Ok);
        }
    }
    // get() passes on fn's result, or rethrows whatever fn threw.
    return result.get();
}

// Shows a Plain box from another thread and returns what ShowQtBox answered on that thread.
std::optional<MessageAnswer> FromThePollThread(const char *caption, const char *text,
                                               MessageButtons buttons) {
    return OnThePollThread([&] { return agdi::ShowQtBox(caption, text, MessageKind::Plain, buttons); });
}

} // namespace

TEST(DriverQtBoxes, OnTheApplicationsThreadABoxIsModalAndAnswered) {
    // Each case gives the buttons asked for, the button the handler clicks and the answer
    // ShowQtBox must return.
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton pressed;
        MessageAnswer answer;
    } cases[] = {{MessageButtons::OkCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
                 {MessageButtons::OkCancel, QMessageBox::Ok, MessageAnswer::Ok},
                 {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok}};
    for (const Case &c : cases) {
        // Called with the box while ShowQtBox waits on this thread. It checks that the CR LF in
        // the text reached the box as a single line feed, that the icon is Warning, and that
        // Cancel exists only for OkCancel. Then it clicks the case's button.
        ModalDriver driver({[&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), agdi::kNotificationCaption);
            EXPECT_EQ(box->text(), "take?\nnow");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->button(QMessageBox::Cancel) != nullptr, c.buttons == MessageButtons::OkCancel);
            box->button(c.pressed)->click();
        }});
        EXPECT_EQ(
            agdi::ShowQtBox(agdi::kNotificationCaption, "take?\r\nnow", MessageKind::Warning, c.buttons),
            c.answer);
        // Exactly one window is handled per case, so no second box opened.
        EXPECT_EQ(driver.Done(), 1u);
    }
}

// An Ok-only box sent from another thread is answered Ok at once, before this thread runs any
// event. The box appears only on the next event pass, and it is not modal.
TEST(DriverQtBoxes, ThePollThreadsBoxIsHandedOverWithoutWaiting) {
    EXPECT_EQ(FromThePollThread(agdi::kConnectionErrorCaption, agdi::kCableText, MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_TRUE(ShownBoxes().empty()) << "shown by the application's thread, later";
    QApplication::processEvents();
    const std::vector<QMessageBox *> shown = ShownBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->windowTitle(), agdi::kConnectionErrorCaption);
    EXPECT_EQ(shown[0]->text(), agdi::kCableText);
    EXPECT_FALSE(shown[0]->isModal()) << "nobody waits for it";
    shown[0]->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_TRUE(ShownBoxes().empty());

    // A question sent from another thread returns no answer and shows no box, even after events
    // have run.
    EXPECT_EQ(FromThePollThread(agdi::kNotificationCaption, "take?", MessageButtons::OkCancel), std::nullopt)
        << "a question there cannot be asked without waiting";
    QApplication::processEvents();
    EXPECT_TRUE(ShownBoxes().empty());
}

// Runs with no host window and Qt as the box view. The Ok-only box from another thread is handed
// to Qt and answered Ok. The question is answered Ok without showing a box, and it is recorded as
// caption|text.
TEST(DriverQtBoxes, TheDriversBoxesGoToQtWhenTheHostShowsNoneAndQuestionsElsewhereAreRecorded) {
    agdi::HostBoxes boxes;
    agdi::ReplaceHostWindow(nullptr);
    agdi::SetBoxView(&agdi::ShowQtBox);
    OnThePollThread([&] {
        EXPECT_EQ(boxes.Show(agdi::kConnectionErrorCaption, agdi::kCableText, MessageKind::Plain,
                             MessageButtons::Ok),
                  MessageAnswer::Ok);
        EXPECT_EQ(
            boxes.Show(agdi::kNotificationCaption, "take?", MessageKind::Warning, MessageButtons::OkCancel),
            MessageAnswer::Ok);
    });
    EXPECT_EQ(boxes.Recorded(),
              (std::vector<std::string>{std::string(agdi::kNotificationCaption) + "|take?"}));
    QApplication::processEvents();
    const std::vector<QMessageBox *> shown = ShownBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->windowTitle(), agdi::kConnectionErrorCaption);
    shown[0]->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    // Clears the box view set at the start of this test, so later tests in the process do not get
    // Qt boxes.
    agdi::SetBoxView(nullptr);
}
