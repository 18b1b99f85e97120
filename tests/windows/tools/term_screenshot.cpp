// term_screenshot FOLDER: pictures of the UART0 terminal on the demo (its report and an echoed
// line) and of the terminal settings dialog, under Qt's offscreen platform: FOLDER/uart0term.png
// and FOLDER/uart0termsettings.png. Exit 0 when both were written.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ui/MainForm.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/UartTermSettingsForm.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"

namespace {

// Polls `done` every 2 ms while Qt keeps handling events, at most 5000 times, so about 10 s of
// waiting plus the event time, then asks once more so the result tells whether the condition
// finally held. The callers here ignore that result, so a timeout only lets the picture be taken
// anyway.
template <class Done> bool WaitFor(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i)
        QTest::qWait(2);
    return done();
}

// QPixmap::save picks the format from the file's suffix, so the ".png" names give PNG files; a
// failed write is named on stderr and returns false.
bool Save(const QPixmap &picture, const std::filesystem::path &file) {
    if (picture.save(QString::fromStdString(file.string()))) return true;
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: term_screenshot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    main_test::ScratchProject scratch;
    bool saved = false;
    {
        TMainForm form;
        form.resize(1000, 700);
        form.show();
        OpenProjectFile(scratch.project());
        // Opening the project runs a command; the terminal opens only once no command is running.
        WaitFor([] { return !CommandRunning(); });
        form.Action(CTL_UART0_TERM)->trigger();
        auto *term = form.Mdi()->findChild<TUart0MemoForm *>();
        if (term == nullptr) {
            std::fprintf(stderr, "the terminal did not open\n");
            return 1;
        }
        form.Action(CTL_RUN)->trigger();
        // Waits until the demo's report ends in a full line, so the typed text starts on a line of
        // its own.
        WaitFor([&] { return term->Memo->toPlainText().endsWith('\n'); });
        QTest::keyClicks(term->Memo, "Hello, 8051!");
        QTest::keyClick(term->Memo, Qt::Key_Return);
        WaitFor([&] { return term->Memo->toPlainText().endsWith("8051!\n"); });
        QTest::qWait(100);
        // The parent is the MDI sub-window, so the picture includes the terminal's frame and
        // title.
        saved = Save(term->parentWidget()->grab(), folder / "uart0term.png");

        TUart0TermSettingsForm settings;
        settings.show();
        QTest::qWait(50);
        // The second file is written first and `saved` joined after it, so a failed first picture
        // still leaves the second one attempted.
        saved = Save(settings.grab(), folder / "uart0termsettings.png") && saved;
        // The run is stopped, and its command allowed to finish, before the project closes.
        form.Action(CTL_STOP)->trigger();
        WaitFor([] { return !CommandRunning(); });
        CloseProject();
    }
    return saved ? 0 : 1;
}
