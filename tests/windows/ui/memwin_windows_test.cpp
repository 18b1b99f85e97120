// The memory windows in the main window on the demo: opened by their openers with their help topics
// and sections, a step painting exactly the changed bytes red, the dialogs outliving their window,
// and windows closed during a run.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <array>
#include <memory>

#include "app/main/HelpTopics.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/main/ui/MainForm.h"
#include "app/model/constants.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/XramForm.h"
#include "app/windows/ui/XramGotoForm.h"
#include "app/windows/ui/XramPageForm.h"
#include "tests/main/main_fixture.h"
#include "tests/support/qt_wait_for.h"

namespace {

using testing_support::WaitFor;

class MemWinWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->resize(1280, 800);
        form_->show();
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); })); // the run to main
    }
    void TearDown() override {
        form_->close();
        form_.reset();
    }
    void Command(ControlId id) {
        form_->Action(id)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    template <class Form> Form *Find() const { return form_->Mdi()->findChild<Form *>(); }

    platform::MessageRecorder messages_;
    main_test::ScratchProject scratch_;
    std::unique_ptr<TMainForm> form_;
};

TEST_F(MemWinWindowsTest, OpenersOpenEachWindowOnceWithItsTopicAndSection) {
    struct Case {
        ControlId Opener;
        const char *Class;
        const char *Caption;
        int Help;
        const char *Section;
        std::atomic<bool> *Open;
    };
    const Case cases[] = {
        {CTL_RAM, "TRamForm", "Internal Data Memory", 4300, "RamWin", &RamWinOpen},
        {CTL_XRAM, "TXramForm", "External Data Memory", 4400, "XramWin", &XramWinOpen},
        {CTL_SFR, "TSfrForm", "Special Function Registers", 4500, "sfrWin", &SfrWinOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Class);
        ASSERT_TRUE(form_->Action(c.Opener)->isEnabled());
        form_->Action(c.Opener)->trigger();
        QApplication::processEvents();
        QWidget *window = form_->Mdi()->findChild<QWidget *>(c.Class);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(c.Open->load());
        EXPECT_FALSE(form_->Action(c.Opener)->isEnabled());
        EXPECT_EQ(window->windowTitle().toStdString(), c.Caption);
        EXPECT_EQ(window->property(HelpContextProperty).toInt(), c.Help);
        EXPECT_EQ(window->property(FormPlacementSectionProperty).toString().toStdString(), c.Section);
        EXPECT_TRUE(HelpPage(c.Help).has_value());
        form_->Action(c.Opener)->trigger(); // a second choice opens no second window
        EXPECT_EQ(form_->Mdi()->findChildren<QWidget *>(c.Class).size(), 1);
    }
    for (const Case &c : cases) {
        form_->Mdi()->findChild<QWidget *>(c.Class)->parentWidget()->close();
        QApplication::processEvents();
        EXPECT_FALSE(c.Open->load());
        EXPECT_TRUE(form_->Action(c.Opener)->isEnabled());
    }
}

// Every cell of a grid is red exactly when its byte changed in the step.
template <class Form, class Read>
void ExpectRedExactlyWhereChanged(Form *form, const std::vector<uint8_t> &before, Read read) {
    const MemoryGridModel *model = form->Grid()->Model();
    int red = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col) {
            const CellView cell = form->Presenter().Cell(row, col + 1);
            if (!cell.HasAddress) continue;
            const bool changed = read(cell.Address) != before[cell.Address & 0xFF];
            const QColor color =
                model->data(model->index(row, col), Qt::ForegroundRole).template value<QColor>();
            EXPECT_EQ(color == QColor(255, 0, 0), changed) << std::hex << cell.Address;
            red += changed;
        }
    }
    EXPECT_GT(red, 0);
}

