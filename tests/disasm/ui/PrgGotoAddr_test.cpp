// The go-to-address dialog under the offscreen platform: the field's editing and leaving rule,
// Enter and "Ok", several dialogs at once, and a dialog that outlives the program window.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgGotoAddrForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/disasm/DasmTestSupport.h"
#include "tests/disasm/ui/PrgWinUiSupport.h"

namespace {

class PrgGotoAddrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        host_ = std::make_unique<QWidget>();
        host_->resize(800, 600);
    }
    void TearDown() override {
        window_.reset();
        host_.reset();
        ResetGlobalState();
    }
    // NOPs, so that line n shows address n; the program counter at 0x10.
    void Open(uint8_t architecture, size_t codeSize) {
        UseArchitecture(architecture);
        LoadCodeWithTables(std::vector<uint8_t>(codeSize, 0x00));
        CpuState.Pc = 0x10;
        window_ = OpenPrgWindow(host_.get());
    }
    // The dialog the menu item opened: the one not seen before. The dialogs seen are kept as QPointers,
    // which a deleted dialog clears: a new dialog at a freed one's address is still new.
    QPointer<TPrgGotoAddrForm> NewDialog() {
        window_->MenuItem(Jumptoaddr)->trigger();
        const QList<TPrgGotoAddrForm *> dialogs = host_->findChildren<TPrgGotoAddrForm *>();
        for (TPrgGotoAddrForm *dialog : dialogs)
            if (std::none_of(seen_.begin(), seen_.end(),
                             [dialog](const auto &seen) { return seen == dialog; })) {
                seen_.append(dialog);
                return dialog;
            }
        return nullptr;
    }
    static void Type(TPrgGotoAddrForm *dialog, const char *text) {
        QTest::mouseDClick(dialog->Edit(), Qt::LeftButton);
        dialog->Edit()->selectAll();
        QTest::keyClick(dialog->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->Edit(), text);
    }
    static void Leave(TPrgGotoAddrForm *dialog) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(dialog->Edit(), &out);
    }
    static void Enter(TPrgGotoAddrForm *dialog) {
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<TPrgWindow> window_;
    QList<QPointer<TPrgGotoAddrForm>> seen_;
};

TEST_F(PrgGotoAddrTest, OpensReadOnlyWithTheProgramCounterAndItsCoresDigits) {
    Open(ARCH_ARVEL, 0x200);
    QPointer<TPrgGotoAddrForm> dialog = NewDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Go to address..");
    EXPECT_EQ(dialog->Edit()->text().toStdString(), "0x0010");
    EXPECT_TRUE(dialog->Edit()->isReadOnly());
    EXPECT_EQ(dialog->Edit()->maxLength(), 6);
    EXPECT_EQ(dialog->Button()->text().toStdString(), "Ok");
    EXPECT_EQ(dialog->size(), QSize(180, 53));
    // A tool window over the main window, at its centre, that leaves the other windows usable.
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    EXPECT_FALSE(dialog->isModal());
    // (Within the frame's few pixels, which are unknown before the dialog is shown.)
    EXPECT_LE((dialog->frameGeometry().center() - host_->frameGeometry().center()).manhattanLength(), 8);
    QTest::mouseDClick(dialog->Edit(), Qt::LeftButton);
    EXPECT_FALSE(dialog->Edit()->isReadOnly());
    EXPECT_TRUE(dialog->Edit()->font().bold());
    EXPECT_TRUE(dialog->Edit()->font().underline());
    EXPECT_EQ(dialog->Edit()->palette().color(QPalette::Text), QColor(0, 0, 255));
    Leave(dialog);
    EXPECT_TRUE(dialog->Edit()->isReadOnly());
    EXPECT_FALSE(dialog->Edit()->font().bold());
}

