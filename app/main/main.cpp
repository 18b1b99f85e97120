// vexo: the debugger. Starts the main window; "--recent-first FILE" puts a project at the top of
// the recent projects before the window reads them (the run script's demo project).
#include <QApplication>
#include <string>
#include <vector>

#include "app/main/CommandLine.h"
#include "app/main/RecentProjects.h"
#include "app/main/ui/MainForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/qt/qt_seams.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    ResetGlobalState();

    std::vector<std::string> arguments;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--recent-first" && i + 1 < args.size()) {
            PutRecentProjectFirst(args[++i].toStdString());
            continue;
        }
        arguments.push_back(args[i].toStdString());
    }
    SetCommandLine(arguments);
    SimReset();
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
