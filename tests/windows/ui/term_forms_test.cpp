// The UART terminals as windows, offscreen: the demo's report and echo in a simulator project,
// keys and the full receive queue, and the bridge to a PC port over a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "app/main/HelpTopics.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/constants.h"
#include "app/model/uartport.h"
#include "app/windows/TermSink.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/Uart1Term.h"
#include "app/windows/ui/UartTermSettingsForm.h"
#include "platform/ini_file.h"
#include "tests/main/main_fixture.h"
#include "tests/support/qt_wait_for.h"
#include "tests/support/run_command.h"
#include "tests/windows/pty_pair.h"

namespace {

using testing_support::PtyPair;

using testing_support::WaitFor;

std::string Shown(const TUartMemoForm *form) {
    return form->Memo->toPlainText().toStdString();
}

std::string Panel(const TUartMemoForm *form, int i) {
    return form->StatusPanels[i]->text().toStdString();
}

// Empties a receive queue, returning what it held, oldest first.
std::string Queued(RxQueueType &queue) {
    std::string bytes;
    uint8_t byte = 0;
    while (queue.Pop(byte))
        bytes.push_back(char(byte));
    return bytes;
}

// --- the demo in the main window ------------------------------------------------------------

class TermDemo : public ::testing::Test {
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
        if (CommandRunning()) form_->Action(CTL_STOP)->trigger();
        WaitFor([] { return !CommandRunning(); });
        form_->close();
        form_.reset();
    }
    template <class Form> Form *Find() const { return form_->Mdi()->findChild<Form *>(); }

    platform::MessageRecorder messages_;
    main_test::ScratchProject scratch_;
    std::unique_ptr<TMainForm> form_;
};

// What simrun's --uart0-out gives for the demo, as the terminal shows it. The file goes in the
// test's own folder: tests running side by side must not read each other's half-written report.
std::string SimrunReport(const std::filesystem::path &folder) {
    const char *binary = std::getenv("VEXO_BINARY_DIR");
    const std::string out = (folder / "term-report.txt").string();
    const std::string command = std::string(binary ? binary : ".") +
                                "/tests/support/simrun/simrun --project '" +
                                (main_test::SourceDir() / "data/demo/demo.vexo").string() +
                                "' --max-steps 400000 --uart0-out '" + out + "' >/dev/null 2>&1";
    testing_support::RunCommand(command);
    const std::string sent = main_test::ReadText(out);
    std::filesystem::remove(out);
    TerminalTextSink sink;
    return sink.Feed(sent);
}

TEST_F(TermDemo, ShowsTheReportAndEchoesTypedKeys) {
    form_->Action(CTL_UART0_TERM)->trigger();
    auto *term = Find<TUart0MemoForm>();
    ASSERT_NE(term, nullptr);
    EXPECT_TRUE(Uart0TermOpen);
    EXPECT_FALSE(form_->Action(CTL_UART0_TERM)->isEnabled());
    EXPECT_EQ(term->property(HelpContextProperty).toInt(), 4900);
    // Simulator project: both panels empty, only Clear Term in the popup.
    EXPECT_EQ(Panel(term, 0), "");
    EXPECT_EQ(Panel(term, 1), "");
    term->TermMenuPopup();
    EXPECT_TRUE(term->ClearTermItem->isEnabled());
    EXPECT_FALSE(term->ConnectItem->isEnabled() || term->DisconnectItem->isEnabled() ||
                 term->SetttingsItem->isEnabled());

    const std::string report = SimrunReport(scratch_.dir());
    ASSERT_GT(report.size(), 20u);
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([&] { return Shown(term) == report; })) << Shown(term) << "\nexpected:\n" << report;

    QTest::keyClicks(term->Memo, "abc");
    QTest::keyClick(term->Memo, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Shown(term) == report + "abc\n"; })) << Shown(term);

    term->parentWidget()->close();
    EXPECT_TRUE(WaitFor([&] { return form_->Action(CTL_UART0_TERM)->isEnabled(); }));
    EXPECT_FALSE(Uart0TermOpen);
}

