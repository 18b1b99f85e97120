#pragma once
// Hands a file to the desktop's opener (xdg-open) and judges by how the opener ends: Qt's own
// openUrl counts an opener that started as shown, though it may end with "no browser".

#include <QString>
#include <functional>

// Starts the opener on `path` and returns at once. `notShown` runs on the GUI thread when the opener
// cannot be started or ends with a failure status.
void OpenWithDesktop(const QString &path, std::function<void()> notShown);
