/*
 * Tests RunnerScanner, which lists self-hosted runners for each repository slug through gh api and
 * joins them with service state from systemctl and CPU and memory from ps. Also tests
 * RunnerApiBudget, which counts the API calls a scan makes, widens the polling interval to match
 * and pauses scanning after a rate limit. ScanTools wires a stub gh executable for API answers and
 * gives canned, counted replies for systemctl and ps; every other command is really run.
 */
#include "common/GhRunnerReplies.h"
#include "common/GhStub.h"
#include "common/TestHome.h"
#include "services/runners/RunnerApiBudget.h"
#include "services/runners/RunnerScanner.h"

#include <QDir>
#include <QtTest>

using GhRunnerReplies::runnersKey;

namespace {

// total_count never matches the array length, and the scans report the array's entries regardless.
QByteArray runnersJson(const QByteArray &runners)
{
    return "{\"total_count\": 9, \"runners\": [" + runners + "]}";
}

// labels is spliced into the array unescaped, so callers pass ready-made JSON objects.
QByteArray runnerJson(int id, const char *name, const char *status, bool busy, const char *labels = "")
{
    return QStringLiteral(R"({"id":%1,"name":"%2","os":"Linux","status":"%3","busy":%4,"labels":[%5]})")
        .arg(id)
        .arg(QLatin1String(name), QLatin1String(status),
             busy ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(labels))
        .toUtf8();
}

// The real stub gh for gh; canned answers for systemctl and ps, which are counted.
struct ScanTools
{
    GhStub gh;
    QString systemctlOutput;
    QString psOutput;
    int systemctlRuns = 0;
    int psRuns = 0;

    RunnerScanner::Tools tools()
    {
        RunnerScanner::Tools tools;
        // The first candidate does not exist, so the scanner has to move on to the stub.
        tools.ghCandidates = { QDir::home().filePath(QStringLiteral("missing/gh")), gh.executable() };
        tools.systemdRunning = [] {
            return true;
        };
        tools.runner = [this](const QString &executable, const QStringList &args) {
            CommandResult result;
            if (executable.endsWith(QLatin1String("systemctl"))) {
                ++systemctlRuns;
                result.terminationStatus = 0;
                result.standardOutput = systemctlOutput;
                return result;
            }
            if (executable.endsWith(QLatin1String("/ps")) || executable == QLatin1String("ps")) {
                ++psRuns;
                result.terminationStatus = 0;
                result.standardOutput = psOutput;
                return result;
            }
            // Anything else, the stub gh included, is passed to runCommand for real.
            return runCommand(executable, args, QDir::homePath(), 10);
        };
        return tools;
    }
};

} // namespace

class TestRunnerScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankSlugsRunNothing()
    {
        ScanTools t;
        // Slugs that trim to nothing are not even reported as skipped, unlike a malformed one.
        const GitHubRunnerScanResult result = RunnerScanner::scan({ " ", "", "\n" }, std::nullopt, t.tools());
        QVERIFY(result.runners().isEmpty());
        QVERIFY(result.errors().isEmpty());
        QCOMPARE(t.gh.runCount(), 0);
        QCOMPARE(t.systemctlRuns, 0);
    }

    void scansRunnersWithServicesJobsAndUsage()
    {
        ScanTools t;
        t.gh.reply(
            runnersKey("acme/web"),
            runnersJson(runnerJson(2, "ci-zeta", "online", true, R"({"name":"self-hosted"},{"name":"Linux"})")
                        + ',' + runnerJson(1, "ci-alpha", "Online", false) + ','
                        + runnerJson(3, "CI-other", "online", false)));
        // Acme/Web differs from acme/web only by case, yet it is queried and reported as its own
        // repository.
        t.gh.reply(runnersKey("Acme/Web"), runnersJson(runnerJson(7, "ci-x", "offline", false)));
        // The in-progress runs and their jobs are fetched because ci-zeta is busy. Job test names
        // ci-zeta as its runner, and this becomes ci-zeta's activity.
        t.gh.reply(GhStub::apiKey("repos/acme/web/actions/runs?status=in_progress&per_page=12"),
                   R"({"workflow_runs":[{"id":5,"name":"CI"}]})");
        t.gh.reply(GhStub::apiKey("repos/acme/web/actions/runs/5/jobs?per_page=100"),
                   R"({"jobs":[{"name":"test","status":"in_progress","runner_name":"ci-zeta"}]})");
        t.gh.fail(runnersKey("acme/gone"), "HTTP 404: Not Found");
        // Service units are named actions.runner. followed by owner-repo and the runner name.
        // MainPID 0 gives ci-alpha no pid.
        t.systemctlOutput = QStringLiteral("Id=actions.runner.acme-web.ci-zeta.service\nMainPID=40\n\n"
                                           "Id=actions.runner.acme-web.ci-alpha.service\nMainPID=0\n");
        // Pid 41 is a child of 40, so ci-zeta's usage sums both: CPU 2.5 + 1.5 = 4.0 and memory
        // 2048 / 1024 = 2.0.
        t.psOutput = QStringLiteral("40 1 2.5 1024\n41 40 1.5 1024\n");

        // The padded slug merges with acme/web, and ../../user is refused without a gh call. The
        // filter is trimmed to ci-, which CI-other does not match because case counts.
        const GitHubRunnerScanResult result
            = RunnerScanner::scan({ " acme/web ", "acme/web", "Acme/Web", "acme/gone", "../../user" },
                                  QStringLiteral("  ci-  "), t.tools());

        QCOMPARE(result.errors(),
                 (QStringList { QStringLiteral("gh api failed for acme/gone: HTTP 404: Not Found"),
                                QStringLiteral("gh api skipped for ../../user: not an owner/repo name") }));
        // The repositories whose runners are unknown; the others answered.
        QCOMPARE(result.failedRepoSlugs(), (QStringList { "acme/gone", "../../user" }));
        QCOMPARE(t.gh.arguments(1), (QStringList { "api", "repos/acme/web/actions/runners" }));
        // One systemctl call and one ps call serve the whole scan, not one per repository.
        QCOMPARE(t.systemctlRuns, 1);
        QCOMPARE(t.psRuns, 1);

        // Acme/Web sorts before acme/web, and ci-alpha before ci-zeta. ci-alpha's status Online
        // gives false where ci-zeta's online gives true, so that check is case-sensitive. The unit
        // names keep the slug's case.
        const QList<GitHubRunnerStatus> expected {
            GitHubRunnerStatus("Acme/Web", 7, "ci-x", false, false, {}, "actions.runner.Acme-Web.ci-x",
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt),
            GitHubRunnerStatus("acme/web", 1, "ci-alpha", false, false, {},
                               "actions.runner.acme-web.ci-alpha", std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt),
            GitHubRunnerStatus("acme/web", 2, "ci-zeta", true, true, { "self-hosted", "Linux" },
                               "actions.runner.acme-web.ci-zeta", 40, 4.0, 2.0,
                               GitHubRunnerActivity(QStringLiteral("CI"), "test", "in_progress", std::nullopt,
                                                    std::nullopt)),
        };
        QCOMPARE(result.runners(), expected);
    }

    void undecodableListFailsOnlyItsSlug()
    {
        ScanTools t;
        // This runner object lacks busy, so decoding the whole a/one list fails.
        t.gh.reply(runnersKey("a/one"), runnersJson(R"({"id":1,"name":"r","status":"online","labels":[]})"));
        t.gh.reply(runnersKey("a/two"), runnersJson(runnerJson(2, "r", "online", false)));
        const GitHubRunnerScanResult result
            = RunnerScanner::scan({ "a/one", "a/two" }, std::nullopt, t.tools());
        QCOMPARE(result.errors(),
                 QStringList { QStringLiteral("gh api decode failed for a/one: key \"busy\" not found") });
        QCOMPARE(result.runners().size(), 1);
        QCOMPARE(result.runners().first().repoSlug(), QStringLiteral("a/two"));
        QCOMPARE(result.failedRepoSlugs(), QStringList { "a/one" });
        // No listed service has a main pid, so ps is never run.
        QCOMPARE(t.psRuns, 0);
    }

    void budgetStretchesIntervalWithCallsPerTick_data()
    {
        QTest::addColumn<int>("slugs");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("calls");
        QTest::addColumn<qint64>("seconds");
        // The rows fit 3.6 seconds per API call, rounded to a whole second and never below the
        // requested interval. Two calls give 7.2, so 10 stays; three give 10.8, so 11; forty give
        // exactly 144.
        QTest::newRow("two slugs keep 10 s") << 2 << false << 2 << qint64(10);
        QTest::newRow("three slugs") << 3 << false << 3 << qint64(11);
        // A busy runner adds the in-progress runs call and the jobs call for run 5 to its list
        // call.
        QTest::newRow("busy runner adds runs and jobs") << 1 << true << 3 << qint64(11);
        QTest::newRow("forty slugs") << 40 << false << 40 << qint64(144);
    }

    void budgetStretchesIntervalWithCallsPerTick()
    {
        QFETCH(int, slugs);
        QFETCH(bool, busy);
        QFETCH(int, calls);
        QFETCH(qint64, seconds);
        ScanTools t;
        QStringList names;
        for (int i = 0; i < slugs; ++i) {
            names.append(QStringLiteral("a/r%1").arg(i));
            // Replies for runs and jobs are set for a/r0 only, which is the single slug of the
            // busy row.
            t.gh.reply(runnersKey(names.last()), runnersJson(runnerJson(i + 1, "r", "online", busy)));
        }
        t.gh.reply(GhStub::apiKey("repos/a/r0/actions/runs?status=in_progress&per_page=12"),
                   R"({"workflow_runs":[{"id":5,"name":"CI"}]})");
        t.gh.reply(GhStub::apiKey("repos/a/r0/actions/runs/5/jobs?per_page=100"), R"({"jobs":[]})");
        RunnerApiBudget budget;
        // Before any scan, the requested interval is returned unchanged.
        QCOMPARE(budget.effectiveIntervalSeconds(10), qint64(10));
        const GitHubRunnerScanResult result = budget.scan(names, std::nullopt, t.tools());
        QVERIFY(result.errors().isEmpty());
        QCOMPARE(t.gh.runCount(), calls);
        QCOMPARE(budget.lastScanCalls(), calls);
        QCOMPARE(budget.effectiveIntervalSeconds(10), seconds);
        // A requested interval longer than the budget needs is kept, and 0 stays 0.
        QCOMPARE(budget.effectiveIntervalSeconds(600), qint64(600));
        QCOMPARE(budget.effectiveIntervalSeconds(0), qint64(0));
    }

    void rateLimitAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("limited");
        // Only a failing exit counts, and only when its error mentions a rate limit together with
        // HTTP 403 or 429. A 403 without those words, a 404 with them, and exit status 0 do not
        // count.
        QTest::newRow("primary") << 1 << "gh: API rate limit exceeded for user ID 1. (HTTP 403)" << true;
        QTest::newRow("secondary") << 1 << "gh: You have exceeded a secondary rate limit. (HTTP 403)" << true;
        QTest::newRow("too many") << 1 << "HTTP 429: rate limit, Too Many Requests" << true;
        QTest::newRow("forbidden") << 1 << "HTTP 403: Resource not accessible by integration" << false;
        QTest::newRow("not found") << 1 << "HTTP 404: Not Found (rate limit)" << false;
        QTest::newRow("exit 0") << 0 << "API rate limit exceeded (HTTP 403)" << false;
    }

    void rateLimitAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, limited);
        CommandResult result;
        result.terminationStatus = status;
        result.standardError = error;
        QCOMPARE(RunnerApiBudget::isRateLimit(result), limited);
    }

    void rateLimitPausesUntilResetOrAMinute_data()
    {
        QTest::addColumn<QByteArray>("limits");
        QTest::addColumn<qint64>("pauseSeconds");
        const qint64 fallback = RunnerApiBudget::FallbackPauseSeconds;
        // now plus 1800 seconds equals this reset, so a spent quota pauses exactly until the
        // reset. With quota left or an unreadable reply, the fallback pause is used.
        const QByteArray spent = R"({"resources":{"core":{"remaining":0,"reset":1800001800}}})";
        const QByteArray left = R"({"resources":{"core":{"remaining":9,"reset":1800001800}}})";
        QTest::newRow("quota spent") << spent << qint64(1800);
        QTest::newRow("quota left") << left << fallback;
        QTest::newRow("unreadable") << QByteArray("nonsense") << fallback;
    }

    void rateLimitPausesUntilResetOrAMinute()
    {
        QFETCH(QByteArray, limits);
        QFETCH(qint64, pauseSeconds);
        ScanTools t;
        t.gh.fail(runnersKey("a/one"), "HTTP 403: API rate limit exceeded");
        t.gh.reply(runnersKey("a/three"), runnersJson(runnerJson(3, "r", "online", false)));
        t.gh.reply(QStringLiteral("rate_limit"), limits);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        // A fixed clock makes the end of the pause, and so the message text, predictable.
        RunnerApiBudget budget([now] { return now; });
        const GitHubRunnerScanResult limited
            = budget.scan({ "a/one", "a/two", "a/three", "../bad" }, std::nullopt, t.tools());
        const QDateTime until = now.addSecs(pauseSeconds);
        // gh ran for the limited call and the (uncounted) limits only.
        QCOMPARE(t.gh.runCount(), 2);
        QCOMPARE(t.gh.arguments(2), QStringList({ "api", "rate_limit" }));
        QCOMPARE(limited.errors(),
                 QStringList({ RunnerApiBudget::pauseMessage(until),
                               QStringLiteral("gh api skipped for ../bad: not an owner/repo name") }));
        QVERIFY(limited.errors().first().startsWith(
            QLatin1String("GitHub API rate limit reached; runner checks paused until ")));
        QCOMPARE(budget.pausedUntil(), std::optional<QDateTime>(until));
        // The calls the limit stopped leave their repositories unknown, like the limited one.
        QCOMPARE(limited.failedRepoSlugs(), QStringList({ "a/one", "a/two", "a/three", "../bad" }));

        // While paused, even a slug with a stored reply is reported as failed with the pause
        // message, and gh is not run.
        const GitHubRunnerScanResult paused = budget.scan({ "a/three" }, std::nullopt, t.tools());
        QCOMPARE(paused.errors(), QStringList { RunnerApiBudget::pauseMessage(until) });
        QCOMPARE(paused.failedRepoSlugs(), QStringList { "a/three" });
        QCOMPARE(t.gh.runCount(), 2);
        QCOMPARE(t.systemctlRuns, 1);
    }

    void orderIsAStrictWeakOrder()
    {
        const auto status = [](const char *slug, const char *name) {
            // Only slug and name vary; the other fields are fixed.
            return GitHubRunnerStatus(slug, 1, name, true, false, {}, {}, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt);
        };
        const QList<GitHubRunnerStatus> all { status("b/x", "a"), status("A/y", "b"), status("a/y", "a"),
                                              status("a/y", "B"), status("a/y", "b"), status("A/y", "a") };
        for (const GitHubRunnerStatus &a : all) {
            QVERIFY(!RunnerScanner::lessThan(a, a));
            for (const GitHubRunnerStatus &b : all) {
                if (RunnerScanner::lessThan(a, b))
                    QVERIFY(!RunnerScanner::lessThan(b, a));
                for (const GitHubRunnerStatus &c : all) {
                    if (RunnerScanner::lessThan(a, b) && RunnerScanner::lessThan(b, c))
                        QVERIFY(RunnerScanner::lessThan(a, c));
                    // Being unordered is transitive too.
                    const auto unordered = [](const GitHubRunnerStatus &x, const GitHubRunnerStatus &y) {
                        return !RunnerScanner::lessThan(x, y) && !RunnerScanner::lessThan(y, x);
                    };
                    if (unordered(a, b) && unordered(b, c))
                        QVERIFY(unordered(a, c));
                }
            }
        }
        // A/y with name z sorts before both b/x and a/y with name a, so the slug decides before
        // the name, and case separates slugs that are otherwise equal. a before B shows that names
        // are not compared by raw character codes, under which B would come first.
        QVERIFY(RunnerScanner::lessThan(status("A/y", "z"), status("b/x", "a")));
        QVERIFY(RunnerScanner::lessThan(status("A/y", "z"), status("a/y", "a")));
        QVERIFY(RunnerScanner::lessThan(status("a/y", "a"), status("a/y", "B")));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerScanner)

#include "tst_runnerscanner.moc"