// Control keys are bytes the program receives: the demo echoes each one back unchanged.
TEST_F(TermDemo, ControlKeysReachTheProgramAndComeBack) {
    form_->Action(CTL_UART0_TERM)->trigger();
    auto *term = Find<TUart0MemoForm>();
    ASSERT_NE(term, nullptr);
    const std::string report = SimrunReport(scratch_.dir());
    ASSERT_GT(report.size(), 20u);
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([&] { return Shown(term) == report; })) << Shown(term);
    const std::string before = Uart0TermBuffer.Text();

    QTest::keyClick(term->Memo, Qt::Key_Backspace);
    QTest::keyClick(term->Memo, Qt::Key_Escape);
    QTest::keyClick(term->Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(term->Memo, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(term->Memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(term->Memo, "x");
    QTest::keyClick(term->Memo, Qt::Key_Left); // no character: nothing typed
    QTest::keyClick(term->Memo, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(term->Memo, Qt::Key_Return);
    const std::string typed = "\b\x1B\x01\x03\x1Ax\r";
    ASSERT_TRUE(WaitFor([&] { return Uart0TermBuffer.Text() == before + typed; }))
        << testing::PrintToString(Uart0TermBuffer.Text().substr(before.size()));
}

TEST_F(TermDemo, KeysQueueUntilTheProgramTakesThemAndTheFullQueueRefuses) {
    // The demo's core has no UART 1, so its opener is disabled: the window stands alone.
    TUart1MemoForm window;
    auto *term = &window;
    QTest::keyClicks(term->Memo, "AB");
    QTest::keyClick(term->Memo, Qt::Key_Enter);
    EXPECT_EQ(Uart1RxQueue.Count(), 3u);
    uint8_t byte = 0;
    std::string queued;
    while (Uart1RxQueue.Pop(byte))
        queued.push_back(char(byte));
    EXPECT_EQ(queued, "AB\r");
    EXPECT_EQ(Shown(term), "");
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(term->TypeChar('0' + i % 10));
    EXPECT_FALSE(term->TypeChar('x')); // the 101st key
    EXPECT_EQ(Uart1RxQueue.Count(), 100u);
    ASSERT_TRUE(Uart1RxQueue.Pop(byte));
    EXPECT_EQ(byte, '0');
}

TEST_F(TermDemo, ClosingTheTerminalWhileTheProgramSends) {
    form_->Action(CTL_UART0_TERM)->trigger();
    auto *term = Find<TUart0MemoForm>();
    ASSERT_NE(term, nullptr);
    form_->Action(CTL_RUN)->trigger();
    for (int i = 0; i < 90; ++i)
        term->TypeChar('z');
    const auto echoed = [] {
        const std::string sent = Uart0TermBuffer.Text();
        return std::count(sent.begin(), sent.end(), 'z');
    };
    ASSERT_TRUE(WaitFor([&] { return echoed() > 0; }));
    term->parentWidget()->close();
    ASSERT_TRUE(WaitFor([&] { return echoed() == 90; }));
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    // The history kept what was sent while no window showed it.
    form_->Action(CTL_UART0_TERM)->trigger();
    term = Find<TUart0MemoForm>();
    ASSERT_NE(term, nullptr);
    EXPECT_NE(Shown(term).find(std::string(90, 'z')), std::string::npos) << Shown(term);
}

// --- both terminals restored by reloads ------------------------------------------------------

// The demo with UART 1 enabled, both terminals open.
class TermReload : public TermDemo {
  protected:
    void SetUp() override {
        std::string project = main_test::ReadText(scratch_.project());
        const std::string off = "UART1=FALSE";
        project.replace(project.find(off), off.size(), "UART1=TRUE");
        main_test::WriteText(scratch_.project(), project);
        TermDemo::SetUp();
    }
    // The terminals in the area once the closed ones are freed.
    int Count(const char *className) const {
        int count = 0;
        for (const QMdiSubWindow *window : form_->Mdi()->subWindowList())
            count += window->widget() != nullptr && window->widget()->inherits(className) ? 1 : 0;
        return count;
    }
    bool SavedOpen(const char *key) const {
        return platform::IniFile(scratch_.project()).ReadBool("OpenWindows", key, false);
    }
    // Both terminals, each once, open and attached, their openers disabled.
    void ExpectBothTerminalsOnce() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(Count("TUart0MemoForm"), 1);
        EXPECT_EQ(Count("TUart1MemoForm"), 1);
        EXPECT_TRUE(Uart0TermOpen);
        EXPECT_TRUE(Uart1TermOpen);
        EXPECT_FALSE(form_->Action(CTL_UART0_TERM)->isEnabled());
        EXPECT_FALSE(form_->Action(CTL_UART1_TERM)->isEnabled());
    }
    // Reopens the project (OpenProjectFile, as the Open and the recent items do).
    void Reopen() {
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // A changed setting and Yes to the reload question.
    void ReloadBySettings() {
        form_->Action(CTL_SETTINGS)->trigger();
        TSettingsForm *settings = SettingsForm();
        ASSERT_NE(settings, nullptr);
        QListWidgetItem *feature = settings->FeaturesCheckListBox->item(0);
        ASSERT_NE(feature, nullptr);
        feature->setCheckState(feature->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        messages_.Answer(platform::MessageAnswer::Yes);
        settings->OKButton->click();
        ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr && ProjectReady(); }));
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
};

// Sends `text` through UART 1's end-of-byte path, as the simulated UART does.
void SendThroughUart1(const std::string &text) {
    UartSimType sim;
    CpuSfrType scon, sbuf;
    CpuSfrType *sconAt = &scon, *sbufAt = &sbuf;
    uint8_t tx = 0;
    const UartPortType port{
        sim, sconAt, sbufAt, tx, Uart1TermBuffer, Uart1TermOpen, Uart1TerminalHooks, Uart1RxQueue};
    for (char c : text) {
        tx = uint8_t(c);
        UartEndBytes(port, true, false);
    }
}

// The terminals the project's window list brings back belong to the new session: the old windows,
// freed later, leave them attached. Ten reloads, by reopening (during a run and stopped) and by a
// setting answered with Yes; then the demo's report shows once and the echo comes back.
TEST_F(TermReload, RestoredTerminalsStayAttachedThroughReloads) {
    form_->Action(CTL_UART0_TERM)->trigger();
    form_->Action(CTL_UART1_TERM)->trigger();
    ExpectBothTerminalsOnce();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "reload " << i);
        const bool running = i % 3 == 1;
        if (running) {
            form_->Action(CTL_RUN)->trigger();
            ASSERT_TRUE(CommandRunning());
        }
        if (running || i % 3 == 0)
            Reopen();
        else
            ReloadBySettings();
        // The list the closing wrote names both terminals, and both came back.
        EXPECT_TRUE(SavedOpen("Uart0TermWin"));
        EXPECT_TRUE(SavedOpen("Uart1TermWin"));
        ExpectBothTerminalsOnce();
    }
    auto *term0 = Find<TUart0MemoForm>();
    auto *term1 = Find<TUart1MemoForm>();
    ASSERT_TRUE(term0 && term1);
    const std::string report = SimrunReport(scratch_.dir());
    ASSERT_GT(report.size(), 20u);
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([&] { return Shown(term0) == report; })) << Shown(term0) << "\nexpected:\n" << report;
    QTest::keyClicks(term0->Memo, "abc");
    QTest::keyClick(term0->Memo, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Shown(term0) == report + "abc\n"; })) << Shown(term0);
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    SendThroughUart1("one\r\n");
    TerminalTextSink sink;
    const std::string shown1 = sink.Feed("one\r\n");
    ASSERT_TRUE(WaitFor([&] { return Shown(term1) == shown1; })) << Shown(term1);
    CloseProject();
    EXPECT_TRUE(SavedOpen("Uart0TermWin"));
    EXPECT_TRUE(SavedOpen("Uart1TermWin"));
}