TEST_F(PrgGotoAddrTest, LeavingTheFieldNormalisesOrBringsBackTheLastAddress) {
    struct Case {
        uint8_t Architecture;
        const char *Typed;
        const char *Shown;
    };
    const Case cases[] = {
        {ARCH_ARVEL, "100", "0x0064"},           {ARCH_ARVEL, "0x100", "0x0100"},
        {ARCH_ARVEL, "xyz", "0x0010"},           {ARCH_ARVEL, "-5", "0x0010"},
        {ARCH_ARVEL, "512", "0x0010"}, // one above the highest address
        {ARCH_FENWICK, "0x1000000", "0x000010"}, {ARCH_FENWICK, "0x1FF", "0x0001FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        window_.reset();
        Open(c.Architecture, 0x200);
        QPointer<TPrgGotoAddrForm> dialog = NewDialog();
        ASSERT_TRUE(dialog);
        Type(dialog, c.Typed);
        Leave(dialog);
        EXPECT_EQ(dialog->Edit()->text().toStdString(), c.Shown);
        dialog->close();
    }
}

TEST_F(PrgGotoAddrTest, EnterShowsTheAddressAndRefusesATextThatIsNoNumber) {
    Open(ARCH_ARVEL, 0x200);
    platform::MessageRecorder messages;
    QPointer<TPrgGotoAddrForm> dialog = NewDialog();
    Type(dialog, "0x30");
    Enter(dialog);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(PrgHighlightLine, 0x30);

    // Not a number: the conversion error; the dialog stays open with the text as typed, writable.
    for (const char *typed : {"xyz", "", "   ", "0x", "main"}) {
        SCOPED_TRACE(typed);
        messages.Clear();
        dialog = NewDialog();
        Type(dialog, typed);
        Enter(dialog);
        ASSERT_TRUE(dialog);
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], "'" + std::string(typed) + "' is not a valid integer value");
        EXPECT_EQ(dialog->Edit()->text().toStdString(), typed);
        EXPECT_FALSE(dialog->Edit()->isReadOnly());
        EXPECT_EQ(PrgHighlightLine, 0x30);
        // A double-click on it reports the same and leaves the field as it is.
        QTest::mouseDClick(dialog->Edit(), Qt::LeftButton);
        EXPECT_EQ(messages.Texts().size(), 2u);
        EXPECT_EQ(dialog->Edit()->text().toStdString(), typed);
        EXPECT_FALSE(dialog->Edit()->isReadOnly());
        dialog->close();
    }

    // Above code memory, or negative: nothing is highlighted, no message, and the dialog closes.
    messages.Clear();
    for (const char *typed : {"0x200", "-1", "99999999"}) {
        SCOPED_TRACE(typed);
        PrgHighlightLine = 0x55;
        dialog = NewDialog();
        Type(dialog, typed);
        Enter(dialog);
        EXPECT_FALSE(dialog);
        EXPECT_EQ(PrgHighlightLine, 0x55);
    }
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(PrgGotoAddrTest, TwoDialogsEachShowTheirOwnAddressAndShareTheLastOne) {
    Open(ARCH_ARVEL, 0x200);
    QPointer<TPrgGotoAddrForm> first = NewDialog();
    QPointer<TPrgGotoAddrForm> second = NewDialog();
    ASSERT_TRUE(first && second && first != second);
    Type(first, "0x20");
    Leave(first);
    Type(second, "0x40");
    Leave(second);
    // Both fields being edited: a refused entry brings back the last address, which the later
    // double-click took from the other dialog.
    Type(first, "xyz");
    Type(second, "0x50");
    Leave(first);
    EXPECT_EQ(first->Edit()->text().toStdString(), "0x0040");
    Enter(second);
    EXPECT_EQ(PrgHighlightLine, 0x50);
    EXPECT_FALSE(second);
    ASSERT_TRUE(first);
    Type(first, "0x20");
    Enter(first);
    EXPECT_EQ(PrgHighlightLine, 0x20);
    EXPECT_FALSE(first);
}

TEST_F(PrgGotoAddrTest, ADialogLeftOpenAfterTheWindowClosedOnlyCloses) {
    Open(ARCH_ARVEL, 0x200);
    QPointer<TPrgGotoAddrForm> dialog = NewDialog();
    window_->close();
    window_.reset();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(PrgWindow, nullptr);
    Type(dialog, "0x30");
    dialog->Button()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(PrgHighlightLine, 0);
}

} // namespace
