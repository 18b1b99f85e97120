#include "app/main/ui/DesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>

void OpenWithDesktop(const QString &path, std::function<void()> notShown) {
    // The opener may wait for the browser it starts: it runs on while the debugger goes on. Its
    // output goes nowhere, so a browser it leaves behind never writes into a closed pipe.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void()>>(std::move(notShown));
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) (*report)();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return; // a crash ends in finished as well
                         (*report)();
                         opener->deleteLater();
                     });
    opener->start("xdg-open", {path});
}
