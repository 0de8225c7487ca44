/*
 * Tests the runner status panel by driving it with RunnerMonitor instances whose dependencies
 * (cache loader and saver, slug resolver, scan handler) are swapped per test. Monitor seeds a
 * fixed runner list, counts scans and can hold a scan on a semaphore, while StubbedMonitor runs
 * the real RunnerScanner against a GhStub and persists snapshots through a RunnerSnapshotCache in
 * a temporary directory. Each test builds a panel, shows it on the offscreen screen and waits for
 * it to be exposed. It then triggers refreshes, clicks or mode changes and asserts on badges,
 * labels, chips, rows and tooltips. The helpers badgeTexts, chipTexts and sectionNames flatten
 * widget trees into string lists so whole layouts compare in one QCOMPARE.
 */
#include "common/GhRunnerReplies.h"
#include "common/GhStub.h"
#include "common/KeyboardPress.h"
#include "common/OffscreenScreen.h"
#include "common/ShownText.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/core/CommandRunner.h"
#include "services/runners/RunnerApiBudget.h"
#include "services/runners/RunnerMonitor.h"
#include "services/runners/RunnerScanner.h"
#include "services/runners/RunnerSnapshotCache.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/ElidedLabel.h"
#include "views/common/KeyboardFocusTracker.h"
#include "views/common/OutsideText.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"
#include "views/main/MainView.h"
#include "views/runners/RunnerFilterChip.h"
#include "views/runners/RunnerStateBadge.h"
#include "views/runners/RunnerStatusPanelFilters.h"
#include "views/runners/RunnerStatusPanelRows.h"
#include "views/runners/RunnerStatusPanelView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using GhRunnerReplies::runnerList;
using GhRunnerReplies::runnersKey;