// --- the bridge over a pseudo-terminal -----------------------------------------------------

class TermBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        ProjectSettings.TargetType = 1;
        ProjectSettings.Uart0Terminal = {0, 6, 0, 3, 0, 2}; // COM1 9600-8-N-1
        ProjectSettings.Uart1Terminal = {0, 6, 0, 3, 0, 2};
        ASSERT_TRUE(pty_.Ok());
        ::setenv("VEXO_COM1", pty_.SlavePath().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VEXO_COM1");
        ResetGlobalState();
    }
    // What reached the target end, the event loop running meanwhile (writes are asynchronous).
    std::string Received(std::size_t count) {
        std::string got;
        WaitFor([&] {
            got += pty_.Arrived(count - got.size());
            return got.size() >= count;
        });
        return got;
    }
    platform::MessageRecorder messages_;
    PtyPair pty_;
};

TEST_F(TermBridge, ConnectReceivesTypesAndDisconnects) {
    TUart0MemoForm term;
    EXPECT_EQ(Panel(&term, 0), "Status: disconnected");
    EXPECT_EQ(Panel(&term, 1), "COM1 9600-8-N-1");
    term.TermMenuPopup();
    EXPECT_TRUE(term.ConnectItem->isEnabled());
    EXPECT_TRUE(term.TypeChar('q')); // not connected: queued, and no refusal
    EXPECT_EQ(Uart0RxQueue.Count(), 1u);

    term.ConnectItemClick();
    ASSERT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    EXPECT_EQ(Panel(&term, 0), "Status: connected");
    term.TermMenuPopup();
    EXPECT_TRUE(term.DisconnectItem->isEnabled());
    EXPECT_FALSE(term.ConnectItem->isEnabled() || term.SetttingsItem->isEnabled());

    // CR and LF in separate reads: one line break.
    ASSERT_TRUE(pty_.Send("hi\r"));
    ASSERT_TRUE(WaitFor([] { return Uart0TermBuffer.Text() == "hi\r"; }));
    ASSERT_TRUE(pty_.Send("\n"));
    ASSERT_TRUE(WaitFor([] { return Uart0TermBuffer.Text() == "hi\r\n"; }));
    // Two batches of the window's timer later, all of it is shown.
    auto *batch = term.findChild<QTimer *>("BatchTimer");
    ASSERT_NE(batch, nullptr);
    int batches = 0;
    QObject::connect(batch, &QTimer::timeout, &term, [&batches] { ++batches; });
    ASSERT_TRUE(WaitFor([&batches] { return batches >= 2; }));
    EXPECT_EQ(Shown(&term), "hi\n");
    EXPECT_EQ(term.Memo->blockCount(), 2);

    // Every key, control keys included, goes to the port and into the queue.
    QTest::keyClicks(term.Memo, "A");
    QTest::keyClick(term.Memo, Qt::Key_Return);
    QTest::keyClick(term.Memo, Qt::Key_Backspace);
    QTest::keyClick(term.Memo, Qt::Key_Escape);
    QTest::keyClick(term.Memo, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(term.Memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Received(6), "A\r\b\x1B\x03\x1A");
    EXPECT_EQ(Queued(Uart0RxQueue), "qA\r\b\x1B\x03\x1A");
    EXPECT_EQ(Shown(&term), "hi\n"); // nothing typed is shown

    // Ctrl+C with a selection copies it as well.
    QTextCursor selection = term.Memo->textCursor();
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    term.Memo->setTextCursor(selection);
    QApplication::clipboard()->clear();
    QTest::keyClick(term.Memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Received(1), "\x03");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hi");

    term.DisconnectItemClick();
    EXPECT_EQ(Panel(&term, 0), "Status: disconnected");
}

// Every byte typed into or arriving at either terminal, in a simulator and a hardware project,
// connected and not: typed bytes are queued (the queue keeps the first 100) and reach a connected
// port in order; arriving bytes reach the history whole.
TEST_F(TermBridge, EveryByteTypedOrArrivingInBothTerminals) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    for (uint8_t target : {0, 1}) {
        for (int channel : {0, 1}) {
            for (bool connect : {false, true}) {
                SCOPED_TRACE(std::to_string(target) + " " + std::to_string(channel) + " " +
                             std::to_string(connect));
                ProjectSettings.TargetType = target;
                Uart0RxQueue.Clear();
                Uart1RxQueue.Clear();
                std::unique_ptr<TUartMemoForm> term;
                if (channel == 0)
                    term = std::make_unique<TUart0MemoForm>();
                else
                    term = std::make_unique<TUart1MemoForm>();
                if (connect) {
                    term->ConnectItemClick();
                    ASSERT_TRUE(term->Connected());
                }
                for (char c : all)
                    term->TypeChar(uint8_t(c));
                RxQueueType &queue = channel == 0 ? Uart0RxQueue : Uart1RxQueue;
                EXPECT_EQ(Queued(queue), all.substr(0, RxQueueType::Capacity));
                if (!connect) continue;
                EXPECT_EQ(Received(all.size()), all);
                TextStream &history = channel == 0 ? Uart0TermBuffer : Uart1TermBuffer;
                history.Rewind();
                ASSERT_TRUE(pty_.Send(all));
                ASSERT_TRUE(WaitFor([&] { return history.Text() == all; }));
                term->DisconnectItemClick();
            }
        }
    }
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(TermBridge, DtrThatTheDeviceCannotSetIsNoFailure) {
    ProjectSettings.Uart0Terminal.FlowCtrl = 3; // "Custom": hardware flow control with DTR
    TUart0MemoForm term;
    term.ConnectItemClick();
    EXPECT_TRUE(term.Connected());
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_EQ(Panel(&term, 0), "Status: connected");
}

TEST_F(TermBridge, AVanishingDeviceDisconnectsWithAMessage) {
    TUart0MemoForm term;
    term.ConnectItemClick();
    ASSERT_TRUE(term.Connected());
    pty_.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !term.Connected(); }));
    EXPECT_EQ(Panel(&term, 0), "Status: disconnected");
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Port COM1 was disconnected."});
    EXPECT_TRUE(term.TypeChar('x')); // queued; no port to refuse it
    EXPECT_EQ(Queued(Uart0RxQueue), "x");
}

