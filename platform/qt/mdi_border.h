#pragma once
// The title-bar buttons of an MDI child window, named as the windows' border icons: the system menu
// (with its close button), minimise, maximise and help. The help button enters context help; the
// main window then opens the help page of what is clicked.

#include <QMdiSubWindow>

struct MdiBorderIcons {
    bool Minimize = false;
    bool Maximize = false;
    bool Help = false;
};

inline constexpr MdiBorderIcons MdiMinimizeHelp{true, false, true};
inline constexpr MdiBorderIcons MdiMinimizeMaximizeHelp{true, true, true};
inline constexpr MdiBorderIcons MdiHelpOnly{false, false, true};

// The flags of an MDI child with the system menu and the given icons, and no others.
inline Qt::WindowFlags MdiBorderFlags(MdiBorderIcons icons) {
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons.Minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.Maximize) flags |= Qt::WindowMaximizeButtonHint;
    if (icons.Help) flags |= Qt::WindowContextHelpButtonHint;
    return flags;
}
