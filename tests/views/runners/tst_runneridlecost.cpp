#include "common/GhStub.h"
#include "common/GitFixture.h"
#include "common/OffscreenScreen.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/runners/RunnerMonitor.h"
#include "services/runners/RunnerScanner.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/main/MainView.h"
#include "views/runners/RunnerStatusPanelRows.h"
#include "views/runners/RunnerStatusPanelView.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

// What runner monitoring costs while the app sits idle with the runner table open: each timer
// tick resolves the slugs once and scans once, no git runs after the first tick, and nothing runs
// between ticks.

namespace {

const bool screenSized = [] {
    useOffscreenScreenSize(1600, 1000);
    return true;
}();

// Ten configured seconds pass in 300 ms.
constexpr int millisecondsPerSecond = 30;

} // namespace

class TestRunnerIdleCost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneResolutionAndOneScanPerTick()
    {
        QTemporaryDir logDir;
        const QString log = ScanLogProbe::useFreshLog(logDir.path());
        GitFixture onGitHub(QStringLiteral("web"));
        onGitHub.git({ "remote", "set-url", "origin", "https://github.com/acme/web.git" });
        GitFixture withoutOrigin(QStringLiteral("scratch"));
        withoutOrigin.git({ "remote", "remove", "origin" });

        GhStub gh;
        gh.reply(GhStub::apiKey(QStringLiteral("repos/acme/web/actions/runners")),
                 "{\"total_count\":1,\"runners\":[{\"id\":1,\"name\":\"ci-1\",\"os\":\"Linux\","
                 "\"status\":\"online\",\"busy\":false,\"labels\":[]}]}");

        AppConfiguration configuration;
        configuration.scanDirectories.clear();
        configuration.repoPaths = { onGitHub.path(), withoutOrigin.path() };
        configuration.runnerRefreshIntervalSeconds = 10;
        RepositoryScanner scanner(
            configuration, false, [](const QString &) { return std::nullopt; },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5, 0,
            RepositoryScanner::Timing());
        scanner.setPersistsConfiguration(false);

        auto resolutions = std::make_shared<std::atomic<int>>(0);
        auto scans = std::make_shared<std::atomic<int>>(0);
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        dependencies.millisecondsPerSecond = millisecondsPerSecond;
        dependencies.cacheLoader = nullptr;
        const RunnerMonitor::SlugResolver resolve = RunnerMonitor::defaultSlugResolver();
        dependencies.slugResolver = [resolve, resolutions](const AppConfiguration &c) {
            ++*resolutions;
            return resolve(c);
        };
        RunnerScanner::Tools tools;
        tools.ghCandidates = { gh.executable() };
        tools.systemdRunning = [] {
            return false;
        };
        dependencies.scanHandler
            = [tools, scans](const QStringList &slugs, const std::optional<QString> &prefix) {
                  ++*scans;
                  return RunnerScanner::scan(slugs, prefix, tools);
              };
        RunnerMonitor monitor([&scanner] { return scanner.configuration(); }, dependencies);
        // Also on an early return: no scan may outlive the fixtures it uses.
        const auto settle = qScopeGuard([] {
            MainView::setRunnerPanelFactory({});
            BackgroundTasks::waitForAll();
        });

        MainView::setRunnerPanelFactory([](RunnerMonitor *m, bool focus, std::function<void()> open,
                                           std::function<void()> close, QWidget *parent) -> QWidget * {
            return new RunnerStatusPanelView(
                m, focus ? RunnerStatusPanelMode::Focus : RunnerStatusPanelMode::Summary,
                std::numeric_limits<qreal>::infinity(), open, close, parent);
        });
        auto view = std::make_unique<MainView>(&scanner, &monitor, nullptr, true, false);
        view->setShowRunnerFocus(true);
        view->resize(1200, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

        monitor.restartMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.runners().isEmpty(), 20000);
        auto *panel = qobject_cast<RunnerStatusPanelView *>(view->runnerPanel());
        QVERIFY(panel && panel->rows());
        const RunnerStatusPanelRows *table = panel->rows();

        QTRY_VERIFY_WITH_TIMEOUT(scans->load() >= 4, 30000);
        // Stop the timer without a further refresh, then let the last tick finish.
        AppConfiguration idle = scanner.configuration();
        idle.runnerRefreshIntervalSeconds = 0;
        scanner.setConfiguration(idle);
        monitor.startPeriodicRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRefreshing(), 20000);
        QCoreApplication::processEvents();

        const int ticks = scans->load();
        QCOMPARE(resolutions->load(), ticks);
        // One runner list per scan; no job lookup without a busy runner; nothing else.
        QCOMPARE(gh.runCount(), ticks);
        // Unchanged runners leave the table as it was built.
        QVERIFY(panel->rows() == table);

        // Each origin is asked once: a repository without origin fails (and is logged) once, and
        // its unchanged config answers every later tick.
        const QStringList messages = ScanLogProbe::messages(log);
        const QString missing = QStringLiteral("git remote get-url origin at ") + withoutOrigin.path();
        const auto count = [&messages](const QString &needle) {
            return int(std::count_if(messages.cbegin(), messages.cend(),
                                     [&needle](const QString &m) { return m.contains(needle); }));
        };
        QCOMPARE(count(missing), 1);
        QCOMPARE(count(onGitHub.path()), 0);
    }
};

QUORVANE_TEST_MAIN(TestRunnerIdleCost)
#include "tst_runneridlecost.moc"