TEST_F(MemWinWindowsTest, AStepPaintsExactlyTheChangedBytesRed) {
    form_->Action(CTL_RAM)->trigger();
    form_->Action(CTL_SFR)->trigger();
    QApplication::processEvents();
    auto *ram = Find<TRamForm>();
    auto *sfr = Find<TSfrForm>();
    ASSERT_TRUE(ram && sfr);
    // Step until a step changes internal RAM and an SFR (the demo's loops do soon).
    bool ramChanged = false, sfrChanged = false;
    for (int i = 0; i < 200 && !(ramChanged && sfrChanged); ++i) {
        std::vector<uint8_t> iram(256), sfrs(256);
        for (int a = 0; a < 256; ++a)
            iram[a] = CpuState.Iram[a].Value;
        for (int a = 0x80; a < 0x100; ++a)
            sfrs[a] = SfrAt(uint8_t(a)).Value;
        Command(CTL_STEP_INTO);
        bool r = false, s = false;
        for (int a = 0; a < 256; ++a)
            r |= CpuState.Iram[a].Value != iram[a];
        for (int a = 0x80; a < 0x100; ++a)
            s |= SfrAt(uint8_t(a)).Value != sfrs[a];
        if (r && !ramChanged) {
            ExpectRedExactlyWhereChanged(ram, iram, [](uint32_t a) { return CpuState.Iram[a].Value; });
            ramChanged = true;
        }
        if (s && !sfrChanged) {
            ExpectRedExactlyWhereChanged(sfr, sfrs, [](uint32_t a) { return SfrAt(uint8_t(a)).Value; });
            sfrChanged = true;
        }
    }
    EXPECT_TRUE(ramChanged);
    EXPECT_TRUE(sfrChanged);
}

// "Edit.." opens the cell's editor once; the double-click brings it forward; closed, it opens anew.
TEST_F(MemWinWindowsTest, EditAndDoubleClickOpenTheCellEditor) {
    form_->Action(CTL_RAM)->trigger();
    QApplication::processEvents();
    auto *ram = Find<TRamForm>();
    ASSERT_TRUE(ram && RamWindow::Open());
    RamWindow::Open()->SelectCell(1, 1);
    const std::optional<uint32_t> address = RamWindow::Open()->SelectedAddress();
    ASSERT_TRUE(address);
    ram->PopupMenu();
    ram->MenuClick("EditItem");
    QApplication::processEvents();
    EXPECT_EQ(ram->findChildren<TRamEditForm *>().size(), 1);
    EXPECT_TRUE(RamEditActive);
    EXPECT_EQ(RamEditAddress, *address);
    ram->OpenEditor(); // the double-click brings the open editor forward
    EXPECT_EQ(ram->findChildren<TRamEditForm *>().size(), 1);
    delete ram->findChild<TRamEditForm *>();
    EXPECT_FALSE(RamEditActive);
    ram->MenuClick("EditItem"); // the editor is free again: it opens anew
    QApplication::processEvents();
    EXPECT_EQ(ram->findChildren<TRamEditForm *>().size(), 1);
    delete ram->findChild<TRamEditForm *>();
    ram->OpenEditor(); // the double-click opens it too
    EXPECT_EQ(ram->findChildren<TRamEditForm *>().size(), 1);
    EXPECT_TRUE(RamEditActive);
}

// The enabled state of the popup's "Field display format", as the popup shows it now.
bool FieldFormatOffered(TMemoryForm &form) {
    std::unique_ptr<QMenu> menu(form.PopupMenu());
    for (const QAction *item : menu->actions())
        if (item->text() == "Field display format") return item->isEnabled();
    ADD_FAILURE() << "no Field display format";
    return true;
}

