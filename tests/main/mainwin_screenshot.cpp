// Takes a picture of the main window as a user sees it: the demo project open, a few instructions
// stepped with the software trace on, the registers panel and the trace window. Run by
// scripts/screenshot.sh under the offscreen platform; the PNG goes where the first argument says, and
// the pictures of the about box, the update notice and the splash (about.png, update.png, splash.png)
// beside it.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QThread>
#include <cstdio>
#include <filesystem>

#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/UpdateCheck.h"
#include "app/main/ui/AboutBox.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/UpdateBox.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"

namespace {

void WaitForCommandEnd() {
    while (CommandRunning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QApplication::processEvents();
}

bool Save(QWidget &widget, const std::filesystem::path &file) {
    widget.show();
    QApplication::processEvents();
    if (widget.grab().save(QString::fromStdString(file.string()))) {
        std::printf("%s\n", file.c_str());
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
}

// The about box, the notice of a new version and the splash, beside the main window's picture.
bool SaveHelpPictures(const std::filesystem::path &folder) {
    TAboutBox about;
    TUpdateBox update;
    update.ShowNotice(NoticeFromReply("www.tvn.example", {200, "3.00\r\n", {}},
                                      "https://www.tvn.example/vexo/download.html"));
    auto *splash = new TLogoForm; // frees itself when closed
    const bool saved = Save(about, folder / "about.png") && Save(update, folder / "update.png") &&
                       Save(*splash, folder / "splash.png");
    splash->close();
    return saved;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mainwin_screenshot FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    const main_test::ScratchProject scratch;
    TMainForm form;
    form.resize(1280, 800);
    form.show();
    OpenProjectFile(scratch.project());
    if (!ProjectReady()) {
        std::fprintf(stderr, "the demo project did not open\n");
        return 1;
    }
    WaitForCommandEnd(); // the run to main
    form.Action(CTL_TRACE)->trigger();
    form.Action(CTL_TRACE_ENABLE)->trigger();
    for (int i = 0; i < 24; ++i) {
        form.Action(CTL_STEP_INTO)->trigger();
        WaitForCommandEnd();
    }
    // The trace window at the size it opens with.
    if (QMdiSubWindow *trace = form.Mdi()->subWindowList().value(0)) trace->move(12, 12);
    QApplication::processEvents();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return SaveHelpPictures(std::filesystem::path(argv[1]).parent_path()) ? 0 : 1;
}
