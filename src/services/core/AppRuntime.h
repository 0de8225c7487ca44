#pragma once

#include "services/core/AppConfiguration.h"

#include <functional>

// The shell's controllers live in the views and the keep-awake package; this registry only
// hands their addresses around and never calls into them.
class MenuBarController;
class SettingsWindowController;
class CaffeinateController;

// Process-wide references for code that has no other path to the shell's controllers. The app
// sets them once at the end of start-up and clears them before the controllers go away. Main
// thread only.
namespace AppRuntime {

// MenuBarOnly until set.
AppConfiguration::AppMode launchMode();
void setLaunchMode(AppConfiguration::AppMode mode);

// Each null until set.
MenuBarController *menuBarController();
void setMenuBarController(MenuBarController *controller);
SettingsWindowController *settingsWindowController();
void setSettingsWindowController(SettingsWindowController *controller);
CaffeinateController *caffeinateController();
void setCaffeinateController(CaffeinateController *controller);

// What bringing this copy forward means on the window side; the app installs both. The first
// opens the settings window or brings it forward; the second activates the application and
// brings the main window forward, or only activates when that window is gone.
void setShowSettingsWindowHandler(std::function<void()> handler);
void setBringMainWindowForwardHandler(std::function<void()> handler);

// Opens the settings window (the main window's Settings buttons); nothing without a handler.
void showSettingsWindow();

// A second launch was made while this copy runs: the settings window in menu-bar mode, the
// main window in regular mode. Nothing happens when the matching handler is missing.
void activateFromDuplicateLaunch();

// Back to the state before start-up: menu-bar mode, no controllers, no handlers.
void reset();

} // namespace AppRuntime