namespace {

// The texts of the state badges in a row's state cell, in order.
QStringList badgeTexts(const QWidget *stateCell)
{
    QStringList texts;
    // A missing cell gives an empty list, so callers can pass findChild's result straight in and a
    // missing cell fails the comparison instead of crashing.
    if (!stateCell)
        return texts;
    for (const RunnerStateBadge *badge : stateCell->findChildren<RunnerStateBadge *>())
        texts.append(badge->text());
    return texts;
}

// The immediately invoked lambda runs while this file's globals are initialised, so the offscreen
// screen is sized before any test window exists; the bool only gives the call somewhere to run.
const bool screenSized = [] {
    useOffscreenScreenSize(1600, 1000);
    return true;
}();

// Every runner made here belongs to acme/web with service "svc" and no metrics or activity, so its
// row ID reads "acme/web#" plus the id, for example acme/web#3.
GitHubRunnerStatus runner(qint64 id, const QString &name, bool online, bool busy,
                          const QStringList &labels = {})
{
    return GitHubRunnerStatus(QStringLiteral("acme/web"), id, name, online, busy, labels,
                              QStringLiteral("svc"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Times are offsets from one fixed base so that elapsed-time text is deterministic: the seeded
// snapshot is stamped at(0), each answered scan at(60).
QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

// A monitor seeded with `runners` (as from its snapshot cache) whose scans the test answers;
// a scan can be held until the test lets it go. The scan is of acme/web unless `slugResolver`
// is given.
struct Monitor
{
    // Read through the monitor's getter on every call, so a test can change it after construction.
    AppConfiguration configuration;
    // Held by shared_ptr and captured by value, so the scan handler and the test share one counter
    // however long the handler lives; atomic because scans run as background tasks.
    std::shared_ptr<std::atomic<int>> scans = std::make_shared<std::atomic<int>>(0);
    // Starts with no permits, so a gated scan blocks in acquire until the test releases one.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    // Checked when each scan begins; set it before triggering the scan that should be held.
    std::shared_ptr<std::atomic<bool>> gated = std::make_shared<std::atomic<bool>>(false);
    // Declared after configuration, so it is destroyed first and its getter, which captures this,
    // never outlives the configuration.
    std::unique_ptr<RunnerMonitor> monitor;

    explicit Monitor(const QList<GitHubRunnerStatus> &runners, const QStringList &errors = {},
                     RunnerMonitor::SlugResolver slugResolver = nullptr)
    {
        configuration.runnerRefreshIntervalSeconds = 0;
        RunnerMonitor::Dependencies dependencies;
        // The monitor does not start on its own; scans happen only when a test calls refreshNow or
        // presses the refresh button.
        dependencies.autoStart = false;
        // The panel's first picture comes from this snapshot, stamped at(0), so tests see runners
        // without waiting for a scan.
        dependencies.cacheLoader = [runners, errors] {
            return GitHubRunnerScanResult(at(0), runners, errors);
        };
        // Nothing is written to or cleared from disk for this monitor.
        dependencies.cacheSaver = nullptr;
        dependencies.cacheClearer = nullptr;
        dependencies.slugResolver = [](const AppConfiguration &) {
            return QStringList { "acme/web" };
        };
        // The default answers acme/web only; a resolver passed in replaces it, as
        // namesRunnerFilesThatCouldNotBeRead does with the monitor's default resolver.
        if (slugResolver)
            dependencies.slugResolver = std::move(slugResolver);
        // Every scan returns the same runners and errors as the seed, stamped at(60), so a refresh
        // changes the timestamp but not the rows.
        dependencies.scanHandler = [scans = scans, gate = gate, gated = gated, runners,
                                    errors](const QStringList &, const std::optional<QString> &) {
            ++*scans;
            // Blocks the background scan until the test calls gate->release.
            if (*gated)
                gate->acquire();
            return GitHubRunnerScanResult(at(60), runners, errors);
        };
        // The getter returns a copy of configuration each time it is called.
        monitor = std::make_unique<RunnerMonitor>([this] { return configuration; }, dependencies);
    }

    ~Monitor()
    {
        // Frees any scan still held on the gate so that waitForAll can return; without it a test
        // ending with a held scan would hang here.
        gate->release(100);
        // Drains the background scans before the members, the monitor first, are destroyed after
        // this body.
        BackgroundTasks::waitForAll();
    }
};

// A monitor over acme/web and acme/api that runs the real scan against a stub gh, which answers
// per repository, and keeps its snapshot in a temporary directory.
struct StubbedMonitor
{
    GhStub gh;
    QTemporaryDir dir;
    // Declared after dir, so the directory exists when the cache's file path is built from it.
    RunnerSnapshotCache cache { dir.filePath(QStringLiteral("runner-cache.json")) };
    AppConfiguration configuration;
    std::unique_ptr<RunnerMonitor> monitor;

    StubbedMonitor()
    {
        configuration.runnerRefreshIntervalSeconds = 0;
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        // Starts with no snapshot, so the panel shows only what the stubbed scans return.
        dependencies.cacheLoader = nullptr;
        // The lambdas capture a copy of the cache rather than this; it names the same file, which
        // is why tests can read what was saved through m.cache.
        const RunnerSnapshotCache file = cache;
        dependencies.cacheSaver = [file](const GitHubRunnerScanResult &snapshot) {
            file.save(snapshot);
        };
        dependencies.cacheClearer = [file] {
            file.clear();
        };
        dependencies.slugResolver = [](const AppConfiguration &) {
            return QStringList { "acme/web", "acme/api" };
        };
        // The tools are built once from the stub, so replies set later through answer are seen by
        // every following scan.
        dependencies.scanHandler = [tools = GhRunnerReplies::tools(gh)](
                                       const QStringList &slugs, const std::optional<QString> &prefix) {
            return RunnerScanner::scan(slugs, prefix, tools);
        };
        monitor = std::make_unique<RunnerMonitor>([this] { return configuration; }, dependencies);
    }

    ~StubbedMonitor()
    {
        // The monitor goes first and outstanding background work is drained next, both while gh
        // and the temporary directory, declared earlier, still exist.
        monitor.reset();
        BackgroundTasks::waitForAll();
    }

    // A null list answers HTTP 502.
    void answer(const QString &slug, const QByteArray &list)
    {
        // A default-constructed QByteArray is null, whereas runnerList({}) is a real, empty reply;
        // only the former makes the repository fail.
        if (list.isNull())
            gh.fail(runnersKey(slug), "gh: HTTP 502: Bad Gateway");
        else
            gh.reply(runnersKey(slug), list);
    }

    void refresh()
    {
        // The forced refresh runs the real scanner against the stub, hence the long wait for it to
        // finish.
        monitor->refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isRefreshing(), 20000);
    }
};

// Each chip becomes "Title value", the Clear chip just its title, with "*" appended when selected;
// for example a selected Busy chip counting one runner gives "Busy 1*".
QStringList chipTexts(const RunnerStatusPanelFilters *bar)
{
    QStringList texts;
    for (const RunnerFilterChip *chip : bar->chips())
        texts.append(chip->title() + (chip->isClearChip() ? QString() : QLatin1Char(' ') + chip->value())
                     + (chip->isSelected() ? QStringLiteral("*") : QString()));
    return texts;
}

// Section headers are identified by object name, for example hostSection-orvik.
QStringList sectionNames(const RunnerStatusPanelRows *rows)
{
    QStringList names;
    for (const QWidget *header : rows->sectionHeaders())
        names.append(header->objectName());
    return names;
}

// Clicks a chip or header; their actions run on a later pass, after which the panel is rebuilt.
void click(QAbstractButton *button)
{
    // QVERIFY returns from this void helper on a null button, so a missing chip fails the test
    // instead of crashing.
    QVERIFY(button);
    button->click();
    // Runs the deferred action and the rebuild it causes, so the caller's next assertion sees the
    // new panel.
    QCoreApplication::processEvents();
}

} // namespace

// Each slot builds its own monitor and panel, so no state carries between tests except the runner
// panel factory, which mainViewKeepsThePanelAcrossFocus resets at its end.
class TestRunnerStatusPanelView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summaryHeader()
    {
        // Three of four runners online and two busy (a and b); neither count is complete, hence
        // the orange badges and the busy names shown.
        Monitor m({ runner(1, "a", true, true), runner(2, "c", true, false), runner(3, "b", true, true),
                    runner(4, "d", false, false) });
        int opened = 0;
        int closed = 0;
        RunnerStatusPanelView panel(
            m.monitor.get(), RunnerStatusPanelMode::Summary, 400, [&] { ++opened; }, [&] { ++closed; });
        // The clock stands 75 seconds after the snapshot's at(0), which the last-refresh label
        // shows as "1 min, 15 sec".
        panel.setClock([] { return at(75); });
        panel.resize(1200, 60);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QCOMPARE(panel.onlineBadge()->value(), QStringLiteral("3/4"));
        QCOMPARE(panel.onlineBadge()->color(), StatusColors::color(StatusColor::Orange));
        QCOMPARE(panel.busyBadge()->value(), QStringLiteral("2"));
        QCOMPARE(panel.busyBadge()->color(), StatusColors::color(StatusColor::Orange));
        QVERIFY(panel.busyNamesLabel()->isVisible());
        QCOMPARE(panel.busyNamesLabel()->text(), QStringLiteral("(a, b)"));
        QVERIFY(!panel.errorGlyph()->isVisible());
        QVERIFY(!panel.refreshSpinner()->isVisible());
        QCOMPARE(panel.lastRefreshLabel()->text(), QStringLiteral("1 min, 15 sec"));
        // Summary mode builds no table, so the accessor returns null.
        QVERIFY(!panel.tableScrollArea());
        QCOMPARE(panel.titleButton()->toolTip(), QStringLiteral("Open runner view"));

        panel.titleButton()->click();
        QCOMPARE(opened, 1);
        QCOMPARE(closed, 0);

        // In focus mode the names go, the badges stay.
        panel.setMode(RunnerStatusPanelMode::Focus);
        QVERIFY(!panel.busyNamesLabel()->isVisible());
        QVERIFY(panel.busyBadge()->isVisible());
        QCOMPARE(panel.titleButton()->toolTip(), QStringLiteral("Back to repositories"));
        panel.titleButton()->click();
        QCOMPARE(closed, 1);

        // Without callbacks a click does nothing.
        RunnerStatusPanelView bare(m.monitor.get(), RunnerStatusPanelMode::Summary);
        bare.titleButton()->click();
    }

    void titleButtonIsPressedFromTheKeyboard_data() { KeyboardPress::addKeyRows(); }

    // The way into the runner view and back is a Tab stop like any other control, its focus
    // shown, and the keys that press a control press it.
    void titleButtonIsPressedFromTheKeyboard()
    {
        // Each row supplies one key that should press a focused button.
        QFETCH(int, key);
        // As the application does when it is made: the ring follows the keyboard's focus.
        KeyboardFocusTracker::install();
        Monitor m({ runner(1, "a", true, false) });
        int opened = 0;
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Summary, 200, [&] { ++opened; });
        panel.resize(1200, 60);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QAbstractButton *title = panel.titleButton();
        QVERIFY(title->focusPolicy() & Qt::TabFocus);
        // The window gave it the focus when it opened; Tab arriving from the refresh button counts.
        panel.refreshButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel.refreshButton(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), title);
        // The focus ring is drawn only because the tracker was installed at the start of this
        // test.
        QVERIFY(KeyboardPress::drawsFocusRing(title));
        QTest::keyClick(title, Qt::Key(key));
        QCOMPARE(opened, 1);
    }

    void noRunners()
    {
        // An empty snapshot with no errors: no badges, no last-refresh time and no filter bar,
        // only the hint pointing to the settings.
        Monitor m({});
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Focus);
        panel.resize(1200, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!panel.onlineBadge()->isVisible());
        QVERIFY(!panel.busyBadge()->isVisible());
        QVERIFY(!panel.lastRefreshLabel()->isVisible());
        QVERIFY(!panel.filterBar());
        QVERIFY(panel.emptyText());
        QCOMPARE(
            panel.emptyText()->text(),
            QStringLiteral("No runner data yet. Configure repos in Settings > Display > Runner Monitoring."));
    }

    void noRunnersStatesTheScanError()
    {
        // A real scan on a computer without gh: the launch fails for each repository.
        QTemporaryDir dir;
        // The path lies inside a directory that was never created, so starting it fails just as a
        // missing gh would.
        const QString missing = dir.filePath(QStringLiteral("bin/gh"));
        AppConfiguration configuration;
        configuration.runnerRefreshIntervalSeconds = 0;
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        // No snapshot at start, so any text shown comes from the failed scan.
        dependencies.cacheLoader = [] {
            return std::nullopt;
        };
        dependencies.cacheSaver = nullptr;
        dependencies.cacheClearer = nullptr;
        dependencies.slugResolver = [](const AppConfiguration &) {
            return QStringList { "acme/web", "acme/api" };
        };
        dependencies.scanHandler
            = [missing, home = dir.path()](const QStringList &slugs, const std::optional<QString> &prefix) {
                  RunnerScanner::Tools tools;
                  tools.ghCandidates = {};
                  tools.runner = [missing, home](const QString &executable, const QStringList &arguments) {
                      // Only "gh" is redirected to the missing path; other executables run as
                      // given, with the temporary directory passed as home.
                      return runCommand(executable == QLatin1String("gh") ? missing : executable, arguments,
                                        home, 10);
                  };
                  tools.systemdRunning = [] {
                      return false;
                  };
                  return RunnerScanner::scan(slugs, prefix, tools);
              };
        RunnerMonitor monitor([configuration] { return configuration; }, dependencies);
        RunnerStatusPanelView panel(&monitor, RunnerStatusPanelMode::Focus);
        panel.resize(1200, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        monitor.refreshNow(true);
        QTRY_VERIFY(!monitor.isRefreshing());
        // One error per configured repository, two in all.
        QCOMPARE(monitor.errors().size(), 2);
        QVERIFY(panel.emptyText());
        QCOMPARE(panel.emptyText()->text(),
                 QStringLiteral("gh was not found; install the GitHub CLI to see runners."));
        // The label's text is a friendly summary, while its tooltip carries the raw message for
        // acme/api, the second repository.
        QCOMPARE(panel.emptyText()->toolTip(), monitor.errors().at(1));
        QVERIFY2(monitor.errors().at(1).startsWith(QLatin1String("gh api failed for acme/api: ")),
                 qPrintable(monitor.errors().at(1)));
        QVERIFY(!panel.filterBar());
        // Drains background work before the locals the scan handler captured go out of scope.
        BackgroundTasks::waitForAll();
    }

    // One repository failing does not take the other's runners with it, nor keep its own.
    void eachRepositoryAnswersForItsOwnRunners_data()
    {
        QTest::addColumn<QByteArray>("web");
        QTest::addColumn<QByteArray>("api");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<QStringList>("lastKnownRows");
        // A null body makes answer reply with HTTP 502 for that repository.
        const QByteArray fails;
        // Kept runners show but count as online no more.
        QTest::newRow("web fails, api answers") << fails << runnerList({ "21:api-1" }) << "1/3"
                                                << QStringList { "acme/api#21", "acme/web#11", "acme/web#12" }
                                                << "gh api failed for acme/web: gh: HTTP 502: Bad Gateway"
                                                << QString() << QStringList { "acme/web#11", "acme/web#12" };
        // Web answered, so its runners drop; api failed, so api#21 stays as last known and no
        // longer counts as online, giving 0/1.
        QTest::newRow("web answers empty, api fails")
            << runnerList({}) << fails << "0/1" << QStringList { "acme/api#21" }
            << "gh api failed for acme/api: gh: HTTP 502: Bad Gateway" << QString()
            << QStringList { "acme/api#21" };
        // With nothing to show the online badge hides and the empty text counts the configured
        // repositories.
        QTest::newRow("both answer empty")
            << runnerList({}) << runnerList({}) << QString() << QStringList() << QString()
            << "No self-hosted runners in the 2 configured repositories." << QStringList();
    }

    void eachRepositoryAnswersForItsOwnRunners()
    {
        QFETCH(QByteArray, web);
        QFETCH(QByteArray, api);
        QFETCH(QString, online);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QFETCH(QString, emptyText);
        QFETCH(QStringList, lastKnownRows);
        StubbedMonitor m;
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Focus);
        panel.resize(1400, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The first round sets up three online runners, so the second round has last-known rows to
        // keep or drop.
        m.answer(QStringLiteral("acme/web"), runnerList({ "11:web-1", "12:web-2" }));
        m.answer(QStringLiteral("acme/api"), runnerList({ "21:api-1" }));
        m.refresh();
        QCOMPARE(panel.onlineBadge()->value(), QStringLiteral("3/3"));

        m.answer(QStringLiteral("acme/web"), web);
        m.answer(QStringLiteral("acme/api"), api);
        m.refresh();
        QCOMPARE(panel.onlineBadge()->isVisible(), !online.isEmpty());
        if (!online.isEmpty())
            QCOMPARE(panel.onlineBadge()->value(), online);
        // rows() is null when there is nothing to list, so it is read as an empty list here.
        QCOMPARE(panel.rows() ? panel.rows()->rowRunnerIDs() : QStringList(), rows);
        // A kept runner is marked the way every kept runner is: by its repository's error.
        QCOMPARE(panel.errorGlyph()->isVisible(), !error.isEmpty());
        QCOMPARE(panel.errorGlyph()->toolTip(), error);
        QCOMPARE(panel.emptyText() ? panel.emptyText()->text() : QString(), emptyText);
        // Last-known rows say so in their state cell instead of "online".
        QStringList shownLastKnown;
        // Each row carries runnerID and lastKnown properties, which the panel sets and this loop
        // reads back.
        for (QWidget *row : panel.rows() ? panel.rows()->rows() : QList<QWidget *>()) {
            const QString id = row->property("runnerID").toString();
            const QStringList states = badgeTexts(row->findChild<QWidget *>(QStringLiteral("stateCell")));
            if (row->property("lastKnown").toBool()) {
                shownLastKnown.append(id);
                QCOMPARE(states.size(), 1);
                QVERIFY2(states.constFirst().startsWith(QLatin1String("last seen ")),
                         qPrintable(states.join(',')));
            } else {
                QVERIFY(states.contains(QStringLiteral("online")));
            }
        }
        QCOMPARE(shownLastKnown, lastKnownRows);
        QCOMPARE(panel.busyBadge()->value(), QStringLiteral("0"));

        // The saver writes each scan's snapshot to the temporary file; when no runner is left the
        // cache is expected to hold none.
        const std::optional<GitHubRunnerScanResult> cached = m.cache.load();
        if (rows.isEmpty()) {
            QVERIFY(!cached);
            return;
        }
        QVERIFY(cached);
        QStringList cachedIDs;
        for (const GitHubRunnerStatus &runner : cached->runners())
            cachedIDs.append(runner.id());
        // Sorted because the cache's order is not the panel's; the expected rows are already in
        // ascending order.
        cachedIDs.sort();
        QCOMPARE(cachedIDs, rows);
        // The saved snapshot carries the failing repository's error along with the runners it
        // kept.
        QCOMPARE(cached->errors(), error.isEmpty() ? QStringList() : QStringList { error });
    }

    // gh's message in the empty state is shown as it stands, never as markup nor reordered.
    void emptyStateShowsErrorsLiterally()
    {
        // Each message mixes HTML with a right-to-left override, so both markup rendering and
        // reordering would show in the label.
        const QString html = QStringLiteral("<h1 style=\"color:red\">Big</h1>");
        const QStringList errors {
            QLatin1String("gh api failed for acme/web: ") + html + QStringLiteral(" \u202Eexe.txt"),
            QLatin1String("gh api failed for acme/api: ") + html + QStringLiteral(" \u202Egnp.exe")
        };
        // No runners, only errors, so the panel falls back to its empty state built from them.
        Monitor m({}, errors);
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Focus);
        panel.resize(1200, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        m.monitor->refreshNow(true);
        QTRY_VERIFY(!m.monitor->isRefreshing());
        QCOMPARE(m.monitor->errors(), errors);

        QLabel *label = panel.emptyText();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The acme/web message is reworded at the front but keeps the markup as literal text, with
        // the override turned into U+FFFD.
        QCOMPARE(label->text(),
                 QLatin1String("Could not list the runners of acme/web: ") + html
                     + QStringLiteral(" \uFFFDexe.txt"));
        // ofAutoText reads the tooltip the way it would be displayed, which must match
        // OutsideText's rendering of the acme/api message.
        QCOMPARE(ShownText::ofAutoText(label->toolTip()), OutsideText::shown(errors.at(1)));
        QVERIFY(!ShownText::hasDirectionalControl(label->toolTip()));
    }

    // A runner file the discovery could not read is named below the header, as plain text; the
    // note goes once the file can be read.
    void namesRunnerFilesThatCouldNotBeRead()
    {
        // The angle brackets in the directory name test that the path is shown as plain text, not
        // markup.
        const QString runnerDir = QDir::homePath() + QLatin1String("/actions-runners/<b>odd");
        QVERIFY(QDir().mkpath(runnerDir));
        const QString runnerFile = runnerDir + QLatin1String("/.runner");
        // A FIFO where the runner file should be makes the discovery unable to read it.
        TestFiles::makeNonRegular(runnerFile, QStringLiteral("fifo"));
        // The monitor's default resolver is used, so a refresh goes through the runner-directory
        // discovery that reports the unreadable file.
        Monitor m({ runner(1, "a", true, false) }, {}, RunnerMonitor::defaultSlugResolver());
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Summary);
        panel.resize(1200, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLabel *note = panel.runnerFileProblemsLabel();
        QVERIFY(!note->isVisible());

        m.monitor->refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m.monitor->isRefreshing(), 20000);
        QVERIFY(note->isVisible());
        QCOMPARE(note->textFormat(), Qt::PlainText);
        // The path is given relative to home with a leading "~", and the brackets survive as text.
        QCOMPARE(note->text(),
                 QStringLiteral("~/actions-runners/<b>odd/.runner is not a regular file (a FIFO)"));
        // Said as a problem, as the error marker is, not in the grey of a note.
        QCOMPARE(note->palette().color(QPalette::WindowText), StatusColors::color(StatusColor::Orange));
        // The note stays in focus mode as well as in summary mode.
        panel.setMode(RunnerStatusPanelMode::Focus);
        QVERIFY(note->isVisible());

        QVERIFY(QFile::remove(runnerFile));
        // A readable runner file replaces the FIFO, so the next refresh finds no problem.
        TestFiles::writeFile(runnerFile, "{\"gitHubUrl\":\"https://github.com/acme/web\"}");
        m.monitor->refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m.monitor->isRefreshing(), 20000);
        // The directory is removed before the last check, so a failing assertion still leaves no
        // files in home.
        QVERIFY(QDir(QDir::homePath() + QLatin1String("/actions-runners")).removeRecursively());
        QVERIFY(!note->isVisible());
    }

    void errorsRefreshAndActivity()
    {
        // One online, idle runner: online 1/1 in green and busy 0 in the secondary colour; the two
        // errors are joined with a newline in the glyph's tooltip.
        Monitor m({ runner(1, "a", true, false) },
                  { "gh api failed for a/b: boom", "gh api failed for c/d: 404" });
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Summary);
        panel.resize(1200, 60);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.errorGlyph()->isVisible());
        QCOMPARE(panel.errorGlyph()->toolTip(),
                 QStringLiteral("gh api failed for a/b: boom\ngh api failed for c/d: 404"));
        QCOMPARE(panel.busyBadge()->color(), StatusColors::secondaryLabel());
        QVERIFY(!panel.busyNamesLabel()->isVisible());
        QCOMPARE(panel.onlineBadge()->color(), StatusColors::color(StatusColor::Green));

        // The refresh button forces a refresh; the spinner turns while it runs.
        *m.gated = true;
        panel.refreshButton()->click();
        QVERIFY(panel.refreshSpinner()->isVisible());
        // The first scan has started and is now blocked on the gate.
        QTRY_COMPARE(m.scans->load(), 1);
        // A second press while it runs is passed on; the monitor owes one more scan.
        panel.refreshButton()->click();
        // Two permits: one for the held scan and one for the extra scan the second press asked
        // for.
        m.gate->release(2);
        // The count reaching 2 shows the second press was not dropped while the first scan ran.
        QTRY_COMPARE(m.scans->load(), 2);
        QTRY_VERIFY(!m.monitor->isRefreshing());
        QVERIFY(!panel.refreshSpinner()->isVisible());
    }

    void focusTableFiltersAndSort()
    {
        // Four runners that yield one chip per state, label and host group: busy orvik-b, offline
        // nas-1, the deploy label on Orvik-a, the two orvik names grouped case-insensitively, and
        // zed under Remote.
        Monitor m({ runner(1, "orvik-b", true, true, { "build" }), runner(2, "nas-1", false, false),
                    runner(3, "Orvik-a", true, false, { "deploy" }), runner(4, "zed", true, false) });
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Focus);
        panel.resize(1400, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.tableScrollArea()->isVisible());
        QCOMPARE(chipTexts(panel.filterBar()),
                 (QStringList { "Busy 1", "Offline 1", "Deploy 1", "Orvik 2", "NAS 1", "Remote 1" }));
        QCOMPARE(panel.filterBar()->chip(QStringLiteral("Busy"))->toolTip(),
                 QStringLiteral("Filter by Busy"));
        QCOMPARE(sectionNames(panel.rows()),
                 (QStringList { "hostSection-orvik", "hostSection-nas", "hostSection-remote" }));
        // Rows follow the section order orvik, nas, remote; within orvik, Orvik-a comes before
        // orvik-b.
        QCOMPARE(panel.rows()->rowRunnerIDs(),
                 (QStringList { "acme/web#3", "acme/web#1", "acme/web#2", "acme/web#4" }));

        // Busy on: one runner, the Clear chip appears; the counts stay over all runners.
        click(panel.filterBar()->chip(QStringLiteral("Busy")));
        QCOMPARE(
            chipTexts(panel.filterBar()),
            (QStringList { "Busy 1*", "Offline 1", "Deploy 1", "Orvik 2", "NAS 1", "Remote 1", "Clear" }));
        QCOMPARE(panel.filterBar()->chip(QStringLiteral("Busy"))->toolTip(),
                 QStringLiteral("Remove Busy filter"));
        QCOMPARE(panel.rows()->rowRunnerIDs(), QStringList { "acme/web#1" });

        // Busy and Offline: nothing matches.
        click(panel.filterBar()->chip(QStringLiteral("Offline")));
        QVERIFY(!panel.rows());
        QCOMPARE(panel.emptyText()->text(), QStringLiteral("No runners match the selected filters."));
        QVERIFY(panel.filterBar()->clearChip());

        // The filters survive a trip to summary mode and back.
        panel.setFocusMode(false);
        QVERIFY(!panel.tableScrollArea());
        panel.setFocusMode(true);
        QVERIFY(panel.filterBar()->chip(QStringLiteral("Busy"))->isSelected());
        QVERIFY(!panel.rows());

        // Clear, then a host and the sort by state, descending.
        click(panel.filterBar()->clearChip());
        QVERIFY(!panel.state().filtersActive());
        QVERIFY(!panel.filterBar()->clearChip());
        // Two host chips widen the selection: orvik and remote together give three runners in two
        // sections.
        click(panel.filterBar()->chip(QStringLiteral("Orvik")));
        click(panel.filterBar()->chip(QStringLiteral("Remote")));
        QCOMPARE(sectionNames(panel.rows()), (QStringList { "hostSection-orvik", "hostSection-remote" }));
        // Sorting happens within sections: ascending puts idle Orvik-a before busy orvik-b,
        // descending swaps them, and zed stays last in its remote section.
        click(panel.rows()->sortHeader(RunnerSortColumn::State));
        QCOMPARE(panel.rows()->rowRunnerIDs(), (QStringList { "acme/web#3", "acme/web#1", "acme/web#4" }));
        click(panel.rows()->sortHeader(RunnerSortColumn::State));
        QCOMPARE(panel.state().sortColumn, RunnerSortColumn::State);
        QVERIFY(!panel.state().sortAscending);
        QCOMPARE(panel.rows()->rowRunnerIDs(), (QStringList { "acme/web#1", "acme/web#3", "acme/web#4" }));
        // The header tooltip reads the same in either direction.
        QCOMPARE(panel.rows()->sortHeader(RunnerSortColumn::State)->toolTip(),
                 QStringLiteral("Sort by State"));

        // Header badges never follow the filters.
        QCOMPARE(panel.onlineBadge()->value(), QStringLiteral("3/4"));
    }

    void rowCells()
    {
        // Two empty labels show as "No labels"; CPU 12.345 is shown to one decimal as 12.3%, and
        // 512.6 is rounded to 513 MB.
        const GitHubRunnerStatus busy(QStringLiteral("acme/web"), 9, QStringLiteral("ci-1"), true, true,
                                      { QString(), QString() }, QStringLiteral("svc"), 4242, 12.345, 512.6,
                                      GitHubRunnerActivity(QString(), QStringLiteral("test"),
                                                           QStringLiteral("in_progress"), std::nullopt,
                                                           std::nullopt));
        // The second runner is offline yet busy.
        Monitor m({ busy, runner(2, "off", false, true) });
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Focus);
        panel.resize(1400, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<QWidget *> rows = panel.rows()->rows();
        QCOMPARE(rows.size(), 2);
        QWidget *first = rows.at(0);
        QCOMPARE(first->findChild<QWidget *>(QStringLiteral("labelsCell"))->toolTip(),
                 QStringLiteral("No labels"));
        QCOMPARE(first->findChild<ElidedLabel *>(QStringLiteral("activityCell"))->text(),
                 QStringLiteral("test"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("cpuCell"))->text(), QStringLiteral("12.3%"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("ramCell"))->text(), QStringLiteral("513 MB"));
        // The busy online runner shows two badges in its state cell.
        QCOMPARE(first->findChild<QWidget *>(QStringLiteral("stateCell"))->findChildren<QWidget *>().size(),
                 2);
        // Offline but busy: only the offline badge, the job still described.
        QWidget *second = rows.at(1);
        QCOMPARE(second->findChild<QWidget *>(QStringLiteral("stateCell"))->findChildren<QWidget *>().size(),
                 1);
        QCOMPARE(second->findChild<ElidedLabel *>(QStringLiteral("activityCell"))->text(),
                 QStringLiteral("busy (details unavailable)"));
        // The columns line up with the header.
        const int cpuHeader = panel.rows()->sortHeader(RunnerSortColumn::Cpu)->mapTo(&panel, QPoint()).x();
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("cpuCell"))->mapTo(&panel, QPoint()).x(),
                 cpuHeader);
    }

    // Runner names and labels, job names and tool messages come from outside: shown literally,
    // with directional controls made visible.
    void outsideTextShowsAsPlainText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownLabel");
        QTest::addColumn<QString>("shownJob");
        QTest::addColumn<QString>("shownError");
        // Markup must come back unchanged, character for character, in every place it is shown.
        QTest::newRow("markup") << QStringLiteral("<b>ci</b>")
                                << QStringLiteral("<img src=\"file:///etc/passwd\">")
                                << QStringLiteral("<h1>deploy</h1>")
                                << QStringLiteral("<a href=\"x\">gh</a> failed")
                                << QStringLiteral("<b>ci</b>")
                                << QStringLiteral("<img src=\"file:///etc/passwd\">")
                                << QStringLiteral("<h1>deploy</h1>")
                                << QStringLiteral("<a href=\"x\">gh</a> failed");
        // Each directional control is expected back as U+FFFD while the rest of the text stays.
        QTest::newRow("directional controls")
            << QStringLiteral("ci\u202Egnp.exe") << QStringLiteral("\u2067arm\u2069")
            << QStringLiteral("job\u200F") << QStringLiteral("gh \u202Dfailed\u202C")
            << QStringLiteral("ci\uFFFDgnp.exe") << QStringLiteral("\uFFFDarm\uFFFD")
            << QStringLiteral("job\uFFFD") << QStringLiteral("gh \uFFFDfailed\uFFFD");
    }
    void outsideTextShowsAsPlainText()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, job);
        QFETCH(QString, error);
        QFETCH(QString, shownName);
        QFETCH(QString, shownLabel);
        QFETCH(QString, shownJob);
        QFETCH(QString, shownError);

        // One busy runner in acme/web whose name, single label and job all come from the row under
        // test.
        const GitHubRunnerStatus busy(QStringLiteral("acme/web"), 9, name, true, true, { label },
                                      QStringLiteral("svc"), std::nullopt, std::nullopt, std::nullopt,
                                      GitHubRunnerActivity(std::nullopt, job, QStringLiteral("in_progress"),
                                                           std::nullopt, std::nullopt));
        Monitor m({ busy }, { error });
        RunnerStatusPanelView panel(m.monitor.get(), RunnerStatusPanelMode::Summary);
        panel.resize(1400, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The error glyph's tooltip, read as displayed, shows the controls replaced.
        QCOMPARE(ShownText::ofAutoText(panel.errorGlyph()->toolTip()), shownError);
        QCOMPARE(panel.busyNamesLabel()->text(), QLatin1Char('(') + name + QLatin1Char(')'));
        // text() keeps the raw name while the displayed text has no directional control left.
        QVERIFY(!ShownText::hasDirectionalControl(panel.busyNamesLabel()->displayedText()));
        QCOMPARE(ShownText::ofAutoText(panel.busyNamesLabel()->toolTip()),
                 QLatin1Char('(') + shownName + QLatin1Char(')'));

        // The same runner is then checked in the table's labels and activity cells.
        panel.setMode(RunnerStatusPanelMode::Focus);
        QCOMPARE(panel.rows()->rows().size(), 1);
        QWidget *row = panel.rows()->rows().first();
        QCOMPARE(ShownText::ofAutoText(row->findChild<QWidget *>(QStringLiteral("labelsCell"))->toolTip()),
                 shownLabel);
        QCOMPARE(ShownText::ofAutoText(row->findChild<QWidget *>(QStringLiteral("activityCell"))->toolTip()),
                 QStringLiteral("Job: ") + shownJob + QStringLiteral("\nStatus: in_progress"));
        bool nameShown = false;
        // The name cell is found by its raw text, and its displayed text must be the substituted
        // name elided to the cell's width.
        for (const ElidedLabel *cell : row->findChildren<ElidedLabel *>()) {
            QVERIFY2(!ShownText::hasDirectionalControl(cell->displayedText()), qPrintable(cell->text()));
            if (cell->text() == name) {
                nameShown = true;
                QCOMPARE(cell->displayedText(),
                         cell->fontMetrics().elidedText(shownName, cell->elideMode(), cell->width()));
            }
        }
        QVERIFY(nameShown);
    }

    void mainViewKeepsThePanelAcrossFocus()
    {
        // The factory makes MainView build this panel, in focus or summary mode as asked.
        MainView::setRunnerPanelFactory([](RunnerMonitor *monitor, bool focus, std::function<void()> open,
                                           std::function<void()> close, QWidget *parent) -> QWidget * {
            return new RunnerStatusPanelView(
                monitor, focus ? RunnerStatusPanelMode::Focus : RunnerStatusPanelMode::Summary,
                std::numeric_limits<qreal>::infinity(), open, close, parent);
        });
        Monitor m({ runner(1, "a", true, true), runner(2, "b", true, false) });
        // A scanner with no repositories whose issue refresh is always skipped, so only the runner
        // panel matters here.
        RepositoryScanner scanner(
            AppConfiguration(), false, [](const QString &) { return std::nullopt; },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5, 0,
            RepositoryScanner::Timing());
        // Configuration changes made below are not written to disk.
        scanner.setPersistsConfiguration(false);
        MainView view(&scanner, m.monitor.get(), nullptr, true, false);
        view.resize(1200, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *panel = qobject_cast<RunnerStatusPanelView *>(view.runnerPanel());
        QVERIFY(panel);
        QCOMPARE(panel->mode(), RunnerStatusPanelMode::Summary);

        // Clicking the title switches MainView to runner focus and reuses the same panel object in
        // focus mode.
        click(panel->titleButton());
        QTRY_VERIFY(view.showRunnerFocus());
        QVERIFY(view.runnerPanel() == panel);
        QCOMPARE(panel->mode(), RunnerStatusPanelMode::Focus);
        click(panel->filterBar()->chip(QStringLiteral("Busy")));
        click(panel->titleButton());
        QTRY_VERIFY(!view.showRunnerFocus());
        QCOMPARE(panel->mode(), RunnerStatusPanelMode::Summary);
        // Back in focus the Busy filter is still selected, because the panel kept its state.
        view.setShowRunnerFocus(true);
        QVERIFY(panel->filterBar()->chip(QStringLiteral("Busy"))->isSelected());
        // The table takes the height between toolbar and status bar.
        QTRY_VERIFY(panel->tableScrollArea()->height() > 400);

        // Monitoring off and on: a new panel with fresh state.
        AppConfiguration configuration = scanner.configuration();
        configuration.showRunnerMonitoring = false;
        scanner.setConfiguration(configuration);
        QVERIFY(!view.runnerPanel());
        configuration.showRunnerMonitoring = true;
        scanner.setConfiguration(configuration);
        panel = qobject_cast<RunnerStatusPanelView *>(view.runnerPanel());
        QVERIFY(panel);
        QCOMPARE(panel->mode(), RunnerStatusPanelMode::Summary);
        QVERIFY(!panel->state().filtersActive());
        // Resets the factory so tests run after this one use MainView's default.
        MainView::setRunnerPanelFactory({});
    }

    void refreshIntervalTooltipFollowsTheApiBudget()
    {
        // One budget is shared by the scan handler that spends it and the monitor that reads it.
        auto budget = std::make_shared<RunnerApiBudget>();
        RunnerScanner::Tools tools;
        tools.ghCandidates = {};
        tools.systemdRunning = [] {
            return false;
        };
        // Every gh call succeeds with an empty runner list, so each scan spends exactly one call
        // per repository.
        tools.runner = [](const QString &, const QStringList &) {
            CommandResult result;
            result.terminationStatus = 0;
            result.standardOutput = QStringLiteral("{\"total_count\":0,\"runners\":[]}");
            return result;
        };
        QStringList slugs;
        // Fifty repositories make a tick cost 50 calls.
        for (int i = 0; i < 50; ++i)
            slugs.append(QStringLiteral("acme/r%1").arg(i));
        AppConfiguration configuration;
        configuration.runnerRefreshIntervalSeconds = 10;
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        dependencies.cacheLoader = nullptr;
        dependencies.cacheSaver = nullptr;
        dependencies.cacheClearer = nullptr;
        dependencies.apiBudget = budget;
        dependencies.scanHandler = RunnerMonitor::budgetedScanHandler(budget, tools);
        dependencies.slugResolver = [slugs](const AppConfiguration &) {
            return slugs;
        };
        // The getter captures configuration by reference and reads it on every call.
        RunnerMonitor monitor([&configuration] { return configuration; }, dependencies);
        RunnerStatusPanelView panel(&monitor, RunnerStatusPanelMode::Summary);

        // Before the first scan finishes, the tooltip shows the configured 10 seconds.
        monitor.restartMonitoring();
        QCOMPARE(panel.lastRefreshLabel()->toolTip(), QStringLiteral("Checks every 10 sec"));
        // Once the first scan has charged the budget, 1,000 calls an hour at 50 a tick allow 20
        // ticks, one every 3 minutes, instead of one every 10 seconds.
        QTRY_VERIFY(!monitor.isRefreshing());
        // 50 calls a tick, at most 1,000 an hour.
        QCOMPARE(panel.lastRefreshLabel()->toolTip(),
                 QStringLiteral("Checks every 3 min, stretched to stay within the GitHub API budget"));
    }
};

// Runs the test class; the moc include that follows provides the meta-object code for the Q_OBJECT
// class defined in this source file.
QUORVANE_TEST_MAIN(TestRunnerStatusPanelView)
#include "tst_runnerstatuspanelview.moc"
