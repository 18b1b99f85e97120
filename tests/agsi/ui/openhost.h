// A plug-in library in the test host inside a QApplication: its menu entries by text, its open dialogs as
// top-level widgets, and message boxes answered with OK and counted.
#pragma once

#include "tests/support/agsihost/agsihost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The tests' main runs the application.
inline QApplication &App() {
    return *static_cast<QApplication *>(QCoreApplication::instance());
}

// Answers every message box with OK; `onBox` runs first, while the box is up.
class BoxAnswerer : public QObject {
  public:
    BoxAnswerer() { App().installEventFilter(this); }
    ~BoxAnswerer() override { App().removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            texts.push_back(box->windowTitle().toStdString());
            QTimer::singleShot(0, box, [this, box] {
                if (onBox) onBox();
                box->done(QMessageBox::Ok);
            });
        }
        return false;
    }
    std::vector<std::string> texts;
    std::function<void()> onBox;
};

struct OpenHost {
    explicit OpenHost(PluginBuild build, const char *config = "") {
        App();
        host = std::make_unique<AgsiTestHost>();
        ok = host->Load(build) && host->Check() == 1 && host->Init(config) == 1 && host->HostReset() == 1;
    }
    ~OpenHost() {
        for (const auto &m : host->menu)
            if (m.kind == AGSI_MENU_ITEM) m.entry->state->kill(m.entry->state);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed windows go now
    }
    const PeripheralMenuEntry *Entry(const std::string &text) const {
        for (const auto &m : host->menu)
            if (m.kind == AGSI_MENU_ITEM && m.text == text) return m.entry;
        return nullptr;
    }
    void UpdateAll() {
        for (const auto &m : host->menu)
            if (m.kind == AGSI_MENU_ITEM) m.entry->state->update();
    }
    static QWidget *Dialog(uint32_t resource) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(resource) && w->isVisible()) return w;
        return nullptr;
    }
    static void Type(QWidget *dialog, int id, const QString &text) {
        auto *edit = dialog->findChild<QLineEdit *>(QString::number(id));
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    static QString Text(QWidget *dialog, int id) {
        return dialog->findChild<QLineEdit *>(QString::number(id))->text();
    }
    std::unique_ptr<AgsiTestHost> host;
    bool ok = false;
};
