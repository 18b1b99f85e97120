#pragma once
// What the form tests do to a form as a user would, and the clean-up between them: a control found
// by its name, a value typed into a value edit, and the deferred deletions of closed windows done.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTest>
#include <QWidget>

#include "app/windows/ui/ValueEditWidget.h"

namespace form_test {

// Closed windows deleted and the events they left handled.
inline void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The form's control of that name; a missing one fails the test.
template <class T = QWidget> T *Child(const QWidget *form, const char *name) {
    T *child = form->findChild<T *>(name);
    if (child == nullptr) ADD_FAILURE() << "no control " << name;
    return child;
}

// Double-clicks the edit and types `text` over its contents.
inline void Type(ValueEditWidget *edit, const QString &text) {
    QTest::mouseDClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace form_test
