/*
 * Qt Test checks of the app as a whole: how it launches in regular mode, tray-only mode and tray
 * mode without a tray, what a duplicate launch opens, that Ctrl+Q quits from each window, how a
 * window frame is fitted to the screen, how a mistyped settings file is reported, when idle memory
 * goes back to the system, and when the bridge client starts. The tests share process-wide state:
 * the config file under the test home, the saved window frame in QSettings, the UI-test
 * environment variable and the git executable override. cleanup() resets all of these after every
 * test. Qt Test runs the slots in the order they are declared, so the dependency-cache test, which
 * ends the event loop, comes last.
 */
#include "AccessoryAppCommandMenu.h"
#include "SettingsWindow.h"
#include "WindowGeometry.h"
#include "app/IdleMemoryRelease.h"
#include "app/QuorvaneApp.h"
#include "common/OffscreenScreen.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "platform/ChildProcessGroups.h"
#include "platform/FreeMemoryRelease.h"
#include "services/core/AppRuntime.h"
#include "services/core/ConfigurationFileStatus.h"
#include "services/core/GitCommand.h"
#include "services/core/ScanLog.h"
#include "services/dependencies/DependencyCache.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/FailureNotice.h"
#include "views/common/RepoRootChrome.h"
#include "views/runners/RunnerSettingsPane.h"
#include "views/runners/RunnerStatusPanelView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindowController.h"
#include "views/tray/MenuBarController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

// A laptop screen: 1280 × 720 logical pixels (also a 1920 × 1080 panel at 150 %).
const bool screenSized = [] {
    // Runs once at static initialisation, so the offscreen screen is already 1280 × 720 before any
    // test; the bool exists only to make the call happen, and initTestCase() checks that it took
    // effect.
    useOffscreenScreenSize(1280, 720);
    return true;
}();

} // namespace

class TestQuorvaneApp : public QObject
{
    Q_OBJECT

    static QString configPath() { return QDir::homePath() + QStringLiteral("/.config/quorvane/config.json"); }

