/*
 * Renders the main view with its runner panel over a fixed fleet, checks the badge counts and
 * table shape, then saves a picture of each state. A Fleet sets up three things before its
 * constructor returns. First, a stub gh with canned runner, run and job replies. Second, a scanner
 * holding three builder repositories. Third, a monitor whose scan handler runs the real runner
 * scan with canned systemctl and ps output, and which has finished one forced refresh. Each data
 * row of shots builds its own Fleet, so no runner state carries from one row to the next.
 * initTestCase installs the panel factory MainView uses, and cleanupTestCase clears it.
 */
#include "common/GhStub.h"
#include "common/OffscreenScreen.h"
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/runners/RunnerMonitor.h"
#include "services/runners/RunnerScanner.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/QuorvaneStyle.h"
#include "views/common/StatusBadge.h"
#include "views/main/MainView.h"
#include "views/runners/RunnerStatusPanelRows.h"
#include "views/runners/RunnerStatusPanelView.h"

#include <QDir>
#include <QScrollArea>
#include <QtTest>

#include <memory>

// The main view with the runner panel over a realistic fleet, as the user sees it: the real
// runner scan against a stub gh (eight runners on three hosts, two busy, one offline) with
// canned service and process tables. Each state is grabbed; with QUORVANE_SHOTS_DIR set the
// pictures are kept there as runners-<name>.png for a look by eye.

namespace {

// Runs during static initialisation, ahead of the test main, so every view in this file is laid
// out on the same 1600 by 1000 offscreen screen.
const bool screenSized = [] {
    useOffscreenScreenSize(1600, 1000);
    return true;
}();

// Builds the stub key for a slug's runner list, e.g. owner/repo gives the key for
// repos/owner/repo/actions/runners.
QString runnersKey(const QString &slug)
{
    return GhStub::apiKey(QLatin1String("repos/") + slug + QLatin1String("/actions/runners"));
}

// Builds one runner object as JSON text: online maps to status online or offline, and busy maps to
// a JSON bool. labels is split on commas, and each piece becomes a name object in the same order.
// An empty labels string still yields one label with an empty name, since splitting an empty array
// returns one empty piece.
QByteArray runnerJson(int id, const char *name, bool online, bool busy, const char *labels)
{
    QByteArray labelObjects;
    for (const QByteArray &label : QByteArray(labels).split(',')) {
        // The comma goes in before every label but the first, so the array has no leading or
        // trailing comma.
        if (!labelObjects.isEmpty())
            labelObjects += ',';
        labelObjects += "{\"name\":\"" + label + "\"}";
    }
    return QStringLiteral(
               "{\"id\":%1,\"name\":\"%2\",\"os\":\"Linux\",\"status\":\"%3\",\"busy\":%4,\"labels\":[%5]}")
        .arg(id)
        .arg(QLatin1String(name), online ? QStringLiteral("online") : QStringLiteral("offline"),
             busy ? QStringLiteral("true") : QStringLiteral("false"), QString::fromUtf8(labelObjects))
        .toUtf8();
}

// Owns the gh stub, scanner and monitor for one data row; the monitor reads its configuration
// through the scanner, so the scanner must outlive it.
struct Fleet
{
    GhStub gh;
    std::unique_ptr<RepositoryScanner> scanner;
    std::unique_ptr<RunnerMonitor> monitor;