// Nothing is chosen until the user picks a cell: a grid that takes the focus by the keyboard, by the
// mouse or through its window's activation offers no field format and opens no editor (the grid
// makes its first cell current then, and that is no choice); a key or a click then chooses.
TEST_F(MemWinWindowsTest, AFocusedGridHasNoCellChosenUntilTheUserPicksOne) {
    struct Window {
        ControlId Opener;
        int &Row;
        int &Col;
        bool &EditActive;
    };
    const Window windows[] = {{CTL_RAM, RamSelRow, RamSelCol, RamEditActive},
                              {CTL_SFR, SfrSelRow, SfrSelCol, SfrEditActive},
                              {CTL_XRAM, XramSelRow, XramSelCol, XramEditActive}};
    enum Focus { Keyboard, Mouse, Activation };
    for (const Window &window : windows) {
        for (Focus focus : {Keyboard, Mouse, Activation}) {
            SCOPED_TRACE(testing::Message() << "window " << int(window.Opener) << ", focus " << int(focus));
            window.Row = 0;
            window.Col = 0;
            form_->Action(window.Opener)->trigger();
            QApplication::processEvents();
            auto *memory = Find<TMemoryForm>();
            ASSERT_NE(memory, nullptr);
            auto *frame = qobject_cast<QMdiSubWindow *>(memory->parentWidget());
            TMemoryGridView *grid = memory->Grid();
            if (focus == Activation) {
                form_->Mdi()->setActiveSubWindow(nullptr);
                form_->Mdi()->setActiveSubWindow(frame);
                grid->setFocus(Qt::ActiveWindowFocusReason);
            }
            QFocusEvent in(QEvent::FocusIn, focus == Keyboard ? Qt::TabFocusReason
                                            : focus == Mouse  ? Qt::MouseFocusReason
                                                              : Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(grid, &in);
            QApplication::processEvents();
            EXPECT_EQ(window.Row, 0);
            EXPECT_EQ(window.Col, 0);
            EXPECT_FALSE(FieldFormatOffered(*memory));
            memory->MenuClick("EditItem");
            memory->OpenEditor(); // the double-click's way
            QApplication::processEvents();
            EXPECT_TRUE(form_->findChildren<TCellEditForm *>().isEmpty());
            EXPECT_FALSE(window.EditActive);
            // The user's key from the current cell chooses the next one; a click another.
            grid->setCurrentIndex(grid->Model()->index(0, 0));
            window.Row = 0;
            window.Col = 0;
            QTest::keyClick(grid, Qt::Key_Right);
            EXPECT_EQ(window.Col, 2);
            const QRect cell = grid->visualRect(grid->Model()->index(1, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            EXPECT_EQ(window.Row, 1);
            EXPECT_EQ(window.Col, 1);
            EXPECT_TRUE(FieldFormatOffered(*memory));
            frame->close();
            QApplication::processEvents();
        }
    }
}

// The empty tail of the last row holds no address: a click of either button there chooses no cell,
// so the popup offers no field format before a cell was chosen, and keeps the cell chosen before.
TEST_F(MemWinWindowsTest, AClickPastTheLastByteChoosesNoCell) {
    struct Window {
        ControlId Opener;
        int &Row;
        int &Col;
    };
    const Window windows[] = {
        {CTL_RAM, RamSelRow, RamSelCol}, {CTL_SFR, SfrSelRow, SfrSelCol}, {CTL_XRAM, XramSelRow, XramSelCol}};
    for (const Window &window : windows) {
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
            SCOPED_TRACE(testing::Message() << "window " << int(window.Opener) << ", button " << int(button));
            window.Row = 0;
            window.Col = 0;
            form_->Action(window.Opener)->trigger();
            QApplication::processEvents();
            auto *memory = Find<TMemoryForm>();
            ASSERT_NE(memory, nullptr);
            auto *frame = qobject_cast<QMdiSubWindow *>(memory->parentWidget());
            // A width whose data columns do not divide the memory: the last row ends in cells past
            // its end.
            TMemoryGridView *grid = memory->Grid();
            const auto lastCell = [grid] {
                return grid->Model()->index(grid->Model()->rowCount() - 1, grid->Model()->columnCount() - 1);
            };
            for (int width = 300; width > 200 && lastCell().data(AddressRole).isValid(); width -= 16) {
                frame->resize(width, frame->height());
                QApplication::processEvents();
            }
            const int last = grid->Model()->rowCount() - 1;
            const QModelIndex tail = lastCell();
            ASSERT_FALSE(tail.data(AddressRole).isValid());
            grid->scrollToBottom();
            QApplication::processEvents();
            QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(tail).center());
            EXPECT_EQ(window.Row, 0);
            EXPECT_EQ(window.Col, 0);
            EXPECT_FALSE(FieldFormatOffered(*memory));
            // A cell with an address, then the tail again: the cell stays the one chosen.
            const QModelIndex first = grid->Model()->index(last, 0);
            ASSERT_TRUE(first.data(AddressRole).isValid());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
            ASSERT_EQ(window.Row, last);
            ASSERT_EQ(window.Col, 1);
            QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(tail).center());
            EXPECT_EQ(window.Row, last);
            EXPECT_EQ(window.Col, 1);
            EXPECT_TRUE(grid->selectionModel()->isSelected(first));
            EXPECT_TRUE(FieldFormatOffered(*memory));
            frame->close();
            QApplication::processEvents();
        }
    }
}

// The page dialog is a child window of the main window's area with a fixed single border and no
// border icons, at its own client size.
TEST_F(MemWinWindowsTest, PageDialogIsAFixedChildWindowWithoutBorderIcons) {
    form_->Action(CTL_XRAM)->trigger();
    QApplication::processEvents();
    auto *xram = Find<TXramForm>();
    ASSERT_NE(xram, nullptr);
    xram->MenuClick("SetPageItem");
    QApplication::processEvents();
    auto *page = form_->findChild<TXramPageForm *>();
    ASSERT_NE(page, nullptr);
    auto *frame = qobject_cast<QMdiSubWindow *>(page->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(form_->Mdi()->subWindowList().contains(frame));
    EXPECT_EQ(page->size(), QSize(242, 93));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    const Qt::WindowFlags flags = frame->windowFlags();
    for (Qt::WindowType icon :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(icon)) << icon;
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(frame->windowTitle(), "External Data Memory page");
    const QPointer<QMdiSubWindow> closed(frame);
    page->Button()->click(); // OK closes the dialog with its frame
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form_->findChild<TXramPageForm *>(), nullptr);
    EXPECT_TRUE(closed.isNull());
}

