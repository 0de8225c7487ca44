/*
 * Tests MenuBarController against fakes: a table-driven git scan, a keep-awake launcher that
 * starts nothing and, for the notification-markup checks, a private D-Bus daemon that serves fake
 * notification and StatusNotifier services. makeController builds the scanner, runner monitor,
 * keep-awake controller and tray controller in that order, and cleanup destroys them in reverse,
 * because the controller points at the other three. Most tests publish repositories with scan() or
 * setRepositories, then rebuild the context menu or install the tray icon. They compare menu
 * texts, tooltips, the last rendered icon state and the redraw count. Popover sizing is checked
 * through the static preferredPopoverSize.
 */
#include "CaffeinateController.h"
#include "MenuBarPopover.h"
#include "common/TestHome.h"
#include "platform/TrayNotificationMarkup.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/OutsideText.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/StatusBar.h"
#include "views/main/ToolbarControls.h"
#include "views/tray/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Keeps nothing awake; stays "running" until terminated.
class FakeAwakeProcess final : public CaffeinateProcess
{
public:
    // Each fake gets its own random id from createUuid.
    QUuid id() const override { return m_id; }
    bool isRunning() const override { return m_running; }
    void setTerminationHandler(TerminationHandler handler) override { m_handler = std::move(handler); }
    // The process is marked stopped before the handler runs, so the handler already sees
    // isRunning() as false; nothing is called if no handler was set.
    void terminate() override
    {
        m_running = false;
        if (m_handler)
            m_handler();
    }

private:
    QUuid m_id = QUuid::createUuid();
    std::atomic<bool> m_running { true };
    TerminationHandler m_handler;
};

class FakeAwakeLauncher final : public CaffeinateLaunching
{
public:
    // Every call's arguments are recorded, failed calls included, so tests can count attempts.
    // With failure set, the launcher returns no process and that message; otherwise it returns a
    // fresh fake that counts as running.
    CaffeinateLaunchResult start(const QStringList &arguments, std::optional<qint32>) override
    {
        starts.append(arguments);
        if (!failure.isEmpty())
            return { nullptr, failure };
        return { std::make_shared<FakeAwakeProcess>(), {} };
    }
    QList<QStringList> starts;
    // Set: every launch fails with this message.
    QString failure;
};

// Builds a repository at /r/<name> on a current main branch, up to date with origin/main. Unless
// clean, it has one modified file, which is what makes it need attention.
GitRepository repo(const QString &name, bool clean)
{
    QList<FileChange> changes;
    if (!clean)
        changes.append(FileChange(QStringLiteral("M"), QStringLiteral("file.txt")));
    return GitRepository(QStringLiteral("/r/") + name, name, QStringLiteral("main"), false,
                         { GitBranch(QStringLiteral("main"), true) }, {}, {}, {}, {}, changes, 0, {},
                         GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

// The desktop's notification service and StatusNotifier watcher, as far as the tray asks them.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // GetCapabilities returns this list as it is; the markup test fills it with or without
    // body-markup.
    QStringList capabilities;

public Q_SLOTS:
    // PrivateBus::serve exports this slot through ExportAllSlots, under the interface named in the
    // class info.
    QStringList GetCapabilities() { return capabilities; }
};

class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    // Set before the object is served and read through the exported IsStatusNotifierHostRegistered
    // property.
    bool hostRegistered = false;
    bool isHostRegistered() const { return hostRegistered; }
};

// A private session bus of its own (nothing on it is started on demand), with the fakes served
// from a thread of their own, since the tray asks with blocking calls.
class PrivateBus
{
public:
    // Writes a session-bus config into the given directory that listens on a socket there and
    // allows anyone to send, eavesdrop and own names. It then starts dbus-daemon in the
    // foreground, which prints its address as the first line of output. Each failing step returns
    // early and leaves the address empty, which isRunning reports; the serving thread starts only
    // once the address has been read.
    explicit PrivateBus(const QString &directory)
    {
        QFile config(directory + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>")
                .arg(directory)
                .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address") });
        if (!m_daemon.waitForStarted(5000))
            return;
        // waitForReadyRead can return with only part of a line, so the loop ends once a whole line
        // is there or 5 seconds pass with no more output.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_thread.start();
    }

    // Drops both named connections, stops the serving thread and waits for it, deletes the served
    // objects once their thread has finished, and only then kills the daemon, waiting up to 5
    // seconds for it.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("tray client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tray services"));
        m_thread.quit();
        m_thread.wait();
        qDeleteAll(m_services);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    bool isRunning() const { return !m_address.isEmpty(); }
    // Connecting again under the name "tray client" returns the existing connection, and the
    // destructor disconnects it by that name.
    QDBusConnection client() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("tray client"));
    }

    // Moves the object to the serving thread so it can answer while the test thread waits in a
    // blocking call. It also keeps the object for deletion in the destructor and registers it,
    // with all its slots and properties, at path under the service name. All calls share the one
    // "tray services" connection. A failed QVERIFY here records the failure and returns from serve
    // only, not from the test.
    void serve(QObject *object, const QString &service, const QString &path)
    {
        object->moveToThread(&m_thread);
        m_services.append(object);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("tray services"));
        QVERIFY(bus.registerObject(path, object,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(service));
    }

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    // Owned here although the objects live in m_thread; they are deleted only after that thread
    // has stopped.
    QList<QObject *> m_services;
};

