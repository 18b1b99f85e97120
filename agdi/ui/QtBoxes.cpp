/*
 * Shows the driver's message boxes as QMessageBox. ShowQtBox returns nullopt for every case it
 * does not show: button sets other than Ok and OkCancel, no QApplication, or a question asked from
 * another thread. The caller then handles it itself. On the application's thread the box is modal
 * and its answer is mapped back; from another thread an OK box is queued to the application's
 * thread and Ok returns at once.
 */
#include "agdi/ui/QtBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace agdi {

namespace {

QMessageBox::Icon IconOf(platform::MessageKind kind) {
    switch (kind) {
    case platform::MessageKind::Information:
        return QMessageBox::Information;
    case platform::MessageKind::Warning:
        return QMessageBox::Warning;
    case platform::MessageKind::Error:
        return QMessageBox::Critical;
    case platform::MessageKind::Question:
        return QMessageBox::Question;
    case platform::MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// Line breaks are rewritten by ShownLineBreaks, then decoded as UTF-8 with an explicit length, so
// the view need not end in a null character.
QString Text(std::string_view text) {
    const std::string shown = platform::ShownLineBreaks(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

} // namespace

std::optional<platform::MessageAnswer> ShowQtBox(std::string_view caption, std::string_view text,
                                                 platform::MessageKind kind,
                                                 platform::MessageButtons buttons) {
    // The driver asks OK and OK/Cancel only; other sets are left to the headless form.
    if (buttons != platform::MessageButtons::Ok && buttons != platform::MessageButtons::OkCancel)
        return std::nullopt;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return std::nullopt;
    // The caption is decoded the same way, with its explicit length, because a string_view need
    // not be null-terminated.
    const QString title = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    const QString body = Text(text);
    const QMessageBox::Icon icon = IconOf(kind);
    if (QThread::currentThread() == app->thread()) {
        const bool question = buttons == platform::MessageButtons::OkCancel;
        QMessageBox box(icon, title, body, question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Ok);
        const bool ok = box.exec() == QMessageBox::Ok;
        // An OK-only box answers Ok whatever exec() returns, including when it is closed with
        // Escape.
        return ok || !question ? platform::MessageAnswer::Ok : platform::MessageAnswer::Cancel;
    }
    if (buttons != platform::MessageButtons::Ok) return std::nullopt;
    QMetaObject::invokeMethod(
        app,
        [icon, title, body] {
            auto *box = new QMessageBox(icon, title, body, QMessageBox::Ok);
            // The box deletes itself when the user closes it; no pointer to it is kept.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        },
        Qt::QueuedConnection);
    return platform::MessageAnswer::Ok;
}

} // namespace agdi
