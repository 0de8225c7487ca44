#include "app/QuorvaneApp.h"

#include "AccessoryAppCommandMenu.h"
#include "CaffeinateController.h"
#include "SingleInstanceController.h"
#include "WindowFrameAutosave.h"
#include "WindowGeometry.h"
#include "app/IdleMemoryRelease.h"
#include "platform/ChildProcessGroups.h"
#include "platform/ProcessTimings.h"
#include "services/core/AppRuntime.h"
#include "services/core/ScanLog.h"
#include "services/dependencies/DependencyCache.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/GitHubBridgeClientFactory.h"
#include "services/scanning/LaunchMode.h"
#include "services/scanning/RepositoryScanner.h"
#include "services/scanning/UITestFixtures.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/runners/RunnerSettingsPane.h"
#include "views/runners/RunnerStatusPanelView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindowController.h"
#include "views/tray/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <limits>

namespace {

const QString kProductName = QStringLiteral("Quorvane");
constexpr int kDefaultWindowHeight = 850;

} // namespace

QuorvaneApp::QuorvaneApp(QObject *parent)
    : QObject(parent)
{
    const auto configuration = [this] {
        return m_scanner->configuration();
    };
    if (UITestLaunchMode::isEnabled()) {
        m_scanner = UITestFixtureData::makeScanner();
        // Fixtures run no git or gh and leave the real runner cache alone.
        RunnerMonitor::Dependencies fixtureDependencies;
        fixtureDependencies.autoStart = false;
        fixtureDependencies.cacheLoader = nullptr;
        fixtureDependencies.cacheSaver = nullptr;
        fixtureDependencies.cacheClearer = nullptr;
        m_runnerMonitor = new RunnerMonitor(configuration, fixtureDependencies, this);
    } else {
        m_scanner = std::make_unique<RepositoryScanner>();
        // The scanner's own start-up found no client factory, so the bridge starts here. Its
        // keyring read may wait on an unlock prompt; it waits until the windows are up.
        m_scanner->setBridgeClientFactory(GitHubBridgeClientFactory::create());
        QTimer::singleShot(0, m_scanner.get(), &RepositoryScanner::startBridgeMonitoringIfEnabled);
        m_runnerMonitor = new RunnerMonitor(configuration, this);
    }
    RepositoryScanner *scanner = m_scanner.get();
    const auto applyPackageIndex = [scanner] {
        DependencyScanner::setPythonPackageIndexURL(scanner->configuration().pythonPackageIndexURL);
    };
    applyPackageIndex();
    connect(scanner, &RepositoryScanner::configurationChanged, this, applyPackageIndex);
    auto *memoryRelease = new IdleMemoryRelease(this);
    for (const auto work : { &RepositoryScanner::repositoriesChanged, &RepositoryScanner::isScanningChanged,
                             &RepositoryScanner::issueScanProgressChanged,
                             &RepositoryScanner::dependencyScanProgressChanged })
        connect(scanner, work, memoryRelease, &IdleMemoryRelease::noteWork);
    m_caffeinate = new CaffeinateController(this);
    if (scanner->configuration().keepAwakeOnLaunch)
        m_caffeinate->start();

    m_launchMode = LaunchMode::resolveLaunchMode(scanner->configuration().appMode);

    RunnerMonitor *runnerMonitor = m_runnerMonitor;
    CaffeinateController *caffeinate = m_caffeinate;
    MainView::setRunnerPanelFactory([](RunnerMonitor *monitor, bool focus, std::function<void()> onOpenFocus,
                                       std::function<void()> onCloseFocus, QWidget *parent) -> QWidget * {
        return new RunnerStatusPanelView(
            monitor, focus ? RunnerStatusPanelMode::Focus : RunnerStatusPanelMode::Summary,
            std::numeric_limits<qreal>::infinity(), std::move(onOpenFocus), std::move(onCloseFocus), parent);
    });
    m_menuBar = new MenuBarController(
        scanner, runnerMonitor, caffeinate,
        [scanner, runnerMonitor, caffeinate](QWidget *parent) -> QWidget * {
            // The view paints its own backdrop (the popover's opacity).
            return new MainView(scanner, runnerMonitor, caffeinate, true, true, parent);
        },
        [this] { m_settings->show(); }, this);
    SettingsView::setRunnerSettingsCardFactory([scanner, runnerMonitor](QWidget *parent) -> QWidget * {
        return new RunnerSettingsPane(scanner, runnerMonitor, parent);
    });
    m_settings = new SettingsWindowController(scanner, runnerMonitor, this);

    LaunchMode::writeBack(*scanner, m_launchMode);

    AppRuntime::setLaunchMode(m_launchMode);
    AppRuntime::setMenuBarController(m_menuBar);
    AppRuntime::setSettingsWindowController(m_settings);
    AppRuntime::setCaffeinateController(m_caffeinate);
    AppRuntime::setShowSettingsWindowHandler([this] { m_settings->show(); });
    AppRuntime::setBringMainWindowForwardHandler([this] { bringMainWindowForward(); });

    // The main window exists in both modes; tray mode simply never shows it.
    m_mainWindow = new QMainWindow;
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_mainWindow->setWindowTitle(kProductName);
    auto *mainView = new MainView(scanner, runnerMonitor, caffeinate, true, false);
    m_mainWindow->setCentralWidget(mainView);
    // Wide enough for the toolbar in one row, unless the screen is smaller in either direction.
    m_mainWindow->resize(MainViewToolbar::defaultWindowWidth, kDefaultWindowHeight);
    // The frame of the last run wins over the default, fitted into the screen it is on now.
    // The main window is hidden rather than closed: its frame is kept then, and at quit.
    m_mainWindowFrame = new WindowFrameAutosave(m_mainWindow, mainWindowFrameName(), this);
    m_mainWindowFrame->setSavesOnHideAndQuit(true);
    // On the screen it was kept on while that screen is there.
    if (m_mainWindowFrame->restore()) {
        if (QScreen *kept = QGuiApplication::screenAt(m_mainWindow->geometry().center()))
            m_mainWindow->setScreen(kept);
    }
    WindowGeometry::fitInsideScreen(m_mainWindow);
    m_mainWindow->installEventFilter(this);

    connect(qApp, &QCoreApplication::aboutToQuit, this, &QuorvaneApp::willTerminate);
}

