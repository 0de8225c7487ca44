#include "common/GhStub.h"
#include "common/TestHome.h"
#include "services/github/RunnerScanner.h"

#include <QDir>
#include <QtTest>

namespace {

QByteArray runnersJson(const QByteArray &runners)
{
    return "{\"total_count\": 9, \"runners\": [" + runners + "]}";
}

QByteArray runnerJson(int id, const char *name, const char *status, bool busy, const char *labels = "")
{
    return QStringLiteral(R"({"id":%1,"name":"%2","os":"Linux","status":"%3","busy":%4,"labels":[%5]})")
        .arg(id)
        .arg(QLatin1String(name), QLatin1String(status),
             busy ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(labels))
        .toUtf8();
}

QString runnersKey(const QString &slug)
{
    return GhStub::apiKey(QLatin1String("repos/") + slug + QLatin1String("/actions/runners"));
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
        t.gh.reply(runnersKey("Acme/Web"), runnersJson(runnerJson(7, "ci-x", "offline", false)));
        t.gh.reply(GhStub::apiKey("repos/acme/web/actions/runs?status=in_progress&per_page=12"),
                   R"({"workflow_runs":[{"id":5,"name":"CI"}]})");
        t.gh.reply(GhStub::apiKey("repos/acme/web/actions/runs/5/jobs?per_page=100"),
                   R"({"jobs":[{"name":"test","status":"in_progress","runner_name":"ci-zeta"}]})");
        t.gh.fail(runnersKey("acme/gone"), "HTTP 404: Not Found");
        t.systemctlOutput = QStringLiteral("Id=actions.runner.acme-web.ci-zeta.service\nMainPID=40\n\n"
                                           "Id=actions.runner.acme-web.ci-alpha.service\nMainPID=0\n");
        t.psOutput = QStringLiteral("40 1 2.5 1024\n41 40 1.5 1024\n");

        const GitHubRunnerScanResult result
            = RunnerScanner::scan({ " acme/web ", "acme/web", "Acme/Web", "acme/gone", "../../user" },
                                  QStringLiteral("  ci-  "), t.tools());

        QCOMPARE(result.errors(),
                 (QStringList { QStringLiteral("gh api failed for acme/gone: HTTP 404: Not Found"),
                                QStringLiteral("gh api skipped for ../../user: not an owner/repo name") }));
        QCOMPARE(t.gh.arguments(1), (QStringList { "api", "repos/acme/web/actions/runners" }));
        QCOMPARE(t.systemctlRuns, 1);
        QCOMPARE(t.psRuns, 1);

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
        t.gh.reply(runnersKey("a/one"), runnersJson(R"({"id":1,"name":"r","status":"online","labels":[]})"));
        t.gh.reply(runnersKey("a/two"), runnersJson(runnerJson(2, "r", "online", false)));
        const GitHubRunnerScanResult result
            = RunnerScanner::scan({ "a/one", "a/two" }, std::nullopt, t.tools());
        QCOMPARE(result.errors(),
                 QStringList { QStringLiteral("gh api decode failed for a/one: key \"busy\" not found") });
        QCOMPARE(result.runners().size(), 1);
        QCOMPARE(result.runners().first().repoSlug(), QStringLiteral("a/two"));
        QCOMPARE(t.psRuns, 0);
    }

    void orderIsAStrictWeakOrder()
    {
        const auto status = [](const char *slug, const char *name) {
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
        QVERIFY(RunnerScanner::lessThan(status("A/y", "z"), status("b/x", "a")));
        QVERIFY(RunnerScanner::lessThan(status("A/y", "z"), status("a/y", "a")));
        QVERIFY(RunnerScanner::lessThan(status("a/y", "a"), status("a/y", "B")));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerScanner)

#include "tst_runnerscanner.moc"
