// A question asked while the progress box of a session start is up opens in front of that box.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/link/ui/ProgressForm.h"
#include "platform/messages.h"
#include "tests/link/ui/box_answerer.h"

#include <gtest/gtest.h>

namespace {

using link_ui_test::BoxAnswerer;

TEST(QuestionInFront, AQuestionOverTheProgressBoxStaysOnTopWithItsButtonsReachable) {
    std::unique_ptr<ProgressView> view = CreateProgressForm();
    auto *form = dynamic_cast<TProgressForm *>(view.get());
    ASSERT_NE(form, nullptr);
    // Looks at the box once it is up, then answers Yes.
    BoxAnswerer answerer([form](QMessageBox *box) {
        EXPECT_EQ(QApplication::activeModalWidget(), box) << "the question is not the modal window";
        EXPECT_EQ(box->parentWidget(), form);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        // Over the progress box, not at the screen's corner.
        EXPECT_LE((box->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 8);
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        QAbstractButton *no = box->button(QMessageBox::No);
        EXPECT_TRUE(no != nullptr && no->isEnabled());
        ASSERT_NE(yes, nullptr); // the answerer then closes the box
        EXPECT_TRUE(yes->isVisible() && yes->isEnabled());
        yes->click();
    });
    const platform::MessageAnswer answer =
        platform::ShowMessage("Warning", "Flash timeout (0x001000).\n\rDo you want continue ?",
                              platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    EXPECT_EQ(answerer.Seen(), 1);
    EXPECT_EQ(answer, platform::MessageAnswer::Yes);
}

// Without a stay-on-top window a box keeps the ordinary ownership and flags.
TEST(QuestionInFront, WithoutTheProgressBoxAQuestionIsAnOrdinaryBox) {
    BoxAnswerer answerer([](QMessageBox *box) {
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        if (QAbstractButton *no = box->button(QMessageBox::No)) no->click();
    });
    const platform::MessageAnswer answer = platform::ShowMessage(
        "Warning", "Do you want continue ?", platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    EXPECT_EQ(answerer.Seen(), 1);
    EXPECT_EQ(answer, platform::MessageAnswer::No);
}

} // namespace
