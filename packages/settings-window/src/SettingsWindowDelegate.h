#pragma once

class SettingsWindow;

// Told about the life of a SettingsWindow; the delegate must outlive the windows it is set on.
class SettingsWindowDelegate
{
public:
    virtual ~SettingsWindowDelegate() = default;

    // The window is closing (hidden, not deleted); whoever owns it decides whether to keep it.
    virtual void windowWillClose(SettingsWindow *window) = 0;
};
