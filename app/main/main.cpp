// vexo: the debugger. Starts the main window behind the splash; "--recent-first FILE" puts a project at
// the top of the recent projects before the window reads them (the run script's demo project);
// "--no-splash" starts without the splash.
#include <QApplication>
#include <QPointer>
#include <string>
#include <vector>

#include "app/main/CommandLine.h"
#include "app/main/RecentProjects.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/http_get.h"
#include "platform/qt/qt_http_get.h"
#include "platform/qt/qt_seams.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    platform::SetHttpGetter(platform::qt::QtHttpGet);
    ResetGlobalState();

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
    // Frees itself when its timer closes it; the pointer only covers an exit before that.
    QPointer<TLogoForm> logoForm;
    if (splash) {
        logoForm = new TLogoForm;
        logoForm->ShowFor(TLogoForm::ShowMs);
    }
    SetCommandLine(arguments);
    SimReset();
    TMainForm mainForm;
    mainForm.showMaximized();
    if (logoForm) logoForm->raise();
    const int code = app.exec();
    delete logoForm;
    return code;
}
