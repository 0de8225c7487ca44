#pragma once

#include <QString>

#include <optional>

class QMenuBar;

// The main menu of tray mode: one untitled menu holding "Quit <name>" with the platform's quit
// shortcut (QKeySequence::Quit, Ctrl+Q here; Ctrl+Q too where the platform's key scheme has
// none), which quits the application.
//
// The menu bar has no parent, so on a platform with a global menu bar (macOS) it becomes the
// application's menu; on Linux it is shown nowhere, so the quit command is also added to every
// top-level window the application shows (not to menus) as an application-wide shortcut:
// Ctrl+Q quits while any of its windows is active. Main thread only.
namespace AccessoryAppCommandMenu {

// Replaces the menu installed before (deleting it) and returns the new menu bar, which lives
// until the next install or the end of the application's event loop. `appName` is trimmed of
// white space; absent or blank, the process name stands in.
QMenuBar *installQuitMenu(const std::optional<QString> &appName);

// The menu bar installed last, or null.
QMenuBar *mainMenu();

// The name the quit item shows for `appName`.
QString resolvedAppName(const std::optional<QString> &appName);

} // namespace AccessoryAppCommandMenu
