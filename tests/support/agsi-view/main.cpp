// agsi-view LIB.so [CONFIG] [actions]: a simulator plug-in in the probe's host with its peripheral menu and
// dialogs. Actions, in command-line order: --script FILE, --open TEXT, --type ID=TEXT, --click ID,
// --select ID=N, --key escape|enter, --dump, --grab DIR. Without --dump or --grab the window stays up.
// Exit: 0 done; 1 the library cannot be started; 2 usage error.
#include "tests/support/agsi-view/viewer.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

namespace {
int Usage(const std::string &why = "") {
    if (!why.empty()) std::cerr << "agsi-view: " << why << "\n";
    std::cerr
        << "usage: agsi-view LIB.so [CONFIG] [--script FILE] [--open TEXT] [--type ID=TEXT] [--click ID]"
           " [--select ID=N] [--key escape|enter] [--dump] [--grab DIR]\n";
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return Usage();
    std::vector<std::pair<std::string, std::string>> actions;
    std::string config;
    int i = 2;
    if (i < args.size() && !args[i].startsWith("--")) config = args[i++].toStdString();
    bool leaves = false;
    for (; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        if (a == "--dump") {
            actions.emplace_back(a, "");
            leaves = true;
        } else if ((a == "--script" || a == "--open" || a == "--type" || a == "--click" || a == "--select" ||
                    a == "--key" || a == "--grab") &&
                   i + 1 < args.size()) {
            actions.emplace_back(a, args[++i].toStdString());
            leaves = leaves || a == "--grab";
        } else {
            return Usage("unexpected " + a);
        }
    }

    AnswerMessageBoxes(std::cout);
    Viewer viewer(std::cout);
    if (!viewer.Start(args[1].toStdString(), config)) {
        std::cerr << "agsi-view: " << viewer.error << "\n";
        return 1;
    }
    if (!leaves) viewer.MainWindow()->show();
    for (const auto &[action, value] : actions) {
        bool ok = true;
        if (action == "--script") ok = viewer.RunScript(value);
        if (action == "--open") ok = viewer.Open(value);
        if (action == "--type") ok = viewer.Type(value);
        if (action == "--click") ok = viewer.Click(value);
        if (action == "--select") ok = viewer.Select(value);
        if (action == "--key") ok = viewer.Key(value);
        if (action == "--dump") viewer.Dump();
        if (action == "--grab") ok = viewer.Grab(value);
        if (!ok) return Usage(viewer.error);
        std::cout.flush();
    }
    if (leaves) return 0;
    return app.exec();
}
