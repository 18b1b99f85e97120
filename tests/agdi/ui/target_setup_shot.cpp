// Takes the picture of "Target Setup" as the driver library shows it through DllUv3Cap 1: a JTAG link
// with the code cache, an exclude window and four banks set, the help line of the bank switch register.
//   agdi-target-shot OUT.png
#include <cstdio>
#include <string>

#include <QApplication>
#include <QFocusEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "tests/support/agdihost/agdihost.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: agdi-target-shot OUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    agdihost::AgdiHost host;
    std::string error;
    if (!host.load(AGDI_DRIVER_LIBRARY, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    char options[AG_OPTIONS_CAP] =
        "-O2 -T1 -F24 -IR2 -IO0 -DR1 -DO0 -L1 -U0 -C1 -EE1 -ES4096 -ED6144 -BE1 -BX4 "
        "-BS32768 -BK65535 -BR144 -B16 -B32 -B48 -B64";
    AgCapRecord record{"", options, sizeof options};
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool saved = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        timer.stop();
        if (QWidget *sfr = dialog->findChild<QWidget *>("5034")) {
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(sfr, &in);
        }
        dialog->adjustSize();
        saved = dialog->grab().save(out, "PNG");
        dialog->close();
    });
    timer.start(10);
    host.DllUv3Cap(1, &record);
    if (!saved) std::fprintf(stderr, "no picture taken\n");
    return saved ? 0 : 1;
}
