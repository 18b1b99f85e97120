// Every form the program gives a fixed size, and every window the user sizes, shows each of its texts
// whole: at the platform's default font and at a font one size larger, no label, button, tab, group
// title or field is narrower than its text, no grid column narrower than its header and its cells, no
// grid scrolls sideways, no label breaks its lines, and nothing lies partly outside what holds it. Each
// keeps at least its given size; a fixed-size form cannot be sized by the user. A window reopened from a
// place smaller than its content opens showing its content whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <string>
#include <vector>

#include "app/main/FormPlacement.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "platform/ini_file.h"
#include "tests/main/ui/fixed_forms.h"
#include "tests/main/ui/line_edit_room.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::FormCase;
using main_test::Forms;
using main_test::Outer;

std::string Describe(const QWidget *widget, const QString &text) {
    return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
           text.left(40).toStdString() + "\"";
}

// A button's caption as drawn: the mnemonic's "&" takes no room.
QString Shown(QString text) {
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

struct Room {
    QString text;
    int need = 0; // pixels
    int room = 0;
};

// The room a line edit gives its text.
Room RoomOf(const QLineEdit *edit) {
    const auto [need, room] = LineEditTextWidths(edit);
    return {edit->text(), need, room};
}

// The room a button gives its caption beside its indicator or icon.
Room RoomOf(const QAbstractButton *button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button) != nullptr) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton *>(button) != nullptr) contents = QStyle::SE_RadioButtonContents;
    if (qobject_cast<const QPushButton *>(button) == nullptr && contents == QStyle::SE_PushButtonContents)
        return {button->text(), button->sizeHint().width(), button->width()}; // a tool button
    const QRect rect = button->style()->subElementRect(contents, &option, button);
    int need = button->fontMetrics().horizontalAdvance(Shown(button->text()));
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    return {button->text(), need, rect.width()};
}

// The room a combo box gives each of its items.
Room RoomOf(const QComboBox *combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    Room widest{QString(), 0, field.width()};
    for (int i = 0; i < combo->count(); ++i) {
        const int need = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
        if (need > widest.need) widest = {combo->itemText(i), need, field.width()};
    }
    return widest;
}

// The room a tab gives its caption clear of the tab's frame; the blanks a caption carries are its own
// margin, no text.
Room RoomOf(const QTabBar *bar, int tab) {
    const QRect rect = bar->tabRect(tab);
    const int frame = bar->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, bar);
    const QString text = Shown(bar->tabText(tab)).trimmed();
    // A tab the bar cannot show whole has only the part inside the bar.
    const int room = rect.intersected(bar->rect()).width() - 2 * frame;
    return {text, bar->fontMetrics().horizontalAdvance(text), room};
}

// The room a row header gives the text of `row`, clear of the section's padding.
Room RoomOf(const QHeaderView *header, int row) {
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, header->width(), header->sectionSize(row));
    const QString text = header->model()->headerData(row, Qt::Vertical).toString();
    const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    return {text, header->fontMetrics().horizontalAdvance(text), room};
}

// The width the widest shown cell of a column needs: its text clear of the blanks around it, and the
// margin an item view keeps on either side of a text.
int CellsNeed(const QTableView *grid, int column) {
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int first = std::max(0, grid->rowAt(0));
    const int last = grid->rowAt(grid->viewport()->height() - 1);
    int need = 0;
    for (int row = first; row <= (last < 0 ? grid->model()->rowCount() - 1 : last); ++row) {
        const QModelIndex cell = grid->model()->index(row, column);
        const QString text = cell.data().toString().trimmed();
        if (text.isEmpty()) continue;
        const QVariant font = cell.data(Qt::FontRole);
        const QFontMetrics metrics = font.isValid() ? QFontMetrics(font.value<QFont>()) : grid->fontMetrics();
        need = std::max(need, metrics.horizontalAdvance(text) + 2 * margin);
    }
    return need;
}

