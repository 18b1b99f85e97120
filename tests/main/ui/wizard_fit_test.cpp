// Every page of the new-project wizard shows all its text and choices at the wizard's fixed size with
// the platform's fonts: nothing is squeezed below what it needs, no field is narrower than its text,
// and the wizard, grown from its given size to its largest page, shows every page whole without
// scrolling.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <string>
#include <vector>

#include "app/main/ui/WizardForm.h"
#include "app/model/vars.h"
#include "tests/main/main_fixture.h"
#include "tests/main/ui/line_edit_room.h"

namespace wizard_fit_test {

namespace {

std::string Describe(const QWidget *widget) {
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget)) text = label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) text = button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) text = box->title();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) text = edit->text();
    return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
           text.left(40).toStdString() + "\"";
}

// What the page shows cut: a text or a choice smaller than it needs, or lying partly outside what
// holds it.
std::vector<std::string> CutOnPage(QWidget *page) {
    std::vector<std::string> cut;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page)) continue;
        if (const auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const auto [text, room] = LineEditTextWidths(edit);
            if (room < text)
                cut.push_back(Describe(widget) + " gives its text " + std::to_string(room) +
                              " pixels, needs " + std::to_string(text));
            continue;
        }
        const auto *label = qobject_cast<QLabel *>(widget);
        if (label == nullptr && qobject_cast<QAbstractButton *>(widget) == nullptr &&
            qobject_cast<QGroupBox *>(widget) == nullptr)
            continue;
        const QSize need = widget->minimumSizeHint();
        const int needHeight =
            label != nullptr && label->wordWrap() ? label->heightForWidth(label->width()) : need.height();
        if (widget->width() < need.width() || widget->height() < needHeight)
            cut.push_back(Describe(widget) + " is " + std::to_string(widget->width()) + "x" +
                          std::to_string(widget->height()) + ", needs " + std::to_string(need.width()) + "x" +
                          std::to_string(needHeight));
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            cut.push_back(Describe(widget) + " lies partly outside its parent");
    }
    return cut;
}

// A page the wizard shows whole: nothing of it behind a scroll bar.
std::vector<std::string> Unreachable(QWidget *page) {
    for (const QWidget *holder = page->parentWidget(); holder != nullptr; holder = holder->parentWidget())
        if (qobject_cast<const QScrollArea *>(holder) != nullptr) return {"the page scrolls"};
    return {};
}

TEST(WizardFit, EveryPageShowsAllItsTextAndChoicesAtTheFixedSize) {
    platform::MessageRecorder messages;
    main_test::ScratchProject scratch;
    TWizardForm *wizard = ShowWizardForm(nullptr);
    ASSERT_NE(wizard, nullptr);
    QApplication::processEvents();
    // Its given size, grown to its largest page.
    EXPECT_GE(wizard->width(), 472);
    EXPECT_GE(wizard->height(), 333);
    const auto check = [&](const std::string &where) {
        // A changed text is laid out in steps, the page first and what holds it next.
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        QWidget *current = wizard->Pages->currentWidget();
        auto *scroll = qobject_cast<QScrollArea *>(current);
        QWidget *page = scroll != nullptr ? scroll->widget() : current;
        for (const std::string &fault : CutOnPage(page))
            ADD_FAILURE() << where << ": " << fault;
        for (const std::string &fault : Unreachable(page))
            ADD_FAILURE() << where << ": " << fault;
    };
    check("Introduction");
    wizard->NextButton->click(); // Type
    wizard->NextButton->click(); // Architecture (a simulator): it reads the cores
    ASSERT_EQ(wizard->windowTitle(), "New Project Wizard: CPU architecture");
    ASSERT_GT(wizard->CpuListComboBox->count(), 0);
    for (int core = 0; core < wizard->CpuListComboBox->count(); ++core) {
        wizard->CpuListComboBox->setCurrentIndex(core);
        check("Architecture, " + wizard->CpuListComboBox->currentText().toStdString());
    }
    // The other pages as they are laid out.
    for (int index = 0; index < wizard->Pages->count(); ++index) {
        wizard->Pages->setCurrentIndex(index);
        check("page " + std::to_string(index));
    }
    wizard->close();
    QApplication::processEvents();
}

} // namespace

} // namespace wizard_fit_test