QuorvaneApp::~QuorvaneApp()
{
    AppRuntime::reset();
    // A frame change still waiting to be written is written while the window is there.
    delete m_mainWindowFrame;
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    delete m_mainWindow;
}

void QuorvaneApp::setTrayAvailability(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
}

void QuorvaneApp::finishLaunching(SingleInstanceController *singleInstance)
{
    // Closing the last window never quits; only the quit commands do.
    QApplication::setQuitOnLastWindowClosed(false);
    m_showsMainWindow = m_launchMode == AppConfiguration::AppMode::Regular;
    if (!m_showsMainWindow
        && !(m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable())) {
        // Tray mode with nowhere to put the icon would leave nothing on screen.
        const QString reason
            = QStringLiteral("No system tray available; showing the main window for this run");
        ScanLog::write(reason);
        qWarning("%s", qPrintable(reason));
        m_showsMainWindow = true;
        // A second launch then raises the window instead of opening the settings.
        AppRuntime::setLaunchMode(AppConfiguration::AppMode::Regular);
    }
    if (!m_showsMainWindow)
        AccessoryAppCommandMenu::installQuitMenu(kProductName);
    m_menuBar->install();
    if (m_showsMainWindow) {
        installMainMenu();
        bringMainWindowForward();
    }
    m_singleInstance = singleInstance;
    if (singleInstance)
        singleInstance->setActivationHandler([] { AppRuntime::activateFromDuplicateLaunch(); });
}

void QuorvaneApp::bringMainWindowForward()
{
    // A closed main window is only hidden here; without a Dock to reopen it from, a second
    // launch shows it again.
    if (!m_mainWindow)
        return;
    // A window shown again may have been sized for another screen. Its frame counts as soon as
    // the window system reports it: at once, or when the window manager has framed the window.
    WindowGeometry::fitInsideScreen(m_mainWindow);
    m_fitsFrame = true;
    m_mainWindow->show();
    fitMainWindowOnceFramed();
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void QuorvaneApp::fitMainWindowOnceFramed()
{
    // Only once: later moves and sizes are the user's, who may put the window part off screen.
    if (!m_fitsFrame || m_mainWindow->frameGeometry() == m_mainWindow->geometry())
        return;
    m_fitsFrame = false;
    WindowGeometry::fitInsideScreen(m_mainWindow);
}

bool QuorvaneApp::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_mainWindow.data())
        fitMainWindowOnceFramed();
    return QObject::eventFilter(watched, event);
}

void QuorvaneApp::installMainMenu()
{
    if (!m_mainWindow || m_mainWindow->menuWidget())
        return;
    auto *menuBar = new QMenuBar(m_mainWindow);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    QAction *quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcuts(QKeySequence::Quit);
    if (quit->shortcuts().isEmpty())
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The same way out as the tray menu's Quit.
    connect(quit, &QAction::triggered, m_menuBar, &MenuBarController::quitApp);
    m_mainWindow->setMenuBar(menuBar);
    // The Settings window has no menu bar: Ctrl+Q quits from it the same way, as it does in
    // tray mode, also while the main window is closed.
    m_settings->addWindowAction(quit);
}

void QuorvaneApp::willTerminate()
{
    m_caffeinate->stop();
    // Work still running in the background is waited for before the process ends: a launch from
    // now on must start a new copy, and no git (or hook it started) may keep the quit waiting.
    if (m_singleInstance)
        m_singleInstance->release();
    // Saved before the running checks are cut short, whose failed results must not replace it.
    DependencyCache::shared().flushAndStop();
    ChildProcessGroups::shutDown(ProcessTimings::scaled(0.5));
}