    // Creates the directory first, because a fresh test home may not have it; Truncate keeps bytes
    // from a longer earlier file from trailing the new JSON.
    static void writeConfig(const QByteArray &json)
    {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.config/quorvane"));
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // A missing file reads as an empty array, so a before/after comparison still works when no
    // file was written.
    static QByteArray readConfig()
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The main window's Quit: in its visible menu bar, on Ctrl+Q.
    static QAction *mainMenuQuit(QMainWindow *window)
    {
        // Returns null when the menu bar is absent or hidden; the tests take null to mean the
        // window has no usable menu. It looks one submenu level deep and matches on the Ctrl+Q
        // shortcut, not on the action's text.
        auto *menuBar = qobject_cast<QMenuBar *>(window->menuWidget());
        if (!menuBar || !menuBar->isVisible())
            return nullptr;
        for (QAction *menu : menuBar->actions()) {
            for (QAction *action : menu->menu() ? menu->menu()->actions() : QList<QAction *>()) {
                if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
                    return action;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fails at once if the screen size did not apply: the window-inside-the-screen tests and
        // the geometry rows assume exactly this area.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 720));
    }

    void cleanup()
    {
        // Each reset undoes something a test may have set, so no later test launches in UI-test
        // mode, with a broken git, with an old config or with a restored frame.
        qunsetenv("QUORVANE_UI_TEST_MODE");
        GitCommand::setExecutableForTesting({});
        QFile::remove(configPath());
        QSettings().remove(SettingsWindow::frameSettingsKey(QuorvaneApp::mainWindowFrameName()));
        // Tray mode's quit-only menu lives until the event loop ends; no later test inherits it.
        delete AccessoryAppCommandMenu::mainMenu();
    }

    // Free memory goes back once work has been quiet for the wait, once per burst of work.
    void freeMemoryIsReleasedOnceWorkFallsQuiet()
    {
        int releases = 0;
        // A 50 ms quiet wait and a one-hour cap. The two back-to-back noteWork() calls form one
        // burst: nothing is released yet, then exactly one release once the 50 ms pass. A later
        // noteWork() starts a new burst, which gives the second release.
        IdleMemoryRelease release([&releases] { ++releases; }, 50, 3600000);
        release.noteWork();
        release.noteWork();
        QCOMPARE(releases, 0);
        QTRY_COMPARE(releases, 1);
        release.noteWork();
        QTRY_COMPARE(releases, 2);
    }

    void workThatNeverFallsQuietStillGetsItsMemoryBack()
    {
        int releases = 0;
        // The bounds are the other way round here: a one-hour quiet wait and a 50 ms cap. The 5 ms
        // timer keeps noting work, so work never falls quiet, and any release must come from the
        // cap; at least two shows that it repeats.
        IdleMemoryRelease release([&releases] { ++releases; }, 3600000, 50);
        QTimer busy;
        busy.setInterval(5);
        connect(&busy, &QTimer::timeout, &release, &IdleMemoryRelease::noteWork);
        release.noteWork();
        busy.start();
        QTRY_VERIFY(releases >= 2);
    }

    void freedMemoryGoesBackToTheSystem()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's allocator holds the memory, not the C library's");
#elif !defined(__GLIBC__)
        QSKIP("only the GNU C library hands free memory back on request");
#else
        // Many small blocks live in the heap, not in mappings of their own; the last one keeps
        // the heap's top in place, so only a release hands the pages below it back.
        std::vector<std::unique_ptr<char[]>> blocks;
        // 20000 blocks of 1000 bytes, about 20 MB. Writing one byte into each block makes sure it
        // is actually used.
        for (int i = 0; i < 20000; ++i) {
            blocks.push_back(std::make_unique<char[]>(1000));
            blocks.back()[0] = char(i);
        }
        // Frees all blocks but the last, which stays above the freed pages.
        blocks.erase(blocks.begin(), blocks.end() - 1);
        QVERIFY(FreeMemoryRelease::release());
#endif
    }

    void uiTestFixturesShowWithoutGitAndLeaveTheConfigurationAlone()
    {
        // UI-test mode is expected to show three fixture repositories in regular mode even though
        // the config asks for menuBarOnly. The nonexistent git path makes any git call fail and
        // log "EXCEPTION git", so the log check below shows that the fixtures never ran git.
        qputenv("QUORVANE_UI_TEST_MODE", "1");
        const QString log = QDir::homePath() + QStringLiteral("/fixture-scan.log");
        ScanLog::setLogFilePathForTesting(log);
        GitCommand::setExecutableForTesting(QStringLiteral("/nonexistent/git"));
        writeConfig(R"({"appMode": "menuBarOnly", "keepAwakeOnLaunch": false})");
        const QByteArray before = [] {
            QFile file(configPath());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();

        QuorvaneApp app;
        app.finishLaunching(nullptr);
        QCOMPARE(app.launchMode(), AppConfiguration::AppMode::Regular);
        QCOMPARE(app.scanner()->repositories().size(), 3);
        QVERIFY(app.mainWindow()->isVisible());
        QCOMPARE(app.mainWindow()->windowTitle(), QStringLiteral("Quorvane"));
        // One backdrop: a second tint layer would darken the window past its configured opacity.
        QCOMPARE(app.mainWindow()->findChildren<RepoRootChrome *>().size(), 1);
        QVERIFY(app.mainWindow()->testAttribute(Qt::WA_TranslucentBackground));
        // Runner monitoring is on in the fixtures: the main view shows the runner panel.
        QCOMPARE(app.mainWindow()->findChildren<RunnerStatusPanelView *>().size(), 1);
        // ... and the settings window's Display pane ends with the runner settings card.
        QVERIFY(SettingsView::runnerSettingsCardFactory());
        // The factory builds the card with no parent; the unique_ptr deletes it at the end of the
        // test.
        const std::unique_ptr<QWidget> card(SettingsView::runnerSettingsCardFactory()(nullptr));
        QVERIFY(qobject_cast<RunnerSettingsPane *>(card.get()));
        QVERIFY(app.menuBarController()->isInstalled());

        app.menuBarController()->scanNow();
        QTRY_VERIFY(!app.scanner()->isScanning());
        ScanLog::flush();
        QFile logFile(log);
        // Passes when the log was never created, or when it lacks the git failure marker.
        QVERIFY(!logFile.open(QIODevice::ReadOnly) || !logFile.readAll().contains("EXCEPTION git"));

        QFile after(configPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before); // the forced regular mode is not written back
    }

    void trayModeHidesTheWindowAndADuplicateLaunchOpensSettings()
    {
        writeConfig(
            R"({"appMode": "menuBarOnly", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        QuorvaneApp app;
        // Tray availability is injected as a callback, so the result does not depend on whether
        // the offscreen platform offers a tray.
        app.setTrayAvailability([] { return true; });
        app.finishLaunching(nullptr);
        QCOMPARE(app.launchMode(), AppConfiguration::AppMode::MenuBarOnly);
        QVERIFY(!app.showsMainWindow());
        QVERIFY(!app.mainWindow()->isVisible());
        QVERIFY(app.menuBarController()->isInstalled());
        // No settings window exists until something asks for one.
        QVERIFY(!app.settingsWindowController()->window());

        // In tray mode a duplicate launch opens the settings, because there is no main window to
        // raise.
        AppRuntime::activateFromDuplicateLaunch();
        QVERIFY(app.settingsWindowController()->window());
        QVERIFY(app.settingsWindowController()->window()->isVisible());
        QTRY_VERIFY(!app.scanner()->isScanning());
    }

    void regularModeHasAMenuBarWhoseQuitQuits()
    {
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        QuorvaneApp app;
        int quits = 0;
        // Set before finishLaunching(), so the Quit actions count calls instead of ending the test
        // process. The counts 1 to 5 below show that each path quits exactly once.
        app.menuBarController()->setQuitHandler([&quits] { ++quits; });
        app.finishLaunching(nullptr);
        QVERIFY(QTest::qWaitForWindowActive(app.mainWindow()));
        QAction *quit = mainMenuQuit(app.mainWindow());
        QVERIFY(quit);
        QCOMPARE(quit->iconText(), QStringLiteral("Quit"));

        QTest::keyClick(app.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        // Triggering the action directly covers the menu path apart from the shortcut.
        quit->trigger();
        QCOMPARE(quits, 2);

        // Ctrl+Q quits from the Settings window too, also once the main window is closed.
        app.settingsWindowController()->show();
        QWidget *settings = app.settingsWindowController()->window();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 3);
        app.mainWindow()->close();
        settings->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 4);
        // A settings window opened anew has it as well.
        settings->close();
        // The controller lets go of its closed window later, not at once, so the test polls until
        // window() returns null before showing a new one.
        QTRY_VERIFY(!app.settingsWindowController()->window());
        app.settingsWindowController()->show();
        settings = app.settingsWindowController()->window();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 5);
        QTRY_VERIFY(!app.scanner()->isScanning());
    }

    void trayModeWithoutATrayShowsTheMainWindowForThisRunOnly()
    {
        // A fresh log, so the "tray" filter below sees only this run's messages.
        const QString log = ScanLogProbe::useFreshLog(QDir::homePath() + QStringLiteral("/no-tray"));
        writeConfig(
            R"({"appMode": "menuBarOnly", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        const QByteArray before = readConfig();
        {
            QuorvaneApp app;
            int asked = 0;
            app.setTrayAvailability([&asked] {
                ++asked;
                return false;
            });
            int quits = 0;
            app.menuBarController()->setQuitHandler([&quits] { ++quits; });
            app.finishLaunching(nullptr);
            // The tray is asked about exactly once, at launch.
            QCOMPARE(asked, 1);
            QCOMPARE(app.launchMode(), AppConfiguration::AppMode::MenuBarOnly);
            QVERIFY(app.showsMainWindow());
            QVERIFY(app.mainWindow()->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(app.mainWindow()));
            QVERIFY(mainMenuQuit(app.mainWindow()));
            QTest::keyClick(app.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
            QCOMPARE(quits, 1);

            // A second launch brings the window back rather than opening the settings.
            app.mainWindow()->close();
            AppRuntime::activateFromDuplicateLaunch();
            QVERIFY(app.mainWindow()->isVisible());
            QVERIFY(!app.settingsWindowController()->window());
            QTRY_VERIFY(!app.scanner()->isScanning());
        }
        QCOMPARE(readConfig(), before);
        const QStringList messages = ScanLogProbe::messages(log);
        // Exactly one tray message, with this exact text.
        QCOMPARE(
            messages.filter(QStringLiteral("tray")),
            QStringList { QStringLiteral("No system tray available; showing the main window for this run") });
        // Returns logging to its default path for the tests that follow.
        ScanLog::setLogFilePathForTesting({});
    }

    void regularModeRaisesTheMainWindowOnADuplicateLaunch()
    {
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        QuorvaneApp app;
        app.finishLaunching(nullptr);
        QVERIFY(app.mainWindow()->isVisible());
        app.mainWindow()->close();
        QVERIFY(!app.mainWindow()->isVisible());
        AppRuntime::activateFromDuplicateLaunch();
        QVERIFY(app.mainWindow()->isVisible());
        QVERIFY(!app.settingsWindowController()->window());
        QTRY_VERIFY(!app.scanner()->isScanning());
    }

    void fittedGeometry_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1280, 720);
        QTest::newRow("default size on 1280 x 720")
            << QRect(0, 0, 1480, 850) << QMargins() << laptop << QSize() << laptop;
        QTest::newRow("the frame counts") << QRect(0, 0, 1480, 850) << QMargins(1, 30, 1, 1) << laptop
                                          << QSize() << QRect(1, 30, 1278, 689);
        QTest::newRow("1366 x 768 under a top panel")
            << QRect(0, 0, 1480, 850) << QMargins() << QRect(0, 27, 1366, 741) << QSize()
            << QRect(0, 27, 1366, 741);
        QTest::newRow("1024 x 700") << QRect(0, 0, 1480, 850) << QMargins() << QRect(0, 0, 1024, 700)
                                    << QSize() << QRect(0, 0, 1024, 700);
        QTest::newRow("fits already") << QRect(100, 50, 800, 500) << QMargins(1, 30, 1, 1) << laptop
                                      << QSize() << QRect(100, 50, 800, 500);
        QTest::newRow("restored past the bottom right")
            << QRect(900, 600, 800, 500) << QMargins() << laptop << QSize() << QRect(480, 220, 800, 500);
        QTest::newRow("restored past the top left, framed")
            << QRect(-300, -40, 800, 500) << QMargins(1, 30, 1, 1) << laptop << QSize()
            << QRect(1, 30, 800, 500);
        QTest::newRow("restored from a larger screen")
            << QRect(200, 100, 1900, 1150) << QMargins() << laptop << QSize() << laptop;
        QTest::newRow("a second screen") << QRect(1300, 10, 1480, 850) << QMargins()
                                         << QRect(1280, 0, 1366, 768) << QSize() << QRect(1280, 0, 1366, 768);
        // The minimum size wins over a smaller saved size while it fits; when the minimum is
        // larger than the screen, the screen area wins.
        QTest::newRow("minimum kept where there is room")
            << QRect(0, 0, 300, 200) << QMargins() << laptop << QSize(500, 430) << QRect(0, 0, 500, 430);
        QTest::newRow("minimum larger than the screen")
            << QRect(0, 0, 1480, 850) << QMargins() << QRect(0, 0, 800, 600) << QSize(900, 700)
            << QRect(0, 0, 800, 600);
    }

    void fittedGeometry()
    {
        QFETCH(QRect, geometry);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowGeometry::fitted(geometry, frame, available, minimum), expected);
    }

    // On a 1280 x 720 screen the window opens inside it, status bar included.
    void theMainWindowOpensInsideTheScreen()
    {
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        QuorvaneApp app;
        app.finishLaunching(nullptr);
        QMainWindow *window = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = window->screen()->availableGeometry();
        // On failure the message prints the frame as x,y wxh.
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        // As wide as the screen, frame included.
        QCOMPARE(window->frameGeometry().width(), available.width());
        QWidget *statusBar = window->findChild<QWidget *>(QStringLiteral("statusBar"));
        QVERIFY(statusBar && statusBar->isVisible());
        // The status bar's rectangle in global coordinates, so it can be compared with the
        // screen's available area.
        const QRect bar(statusBar->mapToGlobal(QPoint(0, 0)), statusBar->size());
        QVERIFY(available.contains(bar));

        // Shown again after it was made larger than the screen (as a window restored from a larger
        // screen would be): back inside.
        window->close();
        // 1900 × 1150 is larger than the screen; showing the window again must bring its frame
        // back inside.
        window->setGeometry(300, 200, 1900, 1150);
        AppRuntime::activateFromDuplicateLaunch();
        QVERIFY(window->isVisible());
        QVERIFY(available.contains(window->frameGeometry()));
        QTRY_VERIFY(!app.scanner()->isScanning());
    }

    // A value of the wrong type sets the file aside; the window says so, why, and where it went.
    void aMistypedSettingsFileIsSaidInTheMainWindow()
    {
        // "5" is a string where an integer is expected, which is enough to set the file aside as
        // config.json.corrupt-* and name the key in the notice.
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "scanIntervalMinutes": "5"})");
        QuorvaneApp app;
        app.finishLaunching(nullptr);
        const QStringList kept = QDir(QFileInfo(configPath()).absolutePath())
                                     .entryList({ QStringLiteral("config.json.corrupt-*") }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QMainWindow *window = app.mainWindow();
        auto *notice = window->findChild<FailureNotice *>(QStringLiteral("settingsLoadFailureNotice"));
        QVERIFY(notice);
        QVERIFY(notice->isVisibleTo(window));
        const QString text = notice->text();
        QVERIFY2(text.startsWith(
                     QStringLiteral("The settings file ~/.config/quorvane/config.json could not be read: ")),
                 qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("\"scanIntervalMinutes\": expected an integer, found a string")),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("It was kept as ~/.config/quorvane/") + kept[0]),
                 qPrintable(text));
        // Plain text, so a path or message containing markup characters shows as written.
        QCOMPARE(notice->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        // Read with a fresh file since: dismissed, it goes away.
        notice->dismissButton()->click();
        QVERIFY(!notice->isVisibleTo(window));
        QVERIFY(!app.scanner()->configurationFileStatus()->loadFailure());
        QTRY_VERIFY(!app.scanner()->isScanning());
        // cleanup() removes only config.json, so the kept copies are deleted here.
        for (const QString &name : kept)
            QFile::remove(QFileInfo(configPath()).absolutePath() + QLatin1Char('/') + name);
    }

    // The main window opens where and as large as it was left, inside the screen it is shown on.
    void theMainWindowKeepsItsFrameInsideTheScreen()
    {
        // Each launch writes the same config and destroys its app when the lambda returns. The
        // saved frame lives in QSettings and carries over to the next launch; cleanup() clears it
        // only once the whole test is done.
        const auto launch = [](const std::function<void(QMainWindow *)> &use) {
            writeConfig(
                R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                            "showIssues": false, "scanIntervalMinutes": 0})");
            QuorvaneApp app;
            app.finishLaunching(nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
            use(app.mainWindow());
            QTRY_VERIFY(!app.scanner()->isScanning());
        };
        const QRect chosen(140, 90, 900, 520);
        launch([&](QMainWindow *window) {
            // QTRY_COMPARE waits until the window system has applied the new geometry before the
            // window is closed and the frame saved.
            window->setGeometry(chosen);
            QTRY_COMPARE(window->geometry(), chosen);
            window->close();
        });
        // The second launch restores exactly the frame chosen in the first.
        launch([&](QMainWindow *window) { QCOMPARE(window->geometry(), chosen); });

        // A frame kept on a larger screen, or off this one, comes back inside it.
        launch([&](QMainWindow *window) {
            window->setGeometry(900, 500, 1900, 1150);
            // Kept when the app quits, as the window is.
        });
        // The oversized frame saved by the previous launch must come back inside the available
        // area; the test polls, since fitting may finish after the window is exposed.
        launch([&](QMainWindow *window) {
            QTRY_VERIFY2(window->screen()->availableGeometry().contains(window->frameGeometry()),
                         qPrintable(QStringLiteral("%1,%2 %3x%4")
                                        .arg(window->frameGeometry().x())
                                        .arg(window->frameGeometry().y())
                                        .arg(window->frameGeometry().width())
                                        .arg(window->frameGeometry().height())));
        });
    }

    void theBridgeStartsOnlyOnceTheEventLoopRuns()
    {
        const QString log = ScanLogProbe::useFreshLog(QDir::homePath() + QStringLiteral("/bridge-start"));
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": true, "gitHubBridgeMonitoringEnabled": true, "scanIntervalMinutes": 0})");
        {
            QuorvaneApp app;
            app.finishLaunching(nullptr);
            // The keyring is not asked before the window is up.
            QVERIFY(!ScanLogProbe::messages(log).contains(QStringLiteral("BRIDGE client start")));
            QVERIFY(app.mainWindow()->isVisible());
            QTRY_VERIFY(ScanLogProbe::messages(log).contains(QStringLiteral("BRIDGE client start")));
            QTRY_VERIFY(!app.scanner()->isScanning());
        }
        ScanLog::setLogFilePathForTesting({});
    }

    // Last: quitting stops the shared dependency cache's writes for the rest of the process.
    void quittingSavesThePendingDependencyCache()
    {
        writeConfig(R"({"appMode": "regular", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                        "showIssues": false, "scanIntervalMinutes": 0})");
        QuorvaneApp app;
        app.finishLaunching(nullptr);
        QTRY_VERIFY(!app.scanner()->isScanning());
        DependencyCache &cache = DependencyCache::shared();
        // Stores an entry whose path is easy to find in the file afterwards.
        cache.store(DependencySummary::notApplicable(), QStringLiteral("/quit/repo"), QStringLiteral("v17"));

        // The write would otherwise wait 2 s; quitting makes it at once.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        ChildProcessGroups::reopenForTesting();
        // The cache file must already contain the new entry, written during the quit rather than
        // after the usual delay.
        QFile file(cache.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("/quit/repo"));
    }
};

QUORVANE_TEST_MAIN(TestQuorvaneApp)
#include "tst_quorvaneapp.moc"