// What a grid shows cut: a column narrower than its header's text or its widest shown cell (a column
// the program fixes takes its cells as they are), a column running past the grid's right edge, a
// sideways scroll bar, a row header narrower than its text.
std::vector<std::string> CutInGrid(QTableView *grid) {
    std::vector<std::string> cut;
    const std::string name = Describe(grid, QString());
    if (grid->horizontalScrollBar()->isVisible()) cut.push_back(name + " scrolls sideways");
    const QHeaderView *header = grid->horizontalHeader();
    const int shown = grid->viewport()->width();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString text = grid->model()->headerData(c, Qt::Horizontal).toString();
        int need = 0;
        if (!header->isHidden() && !text.isEmpty()) need = header->sectionSizeHint(c);
        if (header->sectionResizeMode(c) != QHeaderView::Fixed) need = std::max(need, CellsNeed(grid, c));
        const int room = std::min(header->sectionSize(c), shown - header->sectionViewportPosition(c));
        if (need > 0 && room < need)
            cut.push_back(name + " column " + std::to_string(c) + " \"" + text.toStdString() + "\" shows " +
                          std::to_string(room) + " pixels, needs " + std::to_string(need));
    }
    const QHeaderView *rows = grid->verticalHeader();
    if (!rows->isHidden())
        for (int row = std::max(0, rows->visualIndexAt(0)); row >= 0 && row < rows->count(); ++row) {
            if (rows->sectionViewportPosition(row) >= rows->height()) break;
            const Room room = RoomOf(rows, row);
            if (room.need > room.room)
                cut.push_back(name + " row header \"" + room.text.toStdString() + "\" gives its text " +
                              std::to_string(room.room) + " pixels, needs " + std::to_string(room.need));
        }
    return cut;
}

// A label broken onto more lines than its text has: a tail of words on a line of its own.
bool BreaksItsLines(const QLabel *label) {
    return label->wordWrap() &&
           label->heightForWidth(label->width()) > label->heightForWidth(QWIDGETSIZE_MAX);
}

bool InsideScrollArea(const QWidget *widget) {
    const QWidget *parent = widget->parentWidget();
    return parent != nullptr &&
           qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) != nullptr &&
           static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent;
}

// What the form shows cut now: a text wider than its room, a tab bar wider than its tab widget, a
// child lying partly outside what holds it.
std::vector<std::string> CutIn(QWidget *form) {
    std::vector<std::string> cut;
    const auto report = [&cut](const QWidget *widget, const Room &room) {
        if (room.need > room.room)
            cut.push_back(Describe(widget, room.text) + " gives its text " + std::to_string(room.room) +
                          " pixels, needs " + std::to_string(room.need));
    };
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow()) continue;
        if (const auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty()) continue;
            if (BreaksItsLines(label))
                cut.push_back(Describe(label, label->text()) + " breaks its lines at " +
                              std::to_string(label->width()) + " pixels");
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    cut.push_back(Describe(label, label->text()) + " wraps to " +
                                  std::to_string(label->heightForWidth(label->width())) + " pixels, has " +
                                  std::to_string(label->height()));
            } else {
                report(label, {label->text(), label->sizeHint().width(), label->width()});
            }
        } else if (const auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (!button->text().isEmpty()) report(button, RoomOf(button));
        } else if (const auto *edit = qobject_cast<QLineEdit *>(widget)) {
            report(edit, RoomOf(edit));
        } else if (const auto *combo = qobject_cast<QComboBox *>(widget)) {
            report(combo, RoomOf(combo));
        } else if (const auto *box = qobject_cast<QGroupBox *>(widget)) {
            report(box, {box->title(), box->minimumSizeHint().width(), box->width()});
        } else if (const auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            report(tabs, {"its tab bar", tabs->tabBar()->sizeHint().width(), tabs->width()});
            for (int i = 0; i < tabs->count(); ++i)
                report(tabs->tabBar(), RoomOf(tabs->tabBar(), i));
        }
        if (auto *grid = qobject_cast<QTableView *>(widget)) {
            for (const std::string &fault : CutInGrid(grid))
                cut.push_back(fault);
        } else if (const auto *scroll = qobject_cast<QScrollArea *>(widget)) {
            // A page shows whole: nothing of it behind a scroll bar.
            if (scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible())
                cut.push_back(Describe(scroll, QString()) + " scrolls to the rest of its page");
        }
        if (qobject_cast<QTabBar *>(widget) != nullptr) continue; // its tab widget answers for it
        const QRect holder = widget->parentWidget()->rect();
        if (InsideScrollArea(widget)) {
            // A page taller than its view scrolls; none is wider.
            if (widget->width() > holder.width())
                cut.push_back(Describe(widget, QString()) + " is wider than the view it scrolls in");
        } else if (!holder.contains(widget->geometry())) {
            cut.push_back(Describe(widget, QString()) + " lies partly outside its parent");
        }
    }
    return cut;
}