TEST_F(TermBridge, ASecondHolderOfTheDeviceGetsTheMessage) {
    TUart0MemoForm first;
    first.ConnectItemClick();
    ASSERT_TRUE(first.Connected());
    TUart1MemoForm second;
    second.ConnectItemClick();
    EXPECT_FALSE(second.Connected());
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Port COM1 could not be opened."});
    EXPECT_EQ(Panel(&second, 0), "Status: disconnected");
}

TEST_F(TermBridge, RandomBytesArriveInOrderAndIncomingTextKeepsTheSelection) {
    TUart0MemoForm term;
    term.ConnectItemClick();
    ASSERT_TRUE(term.Connected());
    ASSERT_TRUE(pty_.Send("first line\n"));
    ASSERT_TRUE(WaitFor([&] { return Shown(&term) == "first line\n"; }));
    QTextCursor selection = term.Memo->textCursor();
    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    term.Memo->setTextCursor(selection);

    std::mt19937 random(7);
    std::string bytes(10000, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    ASSERT_TRUE(pty_.Send(bytes));
    ASSERT_TRUE(WaitFor([] { return Uart0TermBuffer.Size() == 11 + 10000; }));
    EXPECT_TRUE(Uart0TermBuffer.Text() == "first line\n" + bytes);
    EXPECT_EQ(term.Memo->textCursor().selectedText().toStdString(), "first");
    EXPECT_EQ(Shown(&term).substr(0, 11), "first line\n");
}

TEST_F(TermBridge, ClearThenReopenShowsTheOldHistoryUntilTheNextByte) {
    auto term = std::make_unique<TUart1MemoForm>();
    term->ConnectItemClick();
    ASSERT_TRUE(pty_.Send("old"));
    ASSERT_TRUE(WaitFor([&] { return Shown(term.get()) == "old"; }));
    term->ClearTermItemClick();
    EXPECT_EQ(Shown(term.get()), "");
    term.reset();
    term = std::make_unique<TUart1MemoForm>();
    EXPECT_EQ(Shown(term.get()), "old");
    term->ConnectItemClick();
    ASSERT_TRUE(pty_.Send("n"));
    ASSERT_TRUE(WaitFor([&] { return Shown(term.get()) == "oldn"; }));
    term.reset();
    term = std::make_unique<TUart1MemoForm>();
    EXPECT_EQ(Shown(term.get()), "n");
}

TEST_F(TermBridge, SettingsDialogStoresOnOkOnly) {
    TUart0MemoForm term;
    term.SetttingsItemClick();
    auto *dialog = term.findChild<TUart0TermSettingsForm *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Uart 0 Terminal Settings");
    EXPECT_FALSE(dialog->ComboBoxes[1]->isEditable());
    EXPECT_EQ(dialog->ComboBoxes[1]->currentText(), "9600");
    dialog->ComboBoxes[1]->setCurrentIndex(12);
    dialog->ComboBoxes[0]->setCurrentIndex(1);
    dialog->CancelButton->click();
    EXPECT_EQ(Panel(&term, 1), "COM1 9600-8-N-1");

    term.SetttingsItemClick();
    QTest::qWait(1); // the cancelled dialog is freed
    dialog = term.findChild<TUart0TermSettingsForm *>();
    ASSERT_NE(dialog, nullptr);
    dialog->ComboBoxes[1]->setCurrentIndex(12);
    dialog->ComboBoxes[3]->setCurrentIndex(1);
    dialog->OkButton->click();
    EXPECT_EQ(Panel(&term, 1), "COM1 115200-8-N-1.5");
    EXPECT_EQ(ProjectSettings.Uart0Terminal.FlowCtrl, 2);
}

} // namespace
