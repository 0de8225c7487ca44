/*
 * Tests the status bar widget by building a scanner over fixed repository snapshots, running one
 * scan and placing a StatusBar over that scanner and a runner monitor. The bar's clock is a lambda
 * that reads the `m_now` member, so a test moves time by changing `m_now` rather than waiting. The
 * checks cover the visible label texts and the tooltip, the choice of Full, Reduced or Compact row
 * by width, ages advanced by the refresh timer, and the reaction to new scanner data and to the
 * domain mode. They also cover a bar with no sources and the pill shown when the file watch limit
 * cuts live refresh short. `makeBar` sets the members each test relies on and must run first.
 */
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/main/StatusBar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

using R = RepositoryBuilder;

// This text is the last label of the Full row and the last line of the tooltip.
const QString kVersion = QStringLiteral("v0.1.0 (0) \u2022 build 2024-03-05 14:07:09");

// A scanner that never scans by itself and whose git scan hands out fixed snapshots.
std::unique_ptr<RepositoryScanner> makeScanner(const QList<GitRepository> &snapshots)
{
    AppConfiguration configuration;
    QHash<QString, GitRepository> byPath;
    // Each snapshot's path goes into the configuration and into the lookup that the git-scan
    // lambda answers from.
    for (const GitRepository &repo : snapshots) {
        configuration.repoPaths.append(repo.path());
        byPath.insert(repo.path(), repo);
    }
    RepositoryScanner::Timing timing;
    // A short queue delay lets the manual refresh start almost at once.
    timing.queuedRequestDelay = 0.01;
    auto scanner = std::make_unique<RepositoryScanner>(
        configuration, false,
        [byPath](const QString &path) -> std::optional<GitRepository> { return byPath.value(path); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
        timing);
    scanner->setPersistsConfiguration(false);
    return scanner;
}

void scanOnce(RepositoryScanner &scanner)
{
    scanner.requestRefresh({ RepositoryRefreshTrigger::Manual, false, true, false, false });
    // Waits up to 20 s until the scan has finished and recorded its time.
    QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning() && scanner.lastScan().has_value(), 20000);
    // Issue counts are known once every issue fetch has answered.
    const auto awaitsIssues = [&scanner] {
        const QList<GitRepository> repositories = scanner.repositories();
        return std::any_of(repositories.cbegin(), repositories.cend(),
                           [](const GitRepository &repo) { return repo.issuesNotYetFetched(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!awaitsIssues(), 20000);
}

// The texts of the row on show, in row order.
QStringList shownTexts(const StatusBar &bar)
{
    QStringList texts;
    for (const QLabel *label : bar.findChildren<QLabel *>()) {
        // Hidden labels and labels with empty text are skipped, so pills that go away drop out of
        // the list.
        if (label->isVisibleTo(&bar) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

QString shownText(const StatusBar &bar, const QString &objectName)
{
    // Gives the first visible label with that object name, or an empty string when none is
    // visible.
    for (const QLabel *label : bar.findChildren<QLabel *>(objectName)) {
        if (label->isVisibleTo(&bar))
            return label->text();
    }
    return {};
}

int rowWidth(const StatusBar &bar, StatusBarVariant variant)
{
    // Finds the row whose "variant" property matches and gives its preferred width, or -1 when
    // there is no such row; the tests use these widths as the switch points.
    for (const QWidget *row : bar.findChildren<QWidget *>(QStringLiteral("statusBarRow"))) {
        if (row->property("variant").toInt() == int(variant))
            return row->sizeHint().width();
    }
    return -1;
}

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RepositoryScanner> m_scanner;
    std::unique_ptr<RunnerMonitor> m_runners;
    // Starts at the scan time, so every age begins at "0s ago".
    QDateTime m_now;

    // Three repositories: one with a feature branch, one with an open issue, one clean.
    std::unique_ptr<StatusBar> makeBar()
    {
        // Yields the counts the tests expect: alpha, with its second branch, is the one needing
        // attention, and beta and gamma are healthy.
        m_scanner = makeScanner({ R("alpha").branches({ "main", "topic" }), R("beta"), R("gamma") });
        scanOnce(*m_scanner);
        // The monitor reads the configuration through the scanner each time it asks.
        m_runners = std::make_unique<RunnerMonitor>([this] { return m_scanner->configuration(); });
        m_now = *m_scanner->lastScan();
        auto bar = std::make_unique<StatusBar>(m_scanner.get(), m_runners.get());
        bar->setClock([this] { return m_now; });
        bar->setVersionLabel(kVersion);
        return bar;
    }

private Q_SLOTS:
    void showsTheFullRowWhenItFits();
    void fallsBackToReducedThenCompact();
    void agesMoveOnTheRefreshTimer();
    void followsScannerChangesAndTheDomain();
    void worksWithoutSources();
    void watchLimitIsToldWithHowToRaiseIt();
};

void TestStatusBar::showsTheFullRowWhenItFits()
{
    std::unique_ptr<StatusBar> bar = makeBar();
    // Five minutes on, plus a refresh, gives "Last scan: 5m ago".
    m_now = m_now.addSecs(5 * 60);
    bar->refresh();
    // 1600 pixels is wide enough for the Full row.
    bar->resize(1600, bar->sizeHint().height());
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));

    QCOMPARE(bar->currentVariant(), StatusBarVariant::Full);
    QCOMPARE(shownTexts(*bar),
             QStringList({ "2 healthy", "1 needs attention", "Git 1", "Issues 0", "Deps 0",
                           "Last scan: 5m ago", kVersion }));
    // The tooltip holds the same texts, one per line.
    QCOMPARE(bar->toolTip(),
             QStringList({ "2 healthy", "1 needs attention", "Git 1", "Issues 0", "Deps 0",
                           "Last scan: 5m ago", kVersion })
                 .join(QLatin1Char('\n')));
    QVERIFY(bar->sizeHint().width() >= rowWidth(*bar, StatusBarVariant::Full));
}

void TestStatusBar::fallsBackToReducedThenCompact()
{
    std::unique_ptr<StatusBar> bar = makeBar();
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    // Row widths leave out the bar's margins, so the switch points are row width plus margins.
    const int margins = bar->contentsMargins().left() + bar->contentsMargins().right();
    const int full = rowWidth(*bar, StatusBarVariant::Full);
    const int reduced = rowWidth(*bar, StatusBarVariant::Reduced);
    QVERIFY2(reduced < full, qPrintable(QStringLiteral("%1 < %2").arg(reduced).arg(full)));
    const int height = bar->sizeHint().height();

    bar->resize(full + margins, height);
    QCOMPARE(bar->currentVariant(), StatusBarVariant::Full);
    // One pixel too narrow for Full drops the age and version labels.
    bar->resize(full + margins - 1, height);
    QCOMPARE(bar->currentVariant(), StatusBarVariant::Reduced);
    QCOMPARE(shownTexts(*bar),
             QStringList({ "2 healthy", "1 needs attention", "Git 1", "Issues 0", "Deps 0" }));
    bar->resize(reduced + margins, height);
    QCOMPARE(bar->currentVariant(), StatusBarVariant::Reduced);
    bar->resize(reduced + margins - 1, height);
    // The Compact row keeps only the numbers.
    QCOMPARE(bar->currentVariant(), StatusBarVariant::Compact);
    QCOMPARE(shownTexts(*bar), QStringList({ "2", "1", "1", "0", "0" }));
    // Too narrow even for the compact row: still the compact row.
    bar->resize(20, height);
    QCOMPARE(bar->currentVariant(), StatusBarVariant::Compact);
    // The minimum width is below the Reduced switch point, so a layout can shrink the bar to
    // Compact.
    QVERIFY(bar->minimumSizeHint().width() < reduced + margins);
    // The tooltip does not depend on the variant.
    QVERIFY(bar->toolTip().startsWith(QStringLiteral("2 healthy\n1 needs attention\n")));
}

void TestStatusBar::agesMoveOnTheRefreshTimer()
{
    std::unique_ptr<StatusBar> bar = makeBar();
    // Ages are redrawn every 30 s by default.
    QCOMPARE(bar->refreshInterval(), 30000ms);
    bar->resize(1600, bar->sizeHint().height());
    bar->show();
    QCOMPARE(shownText(*bar, QStringLiteral("lastScanText")), QStringLiteral("Last scan: 0s ago"));

    // Nothing else changes: only the timer can bring the new age on screen.
    m_now = m_now.addSecs(7 * 60);
    // A 10 ms interval lets QTRY see the timer redraw; seven minutes reads "7m ago", and two hours
    // more reads "2h ago".
    bar->setRefreshInterval(10ms);
    QTRY_COMPARE(shownText(*bar, QStringLiteral("lastScanText")), QStringLiteral("Last scan: 7m ago"));
    QVERIFY(bar->toolTip().contains(QStringLiteral("Last scan: 7m ago")));
    m_now = m_now.addSecs(2 * 3600);
    QTRY_COMPARE(shownText(*bar, QStringLiteral("lastScanText")), QStringLiteral("Last scan: 2h ago"));
}

void TestStatusBar::followsScannerChangesAndTheDomain()
{
    std::unique_ptr<StatusBar> bar = makeBar();
    bar->resize(1600, bar->sizeHint().height());
    bar->show();
    QCOMPARE(bar->content().counts.healthy, 2);

    // alpha now has a change, beta and gamma have an issue each, and delta needs a dependency
    // sync; in the git domain only alpha needs attention, leaving three healthy.
    m_scanner->setRepositories(
        { R("alpha").changes({ "a.txt" }), R("beta").issue("Bug"), R("gamma").issue("Bug"),
          R("delta").dependencies(R::dependencySummary(DependencyHealth::SyncNeeded)) });
    // Only the first five texts are compared, since the age and version follow them.
    QCOMPARE(shownTexts(*bar).mid(0, 5),
             QStringList({ "3 healthy", "1 needs attention", "Git 1", "Issues 2", "Deps 1 \u00b7 Sync 1" }));

    // In the issues domain, beta and gamma need attention while alpha and delta count as healthy.
    bar->setDomainMode(MainViewModes::DomainMode::Issues);
    QCOMPARE(shownTexts(*bar).mid(0, 5),
             QStringList({ "2 healthy", "2 need attention", "Git 1", "Issues 2", "Deps 1 \u00b7 Sync 1" }));

    // All clean: the attention pill goes away.
    m_scanner->setRepositories({ R("alpha") });
    QCOMPARE(shownTexts(*bar).mid(0, 4), QStringList({ "1 healthy", "Git 0", "Issues 0", "Deps 0" }));
}

void TestStatusBar::worksWithoutSources()
{
    // With no scanner and no runner monitor, every count is zero.
    StatusBar bar(nullptr, nullptr);
    bar.resize(1600, bar.sizeHint().height());
    bar.show();
    QCOMPARE(bar.currentVariant(), StatusBarVariant::Full);
    QCOMPARE(shownTexts(bar), QStringList({ "0 healthy", "Git 0", "Issues 0", "Deps 0" }));
    // The tooltip keeps the "0 need attention" line that the row hides, and it ends in a newline
    // after "Deps 0".
    QCOMPARE(bar.toolTip(), QStringLiteral("0 healthy\n0 need attention\nGit 0\nIssues 0\nDeps 0\n"));
}

// Live refresh that the system's watch limit cut short is said on the bar, with the setting that
// limits it and how to raise it, not only in the log.
void TestStatusBar::watchLimitIsToldWithHowToRaiseIt()
{
    // Two repositories, each with nested folders, under a watch cap of 3, so the watcher cannot
    // cover them all.
    QTemporaryDir dir;
    AppConfiguration configuration;
    QHash<QString, GitRepository> byPath;
    for (const QString &name : { QStringLiteral("alpha"), QStringLiteral("beta") }) {
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(path + QStringLiteral("/.git/refs")));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/src/deep")));
        configuration.repoPaths.append(path);
        byPath.insert(path, R(name, path));
    }
    configuration.showIssues = false;
    configuration.scanIntervalMinutes = 0;
    RepositoryScanner::Timing timing;
    timing.queuedRequestDelay = 0.01;
    timing.fileWatchMaxWatches = 3;
    RepositoryScanner scanner(
        configuration, true,
        [byPath](const QString &path) -> std::optional<GitRepository> { return byPath.value(path); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
        timing);
    scanner.setPersistsConfiguration(false);
    StatusBar bar(&scanner, nullptr);
    bar.resize(1600, bar.sizeHint().height());
    bar.show();

    // Waits until the scanner reports the limited count, which must equal the cap.
    QTRY_VERIFY_WITH_TIMEOUT(scanner.fileWatchLimitWatchedCount().has_value(), 20000);
    QCOMPARE(*scanner.fileWatchLimitWatchedCount(), 3);
    QTRY_VERIFY(shownTexts(bar).contains(QStringLiteral("Live refresh partial")));
    const QWidget *pill = nullptr;
    // Picks the visible pill whose tooltip names the kernel setting.
    for (const QWidget *candidate : bar.findChildren<QWidget *>(QStringLiteral("statusPill"))) {
        if (candidate->isVisibleTo(&bar) && candidate->toolTip().contains(QLatin1String("max_user_watches")))
            pill = candidate;
    }
    QVERIFY(pill);
    for (const QString &part : { QStringLiteral("covers only part of the repositories"),
                                 QStringLiteral("fs.inotify.max_user_watches"), QStringLiteral("sudo sysctl"),
                                 QStringLiteral("/etc/sysctl.d/") })
        QVERIFY2(pill->toolTip().contains(part), qPrintable(pill->toolTip()));
    // The bar's own tooltip carries the pill's full text.
    QVERIFY(bar.toolTip().contains(pill->toolTip()));
}

QUORVANE_TEST_MAIN(TestStatusBar)

#include "tst_statusbar.moc"