TEST_F(MemWinWindowsTest, DialogsSetThePageWhenTheWindowClosedMeanwhile) {
    form_->Action(CTL_XRAM)->trigger();
    QApplication::processEvents();
    auto *xram = Find<TXramForm>();
    ASSERT_NE(xram, nullptr);
    xram->MenuClick("SetPageItem");
    xram->MenuClick("ViewXRAMat1");
    auto *page = form_->findChild<TXramPageForm *>();
    auto *go = form_->findChild<TXRAMGotoForm *>();
    ASSERT_TRUE(page && go);
    xram->parentWidget()->close();
    QApplication::processEvents();
    ASSERT_FALSE(XramWinOpen);
    page->Edit()->findChild<QLineEdit *>()->setText("999");
    page->Button()->click();
    EXPECT_EQ(XramPage, 255);
    QApplication::processEvents();
    EXPECT_EQ(form_->findChild<TXramPageForm *>(), nullptr); // closed
    // The go-to field: a double-click, an entry, then "Go to".
    QTest::mouseDClick(go->Edit(), Qt::LeftButton);
    go->Edit()->setText("0x12345");
    go->Button()->click();
    EXPECT_EQ(XramPage, 1);
}

TEST_F(MemWinWindowsTest, GoToShowsThePageAndRowInTheOpenWindow) {
    form_->Action(CTL_XRAM)->trigger();
    QApplication::processEvents();
    auto *xram = Find<TXramForm>();
    ASSERT_NE(xram, nullptr);
    struct Case {
        const char *Typed;
        uint8_t Page;
        uint32_t Offset;
    };
    // A refused entry keeps the previous value.
    for (const Case &c : {Case{"0x12345", 1, 0x2345}, Case{"16777216", 1, 0x2345}, Case{"-1", 1, 0x2345},
                          Case{"$FFFFFF", 0xFF, 0xFFFF}, Case{"1e3", 0xFF, 0xFFFF}}) {
        SCOPED_TRACE(c.Typed);
        xram->MenuClick("ViewXRAMat1");
        auto *go = form_->findChild<TXRAMGotoForm *>();
        ASSERT_NE(go, nullptr);
        // Every dialog starts at 0x000000: a refused entry brings that back.
        QTest::mouseDClick(go->Edit(), Qt::LeftButton);
        go->Edit()->setText(c.Typed);
        QTest::keyClick(go->Edit(), Qt::Key_Return); // the entry taken, the dialog still open
        ASSERT_EQ(form_->findChild<TXRAMGotoForm *>(), go);
        const bool refused = std::string(c.Typed) == "16777216" || std::string(c.Typed) == "-1" ||
                             std::string(c.Typed) == "1e3";
        if (refused) {
            EXPECT_EQ(go->Edit()->text().toStdString(), "0x000000");
            go->close();
            QApplication::processEvents();
            continue;
        }
        go->Button()->click();
        QApplication::processEvents();
        EXPECT_EQ(XramPage, c.Page);
        const int n = xram->Presenter().Geometry().DataColumns;
        QScrollBar *bar = xram->Grid()->verticalScrollBar();
        EXPECT_EQ(bar->value(), std::min(int(c.Offset) / n, bar->maximum()));
    }
}

TEST_F(MemWinWindowsTest, WindowsClosedDuringARunLeaveTheRunAndTheProgramIntact) {
    for (ControlId id : {CTL_RAM, CTL_XRAM, CTL_SFR})
        form_->Action(id)->trigger();
    QApplication::processEvents();
    auto *xram = form_->findChild<TXramForm *>();
    ASSERT_NE(xram, nullptr);
    int ticks = 0;
    QObject::connect(xram->Timer(), &QTimer::timeout, xram, [&ticks] { ++ticks; });
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    // The external window's timer ticks during the run.
    ASSERT_TRUE(WaitFor([&ticks] { return ticks >= 2; }));
    for (QMdiSubWindow *window : form_->Mdi()->subWindowList())
        window->close();
    EXPECT_TRUE(WaitFor([] { return !(RamWinOpen || XramWinOpen || SfrWinOpen); }));
    EXPECT_TRUE(CommandRunning()) << "the run goes on";
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_FALSE(XramReadRange().has_value());
    // They open again afterwards.
    form_->Action(CTL_XRAM)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(XramWinOpen);
}

} // namespace
