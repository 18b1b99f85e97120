// A question asked while the progress box of a session start is up opens in front of that box.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/link/ui/ProgressForm.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(QuestionInFront, AQuestionOverTheProgressBoxStaysOnTopWithItsButtonsReachable) {
    std::unique_ptr<ProgressView> view = CreateProgressForm();
    auto *form = dynamic_cast<TProgressForm *>(view.get());
    ASSERT_NE(form, nullptr);
    bool seen = false;
    // Looks at the box once it is up, then answers Yes.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "the question is not the modal window";
        seen = true;
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->parentWidget(), form);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        // Over the progress box, not at the screen's corner.
        EXPECT_LE((box->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 8);
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        ASSERT_NE(yes, nullptr);
        EXPECT_TRUE(yes->isVisible() && yes->isEnabled());
        EXPECT_TRUE(box->button(QMessageBox::No)->isEnabled());
        yes->click();
    });
    const platform::MessageAnswer answer =
        platform::ShowMessage("Warning", "Flash timeout (0x001000).\n\rDo you want continue ?",
                              platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, platform::MessageAnswer::Yes);
}

// Without a stay-on-top window a box keeps the ordinary ownership and flags.
TEST(QuestionInFront, WithoutTheProgressBoxAQuestionIsAnOrdinaryBox) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::No)->click();
    });
    const platform::MessageAnswer answer = platform::ShowMessage(
        "Warning", "Do you want continue ?", platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, platform::MessageAnswer::No);
}

} // namespace
