#pragma once
// The register windows this program builds, by id.

#include <QWidget>

#include "app/windows/RegisterWindow.h"

// The form of `id`, or nullptr when the program has none.
QWidget *CreateRegisterForm(RegWinId id);
bool RegisterFormBuilt(RegWinId id);