    Fleet()
    {
        // Six runners for the web repository: five online, two of them busy, one offline. With the
        // two online ops runners, that makes the 7/8 online and 2 busy checked in shots.
        gh.reply(runnersKey(QStringLiteral("acme/web")),
                 "{\"total_count\":6,\"runners\":["
                     + runnerJson(11, "orvik-ci-1", true, true, "self-hosted,Linux,X64,orvik,build") + ','
                     + runnerJson(12, "orvik-ci-2", true, false, "self-hosted,Linux,X64,orvik,test") + ','
                     + runnerJson(13, "orvik-deploy", true, false, "self-hosted,orvik,deploy") + ','
                     + runnerJson(21, "pellan-ci-1", true, true, "self-hosted,macOS,pellan,ci") + ','
                     + runnerJson(22, "pellan-lint", true, false, "self-hosted,pellan,lint") + ','
                     + runnerJson(23, "pellan-release", false, false, "self-hosted,pellan,release,production")
                     + "]}");
        gh.reply(runnersKey(QStringLiteral("acme/ops")),
                 "{\"total_count\":2,\"runners\":["
                     + runnerJson(31, "nas-backup", true, false, "self-hosted,nas") + ','
                     + runnerJson(32, "nas-builder", true, false, "self-hosted,nas,build") + "]}");
        // One in-progress run for web whose jobs each name one of the two busy web runners in
        // runner_name, so both busy rows have job details to show.
        gh.reply(GhStub::apiKey(QStringLiteral("repos/acme/web/actions/runs?status=in_progress&per_page=12")),
                 "{\"workflow_runs\":[{\"id\":5,\"name\":\"CI\",\"display_title\":\"Nightly build\","
                 "\"html_url\":\"https://github.com/acme/web/actions/runs/5\"}]}");
        gh.reply(GhStub::apiKey(QStringLiteral("repos/acme/web/actions/runs/5/jobs?per_page=100")),
                 "{\"jobs\":[{\"name\":\"unit-tests "
                 "(linux)\",\"status\":\"in_progress\",\"runner_name\":\"orvik-ci-1\","
                 "\"started_at\":\"2026-12-15T01:02:03Z\","
                 "\"html_url\":\"https://github.com/acme/web/actions/runs/5/job/9\"},"
                 "{\"name\":\"package\",\"status\":\"in_progress\",\"runner_name\":\"pellan-ci-1\"}]}");
        // The ops repository has no run in progress, so its reply is an empty run list.
        gh.reply(GhStub::apiKey(QStringLiteral("repos/acme/ops/actions/runs?status=in_progress&per_page=12")),
                 "{\"workflow_runs\":[]}");

        // Three builder repositories; only their paths enter the configuration, while
        // setRepositories below hands the scanner the built repositories directly.
        QList<GitRepository> repos {
            RepositoryBuilder(QStringLiteral("web")).changes({ QStringLiteral("src/app.ts") }),
            RepositoryBuilder(QStringLiteral("ops")),
            RepositoryBuilder(QStringLiteral("docs")).issue(QStringLiteral("Broken link")),
        };
        AppConfiguration configuration;
        configuration.scanDirectories.clear();
        configuration.runnerRepoSlugs = { QStringLiteral("acme/web"), QStringLiteral("acme/ops") };
        // No periodic interval, so the only scan is the forced refresh at the end of the
        // constructor and each grab sees the same data.
        configuration.runnerRefreshIntervalSeconds = 0;
        for (const GitRepository &repo : repos)
            configuration.repoPaths.append(repo.path());
        scanner = std::make_unique<RepositoryScanner>(
            configuration, false, [](const QString &) { return std::nullopt; },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5, 0,
            RepositoryScanner::Timing());
        scanner->setPersistsConfiguration(false);
        scanner->setRepositories(repos);

        RunnerScanner::Tools tools;
        tools.ghCandidates = { gh.executable() };
        // Unlike the settings fixture, systemd counts as running here, which pairs with the canned
        // systemctl output below.
        tools.systemdRunning = [] {
            return true;
        };
        // Canned command runner: an executable ending in systemctl or ps gets fixed output with
        // status 0. Anything else, such as the gh stub, runs for real from the home directory,
        // with 10 as the last argument.
        tools.runner = [](const QString &executable, const QStringList &args) {
            CommandResult result;
            result.terminationStatus = 0;
            if (executable.endsWith(QLatin1String("systemctl"))) {
                // Three unit records separated by blank lines; the last one has MainPID 0, so only
                // the first two point at processes.
                result.standardOutput
                    = QStringLiteral("Id=actions.runner.acme-web.orvik-ci-1.service\nMainPID=4100\n\n"
                                     "Id=actions.runner.acme-web.orvik-ci-2.service\nMainPID=4200\n\n"
                                     "Id=actions.runner.acme-web.orvik-deploy.service\nMainPID=0\n");
                return result;
            }
            if (executable.endsWith(QLatin1String("ps"))) {
                // Process table rows for the two nonzero MainPIDs above, plus 4101, whose second
                // column names 4100 as its parent.
                result.standardOutput = QStringLiteral("4100 1 38.4 524288\n4101 4100 8.2 262144\n"
                                                       "4200 1 0.3 98304\n");
                return result;
            }
            return runCommand(executable, args, QDir::homePath(), 10);
        };
        RunnerMonitor::Dependencies dependencies;
        dependencies.autoStart = false;
        dependencies.cacheLoader = nullptr;
        dependencies.scanHandler = [tools](const QStringList &slugs, const std::optional<QString> &prefix) {
            return RunnerScanner::scan(slugs, prefix, tools);
        };
        // A raw pointer is captured so the monitor always reads the scanner's current
        // configuration; the destructor resets the monitor first, so the pointer never dangles.
        RepositoryScanner *s = scanner.get();
        monitor = std::make_unique<RunnerMonitor>([s] { return s->configuration(); }, dependencies);
        // Forces a scan and waits until it ends, so the Fleet is populated when shots starts
        // checking. A QTRY failure here is recorded, but it returns only from this constructor.
        monitor->refreshNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isRefreshing(), 20000);
    }