class FormFit : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
    }
    void TearDown() override {
        QApplication::setFont(defaultFont_);
        MainWindowFixture::TearDown();
    }

    // Opens the form at the application's font now, checks each of its views and closes it.
    // `reopened`: from a place smaller than the given size, which it keeps where its content fits.
    void Check(const FormCase &form, const std::string &font, bool reopened = false) {
        QPointer<QWidget> shown = form.open(form_.get());
        ASSERT_FALSE(shown.isNull()) << form.name;
        shown->show();
        for (int view = 0; view < form.views(shown); ++view) {
            form.show(shown, view);
            // A changed text is laid out in steps: the page first, what holds it next.
            for (int pass = 0; pass < 4; ++pass)
                QApplication::processEvents();
            const std::string where = std::string(form.name) + ", view " + std::to_string(view) + ", " + font;
            const QWidget *outer = Outer(shown);
            if (!reopened) {
                EXPECT_GE(outer->width(), form.given.width()) << where;
                EXPECT_GE(outer->height(), form.given.height()) << where;
            }
            // The user does not size a fixed form: no window manager draws a resize handle on it.
            if (form.fixed) {
                EXPECT_TRUE(outer->minimumSize() == outer->maximumSize())
                    << where << ": sized by the user from " << outer->minimumWidth() << "x"
                    << outer->minimumHeight() << " to " << outer->maximumWidth() << "x"
                    << outer->maximumHeight();
            }
            for (const std::string &fault : CutIn(shown))
                ADD_FAILURE() << where << ": " << fault;
        }
        Outer(shown)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete shown.data(); // one that does not free itself on closing
    }

    const QFont defaultFont_ = QApplication::font();
};

QFont OneSizeLarger(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    else
        font.setPixelSize(font.pixelSize() + 1);
    return font;
}

TEST_F(FormFit, EveryFixedSizeFormShowsItsTextsWholeAtTheDefaultFontAndOneSizeLarger) {
    const QFont larger = OneSizeLarger(defaultFont_);
    for (const auto &[font, name] : {std::pair{defaultFont_, std::string("the default font")},
                                     std::pair{larger, std::string("one size larger")}}) {
        QApplication::setFont(font);
        for (const FormCase &form : Forms())
            ASSERT_NO_FATAL_FAILURE(Check(form, name + " (" + font.toString().toStdString() + ")"));
    }
}

// A window the user made as small as a window can be, and closed: its place is kept in the project
// file. Opened again, at the default font and at a font one size larger, it shows its content whole.
TEST_F(FormFit, AWindowClosedAtItsLeastSizeOpensAgainShowingItsContentWhole) {
    for (const auto &[font, name] : {std::pair{defaultFont_, std::string("the default font")},
                                     std::pair{OneSizeLarger(defaultFont_), std::string("one size larger")}})
        for (const FormCase &form : Forms()) {
            if (form.fixed) continue;
            QApplication::setFont(defaultFont_);
            QPointer<QWidget> shown = form.open(form_.get());
            ASSERT_FALSE(shown.isNull()) << form.name;
            const QVariant own = shown->property(FormPlacementSectionProperty);
            const std::string section =
                own.isValid() ? own.toString().toStdString() : shown->metaObject()->className();
            Outer(shown)->resize(MinFormWidth, MinFormHeight);
            Outer(shown)->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(shown.isNull()) << form.name;
            const platform::IniFile ini(scratch_.project());
            ASSERT_EQ(ini.ReadInteger(section, "Width", 0), MinFormWidth) << form.name;
            ASSERT_EQ(ini.ReadInteger(section, "Height", 0), MinFormHeight) << form.name;
            QApplication::setFont(font);
            ASSERT_NO_FATAL_FAILURE(Check(form, name + ", reopened after closing at its least size", true));
        }
}

} // namespace