// A repository that is not clean for one reason only; "clean" for none.
GitRepository repoWith(const QString &name, const QString &state)
{
    // Each recognised state changes one thing against the clean base. detached clears the branch
    // name and marks main not current; branch adds a second local branch; worktree adds a linked
    // worktree at /w/<name> beside the main one; dirty adds a modified file; stash sets one stash.
    // Any other state, such as "clean" or "unreadable", gives the clean repository.
    const bool detached = state == QLatin1String("detached");
    QList<GitBranch> branches { GitBranch(QStringLiteral("main"), !detached) };
    if (state == QLatin1String("branch"))
        branches.append(GitBranch(QStringLiteral("feature"), false));
    QList<GitWorktree> worktrees;
    if (state == QLatin1String("worktree"))
        worktrees = { GitWorktree(QStringLiteral("/r/") + name, QStringLiteral("main"), std::nullopt, false,
                                  false, true),
                      GitWorktree(QStringLiteral("/w/") + name, QStringLiteral("main"), std::nullopt, false,
                                  false, false) };
    QList<FileChange> changes;
    if (state == QLatin1String("dirty"))
        changes.append(FileChange(QStringLiteral("M"), QStringLiteral("file.txt")));
    const int stashes = state == QLatin1String("stash") ? 1 : 0;
    return GitRepository(QStringLiteral("/r/") + name, name,
                         detached ? std::nullopt : std::optional<QString>(QStringLiteral("main")), detached,
                         branches, {}, {}, worktrees, {}, changes, stashes, {},
                         GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

// Answers the per-repository git scan from a table.
struct FakeScans
{
    // set() takes the same lock as the handler, so replacing the table never overlaps with a
    // lookup from a running scan.
    QMutex mutex;
    QHash<QString, GitRepository> snapshots;

    // The whole table is replaced, keyed by path, so any repository left out of the list finds
    // nothing on the next scan.
    void set(const QList<GitRepository> &repositories)
    {
        QMutexLocker lock(&mutex);
        snapshots.clear();
        for (const GitRepository &repository : repositories)
            snapshots.insert(repository.path(), repository);
    }

    // The handler captures this, so the FakeScans must outlive the scanner that calls it; m_scans
    // is declared before m_scanner and is therefore destroyed after it. A path that is not in the
    // table gives nullopt, and a path that is found returns its repository by value.
    RepositoryScanner::ScanRepositoryHandler handler()
    {
        return [this](const QString &path) -> std::optional<GitRepository> {
            QMutexLocker lock(&mutex);
            if (!snapshots.contains(path))
                return std::nullopt;
            return snapshots.value(path);
        };
    }
};

// Separators appear as "-", the form the expected lists use.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Matches the exact text, mnemonic ampersands included, and returns nullptr when no action
// matches.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The text ends in a single ellipsis character, not three dots.
const QString kSettings = QStringLiteral("Settings\u2026");
// Every context menu ends with these commands. Each expected menu in contextMenuTexts_data is made
// of the information lines followed by this list, which begins with the separator after them.
const QStringList kCommands { QStringLiteral("-"),
                              QStringLiteral("Scan Now"),
                              kSettings,
                              QStringLiteral("-"),
                              QStringLiteral("Keep Computer Awake"),
                              QStringLiteral("Show Dirty Count on the Tray Icon"),
                              QStringLiteral("-"),
                              QStringLiteral("Quit") };

} // namespace

class TestMenuBarController : public QObject
{
    Q_OBJECT

private:
    FakeScans m_scans;
    // Shared with m_awake, so a test can set failure or read starts after the controller has been
    // built.
    std::shared_ptr<FakeAwakeLauncher> m_launcher;
    std::unique_ptr<RepositoryScanner> m_scanner;
    std::unique_ptr<RunnerMonitor> m_runners;
    std::unique_ptr<CaffeinateController> m_awake;
    // Holds raw pointers to the scanner, the runner monitor and the keep-awake controller, which
    // is why cleanup resets it first.
    std::unique_ptr<MenuBarController> m_controller;
    // Bumped by the handlers passed in makeController and zeroed by init() before each test.
    int m_contentBuilt = 0;
    int m_settingsOpened = 0;
    int m_quitRequested = 0;

    // The fake table answers the given repositories' scans and their paths become the configured
    // ones. The runner monitor reads the scanner's current configuration each time it asks, so
    // later configuration changes reach it. The content factory and the settings handler given to
    // the tray controller only count their calls.
    void makeController(const QList<GitRepository> &repositories,
                        std::optional<RunnerMonitor::Dependencies> runnerDependencies = std::nullopt)
    {
        m_scans.set(repositories);
        AppConfiguration configuration;
        for (const GitRepository &repository : repositories)
            configuration.repoPaths.append(repository.path());
        RepositoryScanner::Timing timing;
        timing.queuedRequestDelay = 0.01;
        m_scanner = std::make_unique<RepositoryScanner>(
            configuration, false, m_scans.handler(),
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
            timing);
        // Every path reports its dependencies as not applicable.
        m_scanner->setDependencyScanHandler(
            [](const QString &, bool) { return DependencySummary::notApplicable(); });
        RepositoryScanner *scanner = m_scanner.get();
        m_runners = runnerDependencies
            ? std::make_unique<RunnerMonitor>([scanner] { return scanner->configuration(); },
                                              *runnerDependencies)
            : std::make_unique<RunnerMonitor>([scanner] { return scanner->configuration(); });
        m_launcher = std::make_shared<FakeAwakeLauncher>();
        m_awake = std::make_unique<CaffeinateController>(m_launcher, std::nullopt);
        m_controller = std::make_unique<MenuBarController>(
            m_scanner.get(), m_runners.get(), m_awake.get(),
            [this](QWidget *parent) {
                ++m_contentBuilt;
                auto *content = new QWidget(parent);
                content->setObjectName(QStringLiteral("content %1").arg(m_contentBuilt));
                return content;
            },
            [this] { ++m_settingsOpened; });
        m_controller->setQuitHandler([this] { ++m_quitRequested; });
    }

    // A scan that publishes the fake snapshots, then the queued notifications.
    void scan()
    {
        // Sends a manual request with every flag off and waits up to 10 seconds for the scan to
        // end; processEvents then delivers what the scanner queued for the controller.
        m_scanner->requestRefresh({ RepositoryRefreshTrigger::Manual, false, false, false, false });
        QTRY_VERIFY_WITH_TIMEOUT(!m_scanner->isScanning(), 10000);
        QCoreApplication::processEvents();
    }

    QStringList currentMenuTexts()
    {
        // A new menu on each call, so the texts come from this populate alone.
        QMenu menu;
        m_controller->populateContextMenu(&menu);
        return menuTexts(&menu);
    }

private Q_SLOTS:
    void init()
    {
        m_contentBuilt = 0;
        m_settingsOpened = 0;
        m_quitRequested = 0;
    }

    // Destroys in reverse order of creation: the controller goes first because it points at the
    // other three, and the scanner goes last because the runner monitor reads its configuration.
    void cleanup()
    {
        m_controller.reset();
        m_awake.reset();
        m_runners.reset();
        m_scanner.reset();
    }

    void contextMenuTexts_data()
    {
        QTest::addColumn<int>("clean");
        QTest::addColumn<int>("dirty");
        QTest::addColumn<QStringList>("expected");

        // With no repositories there are no names and no separator before the commands.
        QTest::newRow("no repositories")
            << 0 << 0 << (QStringList { QStringLiteral("No repos configured") } + kCommands);
        QTest::newRow("three clean") << 3 << 0 << (QStringList { QStringLiteral("3 healthy") } + kCommands);
        QStringList dirtyNames;
        for (int i = 1; i <= 10; ++i)
            dirtyNames.append(QStringLiteral("dirty%1").arg(i, 2, 10, QLatin1Char('0')));
        // 15 repositories, 12 of them not clean: only the first ten names are listed, zero-padded
        // so they sort plainly, and the other 12 − 10 = 2 are counted in a line of their own.
        QTest::newRow("twelve dirty of fifteen: the first ten names, then how many more")
            << 3 << 12
            << (QStringList { QStringLiteral("3 healthy \u00b7 12 need attention"), QStringLiteral("-") }
                + dirtyNames + QStringList { QStringLiteral("and 2 more") } + kCommands);
        // One repository needs attention, so "needs" is singular and the single name is listed.
        QTest::newRow("one dirty") << 1 << 1
                                   << (QStringList { QStringLiteral("1 healthy \u00b7 1 needs attention"),
                                                     QStringLiteral("-"), QStringLiteral("dirty01") }
                                       + kCommands);
    }

    void contextMenuTexts()
    {
        QFETCH(int, clean);
        QFETCH(int, dirty);
        QFETCH(QStringList, expected);
        QList<GitRepository> repositories;
        for (int i = 1; i <= clean; ++i)
            repositories.append(repo(QStringLiteral("clean%1").arg(i, 2, 10, QLatin1Char('0')), true));
        for (int i = 1; i <= dirty; ++i)
            repositories.append(repo(QStringLiteral("dirty%1").arg(i, 2, 10, QLatin1Char('0')), false));
        makeController(repositories);
        // With nothing configured there is nothing to scan, and the menu is read as built.
        if (!repositories.isEmpty())
            scan();
        QCOMPARE(m_scanner->repositories().size(), repositories.size());

        QMenu menu;
        m_controller->populateContextMenu(&menu);
        QCOMPARE(menuTexts(&menu), expected);
        // Summary and names are information, the commands act.
        const QList<QAction *> actions = menu.actions();
        // The menu texts already match expected, so this index is also the menu's. Every
        // non-separator before it must be disabled and every one from it on enabled. In the "one
        // dirty" row, Scan Now is at index 4, so the summary at 0 and the name at 2 must be
        // disabled.
        const int firstCommand = int(expected.indexOf(QStringLiteral("Scan Now")));
        for (int i = 0; i < actions.size(); ++i) {
            if (!actions.at(i)->isSeparator())
                QCOMPARE(actions.at(i)->isEnabled(), i >= firstCommand);
        }
        // Scan Now uses Ctrl+R, Settings uses Ctrl+comma and Quit uses the platform's standard
        // Quit sequence.
        QCOMPARE(actionNamed(&menu, QStringLiteral("Scan Now"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(actionNamed(&menu, kSettings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(actionNamed(&menu, QStringLiteral("Quit"))->shortcut(), QKeySequence(QKeySequence::Quit));
    }

    // The tooltip and the menu count as the status bar does, and the tooltip says what the icon's
    // number is: a repository is not clean for uncommitted changes, a stash, another local branch,
    // a worktree or a detached HEAD.
    void trayWordsSayWhatIsCounted_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("summary");
        // Each row of the loop has two clean repositories and one that is not clean for a single
        // reason, so every reason is counted once.
        const QStringList clean { QStringLiteral("clean"), QStringLiteral("clean") };
        for (const char *state : { "dirty", "stash", "branch", "worktree", "detached" })
            QTest::newRow(state) << (clean + QStringList { QString::fromLatin1(state) })
                                 << QStringLiteral(
                                        "Quorvane\n2 healthy \u00b7 1 needs attention\n1 repository "
                                        "not clean")
                                 << QStringLiteral("2 healthy \u00b7 1 needs attention");
        // Four reasons in four repositories: each counts once in the summary and once in the
        // not-clean line.
        QTest::newRow("one of each") << QStringList { QStringLiteral("dirty"), QStringLiteral("stash"),
                                                      QStringLiteral("branch"), QStringLiteral("detached"),
                                                      QStringLiteral("clean") }
                                     << QStringLiteral("Quorvane\n1 healthy \u00b7 4 need attention\n4 "
                                                       "repositories not clean")
                                     << QStringLiteral("1 healthy \u00b7 4 need attention");
        QTest::newRow("all clean") << clean << QStringLiteral("Quorvane\n2 healthy")
                                   << QStringLiteral("2 healthy");
        // When nothing is readable, the summary becomes a sentence instead of counts, and with
        // exactly one configured repository it drops the number.
        QTest::newRow("all unreadable")
            << QStringList { QStringLiteral("unreadable"), QStringLiteral("unreadable"),
                             QStringLiteral("unreadable") }
            << QStringLiteral("Quorvane\n3 repositories cannot be read")
            << QStringLiteral("None of the 3 configured repositories can be read");
        QTest::newRow("the one unreadable") << QStringList { QStringLiteral("unreadable") }
                                            << QStringLiteral("Quorvane\n1 repository cannot be read")
                                            << QStringLiteral("The configured repository cannot be read");
        // In the summary, unreadable repositories count as needing attention (1 dirty + 2
        // unreadable = 3). The tooltip gives them a line of their own, separate from the not-clean
        // line.
        QTest::newRow("some unreadable")
            << QStringList { QStringLiteral("dirty"), QStringLiteral("unreadable"), QStringLiteral("clean"),
                             QStringLiteral("unreadable") }
            << QStringLiteral("Quorvane\n1 healthy \u00b7 3 need attention\n1 repository not clean\n2 "
                              "repositories cannot be read")
            << QStringLiteral("1 healthy \u00b7 3 need attention");
    }

    void trayWordsSayWhatIsCounted()
    {
        QFETCH(QStringList, states);
        QFETCH(QString, toolTip);
        QFETCH(QString, summary);
        QList<GitRepository> repositories;
        for (qsizetype i = 0; i < states.size(); ++i)
            repositories.append(repoWith(QStringLiteral("repo%1").arg(i), states.at(i)));
        // makeController first fills the table with every repository. Narrowing it to the readable
        // ones keeps the unreadable paths configured while their scan returns nothing.
        makeController(repositories);
        // The unreadable ones are configured, but the scan finds nothing there.
        QList<GitRepository> readable;
        for (qsizetype i = 0; i < states.size(); ++i) {
            if (states.at(i) != QLatin1String("unreadable"))
                readable.append(repositories.at(i));
        }
        m_scans.set(readable);
        // The icon is installed before the scan, so the tooltip and icon follow the published
        // result.
        m_controller->install();
        scan();
        // Each one is listed, the unreadable ones as placeholders.
        QCOMPARE(m_scanner->repositories().size(), repositories.size());
        QTRY_COMPARE(m_controller->trayIcon()->toolTip(), toolTip);
        const int unreadable = int(states.count(QStringLiteral("unreadable")));
        QCOMPARE(m_controller->lastRenderedIconState()->unreadableCount(), unreadable);
        // The icon shows them even with the counts hidden.
        AppConfiguration configuration = m_scanner->configuration();
        configuration.showDirtyCountInMenuBar = false;
        m_scanner->setConfiguration(configuration);
        // install() renders the icon again for the changed configuration: with the dirty count
        // hidden the git badge is 0, while the unreadable count stays on the icon.
        m_controller->install();
        QCOMPARE(m_controller->lastRenderedIconState()->gitBadgeCount(), 0);
        QCOMPARE(m_controller->lastRenderedIconState()->unreadableCount(), unreadable);
        const QStringList menu = currentMenuTexts();
        QCOMPARE(menu.first(), summary);
        // Each unreadable repository is listed with this suffix, so the number of matches equals
        // the unreadable count.
        QCOMPARE(menu.filter(QStringLiteral(" (cannot be read)")).size(), unreadable);
    }

    void repositoryNamesAreShownLiterally()
    {
        // The names have single and doubled ampersands and directional controls, and all three are
        // dirty so each is listed.
        makeController({ repo(QStringLiteral("R&D"), false), repo(QStringLiteral("a&&b&"), false),
                         repo(QStringLiteral("rtl\u202Eevil\u2066&\u2069"), false) });
        scan();
        QMenu menu;
        m_controller->populateContextMenu(&menu);
        // In the scanner's order; the text escapes each "&", so the menu shows the name itself, and
        // directional controls show as a mark instead of reordering it.
        QMap<QString, QString> textByShownName;
        // Index 2 skips the summary and its separator. iconText drops the mnemonic markers from
        // the text, so it is the name as shown, and keying by it keeps the check independent of
        // listing order. Every "&" in a name is doubled in the text, so "a&&b&" becomes
        // "a&&&&b&&".
        for (QAction *action : menu.actions().mid(2, 3))
            textByShownName.insert(action->iconText(), action->text());
        const QMap<QString, QString> expected { { QStringLiteral("R&D"), QStringLiteral("R&&D") },
                                                { QStringLiteral("a&&b&"), QStringLiteral("a&&&&b&&") },
                                                { QStringLiteral("rtl\uFFFDevil\uFFFD&\uFFFD"),
                                                  QStringLiteral("rtl\uFFFDevil\uFFFD&&\uFFFD") } };
        QCOMPARE(textByShownName, expected);
    }

    void summaryWaitsForTheFirstRead()
    {
        // Configured but not read yet: neither none configured nor in order.
        makeController({ repo(QStringLiteral("a"), true) });
        // No scan has run, so 0 of the 1 configured repositories have been read and the summary
        // reports that progress.
        QCOMPARE(currentMenuTexts().first(), QStringLiteral("Reading repositories\u2026 0/1"));
    }

    void trayCountsAsTheStatusBarCounts_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("summary");
        QTest::addColumn<QStringList>("listed");
        // Three clean repositories plus d; in the first two rows d needs attention although it has
        // no local changes.
        const QString attention = QStringLiteral("3 healthy \u00b7 1 needs attention");
        // Clean, yet the remote could not be asked: the upstream state is not known.
        QTest::newRow("fetch failure") << QStringLiteral("fetch failure") << QStringList { attention }
                                       << QStringList { QStringLiteral("d") };
        QTest::newRow("behind its upstream")
            << QStringLiteral("behind") << QStringList { attention } << QStringList { QStringLiteral("d") };
        // Three of four published, one not read yet: how far reading has got comes first.
        QTest::newRow("partial picture")
            << QStringLiteral("not read")
            << QStringList { QStringLiteral("Reading repositories\u2026 3/4"), QStringLiteral("3 healthy") }
            << QStringList();
    }

    // The tray's summary and tooltip count what the status bar of the window counts, in the
    // domain the window opens in: a fetch failure needs attention there, so it does here.
    void trayCountsAsTheStatusBarCounts()
    {
        QFETCH(QString, condition);
        QFETCH(QStringList, summary);
        QFETCH(QStringList, listed);
        QList<GitRepository> repositories { repo(QStringLiteral("a"), true), repo(QStringLiteral("b"), true),
                                            repo(QStringLiteral("c"), true) };
        GitRepository d = repo(QStringLiteral("d"), true);
        // The fetch failure is set on a repository that is otherwise clean.
        if (condition == QLatin1String("fetch failure"))
            d.setFetchFailure(QStringLiteral("fatal: unable to access 'https://example.invalid/d.git/'"));
        // d is rebuilt as clean but two commits behind origin/main.
        if (condition == QLatin1String("behind"))
            d = GitRepository(d.path(), d.name(), QStringLiteral("main"), false,
                              { GitBranch(QStringLiteral("main"), true) }, {}, {}, {}, {}, {}, 0, {},
                              GitSyncStatus::behind(QStringLiteral("origin/main"), 2), std::nullopt,
                              DependencySummary::notApplicable(), {}, {});
        makeController(repositories + QList<GitRepository> { d });
        // setRepositories publishes without a scan; in the "not read" row d stays configured but
        // is left out, so 3 of 4 are published.
        m_scanner->setRepositories(condition == QLatin1String("not read")
                                       ? repositories
                                       : repositories + QList<GitRepository> { d });
        m_controller->install();
        QCoreApplication::processEvents();

        const QStringList menu = currentMenuTexts();
        // The menu holds the summary lines, a separator and then the listed names, so the names
        // start at summary.size() + 1. In the fetch failure row that is index 2, where d must be.
        QCOMPARE(menu.mid(0, summary.size()), summary);
        QStringList names;
        if (!listed.isEmpty())
            names = menu.mid(summary.size() + 1, listed.size());
        QCOMPARE(names, listed);
        // The tooltip is the app name followed by the same summary lines, one per line.
        QTRY_COMPARE(m_controller->trayIcon()->toolTip(),
                     (QStringList { QStringLiteral("Quorvane") } + summary).join(u'\n'));

        // The status bar of a window opened now says the same.
        StatusBar bar(m_scanner.get(), m_runners.get());
        // A status bar built now from the same scanner and monitor; its health pills joined with "
        // · " must read the same as the tray summary joined that way.
        const StatusBarRow &row = bar.content().row(StatusBarVariant::Full);
        QStringList barTexts;
        for (const StatusPill &pill : row.healthGroup)
            barTexts.append(pill.text);
        // The comparison holds for the domain the window opens in, so that domain is checked as
        // well.
        QCOMPARE(bar.domainMode(), MainViewModes::initialDomainMode);
        QCOMPARE(barTexts.join(QStringLiteral(" \u00b7 ")), summary.join(QStringLiteral(" \u00b7 ")));
    }

    void checkMarksFollowTheModels()
    {
        makeController({});
        QMenu menu;
        m_controller->populateContextMenu(&menu);
        QAction *awake = actionNamed(&menu, QStringLiteral("Keep Computer Awake"));
        QAction *dirtyCount = actionNamed(&menu, QStringLiteral("Show Dirty Count on the Tray Icon"));
        QVERIFY(awake->isCheckable() && dirtyCount->isCheckable());
        QVERIFY(!awake->isChecked());
        // By default the dirty count is shown and keep-awake is off.
        QVERIFY(dirtyCount->isChecked());

        awake->trigger();
        QVERIFY(m_awake->isActive());
        QCOMPARE(m_launcher->starts.size(), 1);
        // Starting keep-awake launches exactly once, with these arguments.
        QCOMPARE(m_launcher->starts.first(),
                 (QStringList { QStringLiteral("-i"), QStringLiteral("-m"), QStringLiteral("-s") }));
        dirtyCount->trigger();
        // Unticking the dirty count changes the scanner's configuration.
        QVERIFY(!m_scanner->configuration().showDirtyCountInMenuBar);

        // Populating again reads the check marks from the models: keep-awake is now active and the
        // dirty count is off.
        m_controller->populateContextMenu(&menu);
        QVERIFY(actionNamed(&menu, QStringLiteral("Keep Computer Awake"))->isChecked());
        QVERIFY(!actionNamed(&menu, QStringLiteral("Show Dirty Count on the Tray Icon"))->isChecked());

        actionNamed(&menu, QStringLiteral("Keep Computer Awake"))->trigger();
        // Triggering keep-awake again stops it.
        QVERIFY(!m_awake->isActive());
    }

    void trayMenuIsRebuiltWhenAboutToShow()
    {
        makeController({ repo(QStringLiteral("a"), false) });
        // install builds the tray's context menu at once, so before any scan it shows reading
        // progress.
        m_controller->install();
        QCOMPARE(menuTexts(m_controller->contextMenu()).first(),
                 QStringLiteral("Reading repositories\u2026 0/1"));
        scan();
        // aboutToShow is emitted directly, as when the menu opens; the controller rebuilds the
        // menu then, now with the scanned summary and the one name.
        Q_EMIT m_controller->contextMenu()->aboutToShow();
        QCOMPARE(menuTexts(m_controller->contextMenu()).mid(0, 3),
                 (QStringList { QStringLiteral("0 healthy \u00b7 1 needs attention"), QStringLiteral("-"),
                                QStringLiteral("a") }));
    }

    void scanNowSendsOneManualFullRequest()
    {
        makeController({ repo(QStringLiteral("a"), true) });
        QList<RepositoryRefreshRequest> started;
        // Records the active request each time a scan starts, so any second scan would add a
        // second entry.
        connect(m_scanner.get(), &RepositoryScanner::isScanningChanged, this, [&] {
            if (m_scanner->isScanning())
                started.append(*m_scanner->activeRefreshRequest());
        });
        QMenu menu;
        m_controller->populateContextMenu(&menu);
        actionNamed(&menu, QStringLiteral("Scan Now"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_scanner->isScanning(), 10000);
        QTest::qWait(50); // room for a wrongly queued second request
        // Scan Now must start exactly one manual scan, with the first three flags set and the last
        // clear, and leave nothing queued after it.
        const RepositoryRefreshRequest manualWithoutFetch { RepositoryRefreshTrigger::Manual, true, true,
                                                            true, false };
        QCOMPARE(started, QList<RepositoryRefreshRequest> { manualWithoutFetch });
        QVERIFY(!m_scanner->queuedRefreshRequest());
    }

    void settingsAndQuitCallTheirHandlers()
    {
        makeController({});
        QMenu menu;
        m_controller->populateContextMenu(&menu);
        // Each action calls only its own handler.
        actionNamed(&menu, kSettings)->trigger();
        QCOMPARE(m_settingsOpened, 1);
        QCOMPARE(m_quitRequested, 0);
        actionNamed(&menu, QStringLiteral("Quit"))->trigger();
        QCOMPARE(m_quitRequested, 1);
    }

    void iconIsRedrawnOnlyWhenItsStateChanges()
    {
        makeController({ repo(QStringLiteral("a"), true), repo(QStringLiteral("b"), false) });
        // Nothing has been drawn before install.
        QVERIFY(!m_controller->lastRenderedIconState());
        m_controller->install();
        QVERIFY(m_controller->isInstalled());
        QCOMPARE(m_controller->iconRedrawCount(), 1);
        // Dirty count and runner monitoring on: the runner count is there even at 0.
        QCOMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(0, 0, false));
        QVERIFY(!m_controller->trayIcon()->icon().isNull());

        scan();
        // After the scan, b with its modified file counts as 1, which takes one more redraw.
        QTRY_COMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(1, 0, false));
        QCOMPARE(m_controller->iconRedrawCount(), 2);

        // Changes that leave the picture alone: no drawing.
        m_scanner->setConfiguration(m_scanner->configuration());
        scan();
        m_controller->install();
        QCoreApplication::processEvents();
        QCOMPARE(m_controller->iconRedrawCount(), 2);

        // Keep-awake is followed on a later pass.
        m_awake->toggle();
        QCOMPARE(m_controller->iconRedrawCount(), 2);
        QTRY_COMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(1, 0, true));
        QCOMPARE(m_controller->iconRedrawCount(), 3);

        // Runner monitoring off: no runner count.
        AppConfiguration configuration = m_scanner->configuration();
        configuration.showRunnerMonitoring = false;
        // With monitoring off the runner count is nullopt rather than 0; that is a different state
        // and so one more redraw.
        m_scanner->setConfiguration(configuration);
        QCOMPARE(m_controller->iconRedrawCount(), 3);
        QTRY_COMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(1, std::nullopt, true));
        QCOMPARE(m_controller->iconRedrawCount(), 4);
    }

    void keepAwakeFailureIsToldWithItsReason()
    {
        makeController({});
        // Tool text, shown as it is.
        const QString reason = QStringLiteral("Failed to inhibit: <b>Access</b> denied");
        const QString told = QStringLiteral("Could not keep the computer awake: ") + reason;
        m_launcher->failure = reason;
        QSignalSpy shown(m_controller.get(), &MenuBarController::keepAwakeFailureShown);

        // Failed at launch, before the tray existed: told once it is there.
        m_awake->start();
        QCoreApplication::processEvents();
        m_controller->install();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), told);
        // The message goes through OutsideText::toolTip before it becomes the tooltip.
        QCOMPARE(m_controller->trayIcon()->toolTip(),
                 OutsideText::toolTip(QStringLiteral("Quorvane\n") + told));

        // The Awake button says it too.
        MainView view(m_scanner.get(), m_runners.get(), m_awake.get(), true, false);
        auto *awakeButton = view.findChild<MainViewToolbar *>()->awakeButton();
        QCOMPARE(awakeButton->toolTip(),
                 OutsideText::toolTip(QStringLiteral("Keep computer awake\n") + told));
        QVERIFY(!awakeButton->isSelected());
        QCOMPARE(awakeButton->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));

        // Each failed attempt is told.
        m_controller->toggleCaffeinate();
        QTRY_COMPARE(shown.count(), 2);

        // Once keep-awake works, the tooltips no longer speak of it.
        m_launcher->failure.clear();
        // A successful start removes the failure from both tooltips and signals nothing.
        m_controller->toggleCaffeinate();
        QVERIFY(m_awake->isActive());
        QTRY_VERIFY(!m_controller->trayIcon()->toolTip().contains(QStringLiteral("Could not")));
        QCOMPARE(awakeButton->toolTip(), QStringLiteral("Allow computer to sleep"));
        QCOMPARE(awakeButton->systemImage(), QStringLiteral("cup.and.saucer.fill"));
        QCOMPARE(shown.count(), 2);
    }

    // The balloon's message is plain text; only a notification service that reads markup gets
    // it escaped, and only when the tray goes through that service.
    void balloonMessageIsEscapedOnlyWhereReadAsMarkup_data()
    {
        // watcher says whether a StatusNotifierWatcher is served, host whether it reports a
        // registered host, capabilities what the notification service offers (empty means no
        // service at all) and markup the expected answer.
        QTest::addColumn<bool>("onX11");
        QTest::addColumn<bool>("watcher");
        QTest::addColumn<bool>("host");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("markup");
        const QStringList markup { QStringLiteral("body"), QStringLiteral("body-markup") };
        const QStringList plain { QStringLiteral("body") };
        // On X11 without a registered StatusNotifier host the answer is plain text, even with a
        // markup service.
        QTest::newRow("X11 tray, no watcher") << true << false << false << markup << false;
        QTest::newRow("X11 tray, watcher without host") << true << true << false << markup << false;
        // With a host, or away from X11, only the body-markup capability makes the body markup.
        QTest::newRow("StatusNotifier host, markup service") << true << true << true << markup << true;
        QTest::newRow("StatusNotifier host, plain service") << true << true << true << plain << false;
        QTest::newRow("StatusNotifier host, no service") << true << true << true << QStringList() << false;
        QTest::newRow("away from X11, markup service") << false << false << false << markup << true;
        QTest::newRow("away from X11, plain service") << false << false << false << plain << false;
    }

    void balloonMessageIsEscapedOnlyWhereReadAsMarkup()
    {
        QFETCH(bool, onX11);
        QFETCH(bool, watcher);
        QFETCH(bool, host);
        QFETCH(QStringList, capabilities);
        QFETCH(bool, markup);
        // Skipped when the dbus-daemon program cannot be found.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        // The temporary directory holds the bus config and socket; the bus is declared after it
        // and so is destroyed first.
        QTemporaryDir directory;
        PrivateBus bus(directory.path());
        QVERIFY(bus.isRunning());
        // An empty capability list means no notification service is served at all.
        if (!capabilities.isEmpty()) {
            auto *notifications = new FakeNotifications;
            notifications->capabilities = capabilities;
            bus.serve(notifications, QStringLiteral("org.freedesktop.Notifications"),
                      QStringLiteral("/org/freedesktop/Notifications"));
        }
        if (watcher) {
            auto *fake = new FakeWatcher;
            fake->hostRegistered = host;
            bus.serve(fake, QStringLiteral("org.kde.StatusNotifierWatcher"),
                      QStringLiteral("/StatusNotifierWatcher"));
        }
        const QDBusConnection client = bus.client();
        QVERIFY(client.isConnected());
        // bodyIsMarkup asks the services on this connection with blocking calls, which the serving
        // thread answers.
        QCOMPARE(TrayNotificationMarkup::bodyIsMarkup(onX11, client), markup);

        const QString reason
            = QStringLiteral("Could not keep the computer awake: <h1>No</h1> &amp; \u202Eleft");
        // In markup form, <, > and & are escaped, so the existing &amp; becomes &amp;amp;; in both
        // forms the directional control becomes U+FFFD.
        QCOMPARE(OutsideText::notificationText(reason, markup),
                 markup
                     ? QStringLiteral("Could not keep the computer awake: &lt;h1&gt;No&lt;/h1&gt; &amp;amp; "
                                      "\uFFFDleft")
                     : QStringLiteral("Could not keep the computer awake: <h1>No</h1> &amp; \uFFFDleft"));
    }

    void noSessionBusMeansPlainText()
    {
        // Connecting to a socket path that does not exist fails.
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        // Without a bus, both the X11 and non-X11 paths answer plain text.
        QVERIFY(!TrayNotificationMarkup::bodyIsMarkup(true, none));
        QVERIFY(!TrayNotificationMarkup::bodyIsMarkup(false, none));
        // Drops the named connection so the name is free again.
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }

    void busyRunnersOfTheMonitorReachTheIcon()
    {
        // Builds a runner for acme/web with the given id and busy flag; the other fields stay
        // fixed.
        const auto runner = [](qint64 id, bool busy) {
            return GitHubRunnerStatus(QStringLiteral("acme/web"), id, QStringLiteral("r%1").arg(id), true,
                                      busy, {}, QStringLiteral("svc"), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt);
        };
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // Shared by the cache loader and the scan handler, so changing it changes what the next
        // result holds.
        auto next = std::make_shared<QList<GitHubRunnerStatus>>(
            QList<GitHubRunnerStatus> { runner(1, true), runner(2, false), runner(3, true) });
        RunnerMonitor::Dependencies dependencies;
        // Nothing starts on its own and nothing is written to the cache. The cache loader supplies
        // the first snapshot and the scan handler later ones, both read from next.
        dependencies.autoStart = false;
        dependencies.cacheSaver = nullptr;
        dependencies.cacheClearer = nullptr;
        dependencies.cacheLoader = [next, time] {
            return GitHubRunnerScanResult(time, *next, {});
        };
        dependencies.slugResolver = [](const AppConfiguration &) {
            return QStringList { "acme/web" };
        };
        dependencies.scanHandler = [next, time](const QStringList &, const std::optional<QString> &) {
            return GitHubRunnerScanResult(time, *next, {});
        };
        makeController({ repo(QStringLiteral("a"), true) }, dependencies);
        // The runners from the snapshot are there before any scan.
        m_controller->install();
        // Runners 1 and 3 are busy in the cached snapshot, so the runner count is 2 before any
        // scan.
        QCOMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(0, 2, false));

        // A scan with one busy runner left: the icon follows on a later pass.
        *next = { runner(1, false), runner(2, false), runner(3, true) };
        // After refreshNow only runner 3 is busy, and the icon reaches 1 on a later pass.
        m_runners->refreshNow(true);
        QTRY_COMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(0, 1, false));
        // Waits for the background tasks before cleanup resets the monitor.
        BackgroundTasks::waitForAll();
    }

    void hidingTheDirtyCountSavesAndRedrawsAtOnce()
    {
        makeController({ repo(QStringLiteral("b"), false) });
        m_controller->install();
        scan();
        QTRY_COMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(1, 0, false));
        const int before = m_controller->iconRedrawCount();

        // toggleDirtyCount draws at once: with the count hidden, neither the dirty count nor the
        // runner count is shown, and the config file already holds false.
        m_controller->toggleDirtyCount();
        // Neither count, whatever the runner setting; drawn before any event is handled.
        QCOMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(0, std::nullopt, false));
        QCOMPARE(m_controller->iconRedrawCount(), before + 1);
        QFile file(AppConfiguration::configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("showDirtyCountInMenuBar")),
            QJsonValue(false));
        QCoreApplication::processEvents();
        // Processing events afterwards does not draw again.
        QCOMPARE(m_controller->iconRedrawCount(), before + 1);

        m_controller->toggleDirtyCount();
        // Showing the count again brings both counts back.
        QCOMPARE(m_controller->lastRenderedIconState(), MenuBarIconRenderState(1, 0, false));
    }

    void leftClickTogglesThePopoverWithFreshContent()
    {
        makeController({});
        m_controller->togglePopover(); // no tray icon yet: nothing
        QVERIFY(!m_controller->popover()->isShown());
        m_controller->install();
        QSystemTrayIcon *tray = m_controller->trayIcon();

        // A Context activation leaves the popover closed.
        Q_EMIT tray->activated(QSystemTrayIcon::Context);
        QVERIFY(!m_controller->popover()->isShown());

        // A Trigger activation opens the popover with content built for this opening, sized from
        // the primary screen's available area.
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        QVERIFY(m_controller->popover()->isShown());
        QCOMPARE(m_contentBuilt, 1);
        const QSize expected
            = MenuBarController::preferredPopoverSize(QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(m_controller->popover()->size(), expected);
        QCOMPARE(m_controller->popover()->content()->objectName(), QStringLiteral("content 1"));
        QCOMPARE(m_controller->popover()->content()->size(), expected);

        // A second click closes the popover, and a middle click does not open it.
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!m_controller->popover()->isShown());
        Q_EMIT tray->activated(QSystemTrayIcon::MiddleClick);
        QVERIFY(!m_controller->popover()->isShown());
        // A quick second click arrives as a double click and counts as a click.
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(m_controller->popover()->isShown());
        // Each opening builds new content, so the second one is named "content 2".
        QCOMPARE(m_contentBuilt, 2);
        QCOMPARE(m_controller->popover()->content()->objectName(), QStringLiteral("content 2"));
        // Closed so that no popover outlives the test.
        m_controller->popover()->performClose();
    }

    void preferredPopoverSize_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        // 92 % of the width and 80 % of the height, at most the main window's width x 800.
        QTest::newRow("1440 x 875") << QRect(0, 25, 1440, 875) << QSize(1324, 700);
        // 1440 × 0.92 = 1324.8, kept as 1324, with 875 × 0.8 = 700; here 1600 × 0.92 = 1472 and
        // 1000 × 0.8 = 800, both within the caps.
        QTest::newRow("1600 x 1000") << QRect(0, 0, 1600, 1000) << QSize(1472, 800);
        // 1920 × 0.92 = 1766.4 and 1080 × 0.8 = 864 are capped to 1480 × 800.
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QSize(1480, 800);
        // 700 × 0.92 = 644 and 500 × 0.8 = 400 are raised to the 760 × 560 minimum, even though it
        // is larger than the screen.
        QTest::newRow("smaller than the minimum") << QRect(0, 0, 700, 500) << QSize(760, 560);
        // Even less room gives the same minimum.
        QTest::newRow("small margins win") << QRect(0, 0, 400, 300) << QSize(760, 560);
    }

    void preferredPopoverSize()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        QCOMPARE(MenuBarController::preferredPopoverSize(available), expected);
    }

    void noScreenGivesTheFallbackSize()
    {
        // Without a screen, the size is the capped maximum, 1480 × 800.
        QCOMPARE(MenuBarController::preferredPopoverSize(std::nullopt), QSize(1480, 800));
    }
};

QUORVANE_TEST_MAIN(TestMenuBarController)
#include "tst_menubarcontroller.moc"
