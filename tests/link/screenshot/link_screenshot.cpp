// Pictures of a board session (scripts/screenshot.sh): the main window with the demo open as a board
// project against qlbsim, and the progress box of a session start at the program upload.
//
//   link_screenshot SOURCE_DIR BOARD_SESSION.png PROGRESS.png
#include <QApplication>
#include <QPixmap>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/link/LinkHooks.h"
#include "app/link/ui/ProgressForm.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/MainForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/sim.h"
#include "platform/qt/qt_seams.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/runstate/scratch_settings.h"

namespace {

namespace fs = std::filesystem;

// Runs the event loop in 5 ms slices with a 5 ms sleep after each, so the window keeps painting
// and posted work runs. Serve(100) gives 20 slices; integer division means anything under 5 gives
// none.
void Serve(int milliseconds) {
    for (int i = 0; i < milliseconds / 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

// Returns false after naming the file on stderr, so main can turn a failed write into exit code 1.
bool Save(const QPixmap &picture, const char *file) {
    if (picture.save(QString::fromLocal8Bit(file))) return true;
    std::fprintf(stderr, "link_screenshot: cannot write %s\n", file);
    return false;
}

} // namespace

// Exits with 2 on a wrong argument count or when the scratch settings folder cannot be made, and
// with 1 when a picture is missing.
int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: link_screenshot SOURCE_DIR BOARD_SESSION.png PROGRESS.png\n");
        return 2;
    }
    const fs::path data = fs::path(argv[1]) / "data";
    const auto scratch = runstate::MakeScratchSettings("link_screenshot", (data / "INI").string());
    if (!scratch) return 2;
    std::error_code ec;
    for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo-board.vexo"})
        fs::copy_file(data / "demo" / name, *scratch / name, ec);
    const std::string project = (*scratch / "demo-board.vexo").string();
    int code = 1;
    {
        // The board starts before the QApplication so that its socket path is in the environment
        // when the link is installed and the project opens.
        qlbsim::QlbsimProcess board({"--project", project, "--core-dir", (data / "INI").string()});
        setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
        QApplication app(argc, argv);
        platform::qt::InstallQtSeams();
        ResetGlobalState();
        InstallTargetLink();
        LinkHooks.CreateProgress = CreateProgressForm;
        SimReset();
        {
            // The inner scope destroys both forms before the QApplication goes, and the board
            // outlives all three.
            TMainForm mainForm;
            mainForm.resize(1100, 760);
            mainForm.show();
            Serve(100);
            OpenProjectFile(project);
            // Opening the project runs as a command; the loop waits for it to finish, then 300 ms
            // more lets the window settle before the grab.
            while (CommandRunning())
                Serve(5);
            Serve(300);
            const bool open = ProjectReady();
            if (!open) std::fprintf(stderr, "link_screenshot: the board project did not open\n");
            const bool saved = open && Save(mainForm.grab(), argv[2]);
            CloseProject();
            Serve(50);
            TProgressForm progress;
            progress.SetCaption("Program memory upload. Please wait...");
            progress.SetPercent(40);
            progress.show();
            Serve(100);
            // The result is 0 only when both pictures were written. When the first grab failed,
            // the progress box is not saved.
            code = saved && Save(progress.grab(), argv[3]) ? 0 : 1;
        }
    }
    fs::remove_all(*scratch, ec);
    return code;
}