    // Destroys the monitor, then waits for every background task, so no scan is still using gh or
    // the scanner when they are destroyed after this body.
    ~Fleet()
    {
        monitor.reset();
        BackgroundTasks::waitForAll();
    }
};

} // namespace

class TestRunnerPanelShots : public QObject
{
    Q_OBJECT

private:
    // Fallback output directory when no shots directory is set; QTemporaryDir removes it, with the
    // pictures, when the test object goes away.
    QTemporaryDir m_fallback;

    // Processes pending events so the latest layout and paint reach the grab, then writes
    // runners-<name>.png to the shots directory or the fallback. A failed QVERIFY here returns
    // from save only, but it is still recorded against the running row.
    void save(QWidget *view, const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage image = view->grab().toImage();
        QVERIFY(!image.isNull());
        QString dir = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
        if (dir.isEmpty())
            dir = m_fallback.path();
        QDir().mkpath(dir);
        QVERIFY(image.save(QDir(dir).filePath(QLatin1String("runners-") + name + QLatin1String(".png"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Applies the app style first, so the grabs show the styled look rather than the platform
        // default.
        QuorvaneStyle::apply(*qApp);
        // Installs the factory MainView calls for its runner panel: focus selects Focus or Summary
        // mode, and open and close are passed through unchanged.
        MainView::setRunnerPanelFactory([](RunnerMonitor *monitor, bool focus, std::function<void()> open,
                                           std::function<void()> close, QWidget *parent) -> QWidget * {
            return new RunnerStatusPanelView(
                monitor, focus ? RunnerStatusPanelMode::Focus : RunnerStatusPanelMode::Summary,
                std::numeric_limits<qreal>::infinity(), open, close, parent);
        });
    }

    // Clears the factory installed in initTestCase so it does not outlive this test object.
    void cleanupTestCase() { MainView::setRunnerPanelFactory({}); }

    // Each of the two widths, 1500 and 640, is shown in both summary and focus mode; the row tag
    // later names the saved picture.
    void shots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("focus");
        QTest::newRow("summary-wide") << 1500 << false;
        QTest::newRow("focus-wide") << 1500 << true;
        QTest::newRow("summary-narrow") << 640 << false;
        QTest::newRow("focus-narrow") << 640 << true;
    }

    void shots()
    {
        QFETCH(int, width);
        QFETCH(bool, focus);
        // Every row builds a fresh Fleet, already refreshed once, so the counts below do not
        // depend on earlier rows.
        Fleet fleet;
        QCOMPARE(fleet.monitor->errors(), QStringList());
        // 8 = six web runners plus two ops runners, with no errors from either runner list.
        QCOMPARE(fleet.monitor->runners().size(), 8);

        MainView view(fleet.scanner.get(), fleet.monitor.get(), nullptr, true, false);
        view.resize(width, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Focus is switched only after the window is exposed at the row's width, so the panel is
        // rebuilt in its final size.
        view.setShowRunnerFocus(focus);
        auto *panel = qobject_cast<RunnerStatusPanelView *>(view.runnerPanel());
        QVERIFY(panel);
        // 7/8 counts every runner except the single offline web runner; 2 counts the two busy web
        // runners.
        QCOMPARE(panel->onlineBadge()->value(), QStringLiteral("7/8"));
        QCOMPARE(panel->busyBadge()->value(), QStringLiteral("2"));
        if (focus) {
            // Focus mode shows the full table: 3 section headers over all 8 rows.
            QCOMPARE(panel->rows()->sectionHeaders().size(), 3);
            QCOMPARE(panel->rows()->rows().size(), 8);
            // Nothing is cut off: a narrow window scrolls the table sideways.
            QTRY_VERIFY(panel->rows()->width() >= panel->rows()->minimumSizeHint().width());
        }
        // The data tag names the file; e.g. the focus-narrow row writes runners-focus-narrow.png.
        save(&view, QTest::currentDataTag());
    }
};

QUORVANE_TEST_MAIN(TestRunnerPanelShots)
#include "tst_runnerpanelshots.moc"
