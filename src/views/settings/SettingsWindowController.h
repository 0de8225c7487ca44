#pragma once

#include "SettingsWindow.h"
#include "SettingsWindowDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QAction;
class QScreen;
class RepositoryScanner;
class RunnerMonitor;
class SettingsView;

// The one settings window of the process: built with a fresh SettingsView on the first show(),
// brought forward by later ones, and forgotten (deleted) when the user closes it, so the next
// show() builds a fresh window and view. Its frame is kept under "QuorvaneSettingsWindow"
// between openings and launches. Main thread only.
class SettingsWindowController : public QObject, public SettingsWindowDelegate
{
    Q_OBJECT

public:
    static constexpr QSize contentSize { 920, 620 };
    static constexpr QSize minimumContentSize { 840, 560 };
    static QString frameAutosaveName() { return QStringLiteral("QuorvaneSettingsWindow"); }

    // Neither pointer is owned; both are handed to each new settings view.
    SettingsWindowController(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                             QObject *parent = nullptr);
    ~SettingsWindowController() override;

    RepositoryScanner *scanner() const { return m_scanner; }
    RunnerMonitor *runnerMonitor() const { return m_runnerMonitor; }

    // The open settings window, or null.
    SettingsWindow *window() const { return m_window; }
    SettingsView *settingsView() const;

    // Shows the settings window and brings it and the application forward. A new window opens
    // inside the screen of the active window.
    void show();

    // Gives every settings window, the open one and those opened later, `action` for its
    // shortcut while the window is active: the application's Quit, which the window has no menu
    // bar of its own for. Not owned.
    void addWindowAction(QAction *action);

    // Where a new settings window opens: the active window's screen, else the one under the
    // pointer; null leaves it to the primary screen.
    static QScreen *openingScreen();

    void windowWillClose(SettingsWindow *window) override;

private:
    RepositoryScanner *m_scanner;
    RunnerMonitor *m_runnerMonitor;
    QPointer<SettingsWindow> m_window;
    QList<QPointer<QAction>> m_windowActions;
};
