// vexo: the debugger. Shows the splash, then starts the main window; "--recent-first FILE" puts a project at
// the top of the recent projects before the window reads them (the run script's demo project);
// "--no-splash" starts without the splash; "--help-page N" prints the help page of context N
// (0: Help Topics) and ends, without a display.
#include <QApplication>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/link/LinkHooks.h"
#include "app/link/ui/ProgressForm.h"
#include "app/main/CommandLine.h"
#include "app/main/HelpTopics.h"
#include "app/main/RecentProjects.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/http_get.h"
#include "platform/qt/qt_http_get.h"
#include "platform/qt/qt_seams.h"

namespace {

// Prints `help_page=<absolute path>` and returns 0, or says on stderr why there is none and returns 1.
int PrintHelpPage(std::string_view argument) {
    std::string error;
    if (const auto page = HelpPageForArgument(argument, error)) {
        std::printf("help_page=%s\n", page->c_str());
        return 0;
    }
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help-page") return PrintHelpPage(i + 1 < argc ? argv[i + 1] : "");
    }
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    platform::SetHttpGetter(platform::qt::QtHttpGet);
    ResetGlobalState();
    InstallTargetLink();
    LinkHooks.CreateProgress = CreateProgressForm;

    std::vector<std::string> arguments;
    bool splash = true;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--recent-first" && i + 1 < args.size()) {
            PutRecentProjectFirst(args[++i].toStdString());
            continue;
        }
        if (args[i] == "--no-splash") {
            splash = false;
            continue;
        }
        arguments.push_back(args[i].toStdString());
    }
    // The splash is up for its time and gone before the main window is made.
    if (splash) {
        TLogoForm logoForm;
        logoForm.ShowAndWait(TLogoForm::ShowMs);
    }
    SetCommandLine(arguments);
    SimReset();
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
