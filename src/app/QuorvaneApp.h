#pragma once

#include "services/core/AppConfiguration.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CaffeinateController;
class MenuBarController;
class RepositoryScanner;
class RunnerMonitor;
class SettingsWindowController;
class SingleInstanceController;
class WindowFrameAutosave;

// The application object: creates the long-lived models and the window-side controllers once,
// in a fixed order, resolves the launch mode and hosts the main window.
class QuorvaneApp : public QObject
{
    Q_OBJECT

public:
    // Builds everything; nothing is shown until finishLaunching().
    explicit QuorvaneApp(QObject *parent = nullptr);
    ~QuorvaneApp() override;

    // Installs the tray icon (both modes), the quit-only menu (tray mode), shows the main window
    // with its menu bar (regular mode, or tray mode on a desktop without a tray) and routes
    // duplicate launches to activateFromDuplicateLaunch(). On quit the single-instance lock is
    // given up and every child process group ended.
    void finishLaunching(SingleInstanceController *singleInstance);

    // Asked once by finishLaunching() whether the desktop offers a tray; the window system's
    // answer unless set.
    void setTrayAvailability(std::function<bool()> available);

    // Whether this run shows the main window: regular mode, or tray mode without a tray (the
    // configured mode stays as it is).
    bool showsMainWindow() const { return m_showsMainWindow; }

    AppConfiguration::AppMode launchMode() const { return m_launchMode; }
    RepositoryScanner *scanner() const { return m_scanner.get(); }
    RunnerMonitor *runnerMonitor() const { return m_runnerMonitor; }
    CaffeinateController *caffeinateController() const { return m_caffeinate; }
    MenuBarController *menuBarController() const { return m_menuBar; }
    SettingsWindowController *settingsWindowController() const { return m_settings; }
    QMainWindow *mainWindow() const { return m_mainWindow; }
    // The name the main window's frame is kept under between launches.
    static QString mainWindowFrameName() { return QStringLiteral("QuorvaneMainWindow"); }

protected:
    // Fits the main window into its screen once its frame is known.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bringMainWindowForward();
    // Fits the main window into its screen again, frame counted, the first time after it was
    // shown that the window system reports its frame.
    void fitMainWindowOnceFramed();
    void installMainMenu();
    void willTerminate();

    std::unique_ptr<RepositoryScanner> m_scanner;
    RunnerMonitor *m_runnerMonitor = nullptr;
    CaffeinateController *m_caffeinate = nullptr;
    AppConfiguration::AppMode m_launchMode = AppConfiguration::AppMode::MenuBarOnly;
    MenuBarController *m_menuBar = nullptr;
    SettingsWindowController *m_settings = nullptr;
    QPointer<QMainWindow> m_mainWindow;
    WindowFrameAutosave *m_mainWindowFrame = nullptr;
    QPointer<SingleInstanceController> m_singleInstance;
    std::function<bool()> m_trayAvailable;
    bool m_showsMainWindow = false;
    bool m_fitsFrame = false;
};
