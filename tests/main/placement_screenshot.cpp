// Pictures of where windows open on the screen the offscreen platform is given
// (QT_QPA_PLATFORM=offscreen:configfile=...): the main window maximised with the demo open from a fresh
// profile and its source, program, three memory, watch and UART terminal windows; and, with
// "--flash-question", the progress box of a flash programming with a question in front of it.
//
//   placement_screenshot WINDOWS.png
//   placement_screenshot --flash-question QUESTION.png
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/link/ui/ProgressForm.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ui/MainForm.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"
#include "tests/main/screenshot_save.h"

namespace {

using main_test::Save;

void Serve() {
    for (int i = 0; i < 20 || CommandRunning(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// The screen as the windows on it cover it, top-level windows in the order they were shown.
QPixmap ScreenPicture(const std::vector<QWidget *> &windows) {
    QPixmap screen(QGuiApplication::primaryScreen()->size());
    screen.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&screen);
    for (QWidget *window : windows)
        if (window->isVisible()) painter.drawPixmap(window->frameGeometry().topLeft(), window->grab());
    return screen;
}

int Windows(const char *file) {
    main_test::ScratchProject scratch; // a fresh profile and a fresh copy of the demo
    TMainForm form;
    form.showMaximized();
    Serve();
    OpenProjectFile(scratch.project());
    Serve();
    for (WindowKind kind : {WK_SOURCE, WK_PROGRAM, WK_RAM, WK_XRAM, WK_SFR, WK_WATCH, WK_UART0_TERM}) {
        form.OpenWindow(kind);
        Serve();
    }
    const bool saved = ProjectReady() && Save(ScreenPicture({&form}), file);
    CloseProject();
    return saved ? 0 : 1;
}

int FlashQuestion(const char *file) {
    TMainForm form;
    form.showMaximized();
    Serve();
    TProgressForm progress;
    progress.show();
    progress.SetCaption("Flash Erase Sectors. Please wait...");
    progress.SetPercent(3);
    Serve();
    bool saved = false;
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        saved = Save(ScreenPicture({&form, &progress, box}), file);
        box->button(QMessageBox::No)->click();
    });
    platform::ShowMessage("Warning", "Flash timeout (0x001000).\n\rDo you want continue ?",
                          platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const bool question = argc == 3 && std::strcmp(argv[1], "--flash-question") == 0;
    if (argc != 2 && !question) {
        std::fprintf(stderr, "usage: placement_screenshot [--flash-question] FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    return question ? FlashQuestion(argv[2]) : Windows(argv[1]);
}
