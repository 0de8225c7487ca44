/*
 * Keeps one function-local References record for the whole process, reached through references(),
 * which every getter and setter reads or writes directly; the controller pointers are only stored
 * and handed back. The two request functions copy the stored handler before calling it.
 * activateFromDuplicateLaunch chooses between the two handlers by launch mode. reset() assigns a
 * fresh record, which restores every default in one step.
 */
#include "services/core/AppRuntime.h"

namespace AppRuntime {

namespace {

// These member defaults are exactly what reset() returns to, because it assigns a
// default-constructed References.
struct References
{
    AppConfiguration::AppMode launchMode = AppConfiguration::AppMode::MenuBarOnly;
    MenuBarController *menuBarController = nullptr;
    SettingsWindowController *settingsWindowController = nullptr;
    CaffeinateController *caffeinateController = nullptr;
    std::function<void()> showSettingsWindow;
    std::function<void()> bringMainWindowForward;
};

References &references()
{
    // Function-local static: it is built on first use, so no getter or setter depends on the order
    // in which statics of different files are initialised.
    static References instance;
    return instance;
}

} // namespace

AppConfiguration::AppMode launchMode()
{
    return references().launchMode;
}

void setLaunchMode(AppConfiguration::AppMode mode)
{
    references().launchMode = mode;
}

MenuBarController *menuBarController()
{
    return references().menuBarController;
}

void setMenuBarController(MenuBarController *controller)
{
    references().menuBarController = controller;
}

SettingsWindowController *settingsWindowController()
{
    return references().settingsWindowController;
}

void setSettingsWindowController(SettingsWindowController *controller)
{
    references().settingsWindowController = controller;
}

CaffeinateController *caffeinateController()
{
    return references().caffeinateController;
}

void setCaffeinateController(CaffeinateController *controller)
{
    references().caffeinateController = controller;
}

void setShowSettingsWindowHandler(std::function<void()> handler)
{
    references().showSettingsWindow = std::move(handler);
}

void setBringMainWindowForwardHandler(std::function<void()> handler)
{
    references().bringMainWindowForward = std::move(handler);
}

void showSettingsWindow()
{
    // A copy, so a handler that replaces the handlers does not destroy itself mid-call.
    const std::function<void()> handler = references().showSettingsWindow;
    if (handler)
        handler();
}

void activateFromDuplicateLaunch()
{
    // In menu-bar mode a second launch goes through showSettingsWindow(), with its copy and null
    // check; only regular mode uses the bring-forward handler.
    if (references().launchMode == AppConfiguration::AppMode::MenuBarOnly) {
        showSettingsWindow();
        return;
    }
    // Copied for the same reason as in showSettingsWindow(): the handler may replace the handlers
    // while it runs.
    const std::function<void()> handler = references().bringMainWindowForward;
    if (handler)
        handler();
}

void reset()
{
    // Assigning a default-constructed record resets the mode to MenuBarOnly and clears all three
    // pointers and both handlers at once.
    references() = References {};
}

} // namespace AppRuntime
