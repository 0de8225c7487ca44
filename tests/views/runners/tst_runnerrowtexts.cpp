/*
 * Checks the pure helpers that turn one runner status into the texts and sort rank of a table row,
 * each against a data table. The runner helper fills a status for one fixed repository, and only
 * labels, online, busy, job, cpu and ram vary. The job helper builds an in-progress activity named
 * test, with an optional workflow, start time and link. The tables pin the role words derived from
 * labels, the labels cell and tooltip, the activity cell and tooltip, the number formatting, and
 * the state rank.
 */
#include "common/TestHome.h"
#include "views/runners/RunnerRowTexts.h"

#include <QtTest>

namespace {

// Fixed repository, id, name and service, with the remaining optional field left empty. cpu and
// ram are optional so the tables can tell an absent figure, shown as -, from a measured 0.
GitHubRunnerStatus runner(const QStringList &labels, bool online = true, bool busy = false,
                          std::optional<GitHubRunnerActivity> job = std::nullopt,
                          std::optional<double> cpu = std::nullopt, std::optional<double> ram = std::nullopt)
{
    return GitHubRunnerStatus(QStringLiteral("acme/web"), 1, QStringLiteral("r"), online, busy, labels,
                              QStringLiteral("svc"), std::nullopt, cpu, ram, job);
}

// The job name is always test and the status is always in_progress; workflow, started and url may
// each be absent.
GitHubRunnerActivity job(std::optional<QString> workflow, std::optional<QString> started = std::nullopt,
                         std::optional<QString> url = std::nullopt)
{
    return GitHubRunnerActivity(workflow, QStringLiteral("test"), QStringLiteral("in_progress"), started,
                                url);
}

} // namespace

class TestRunnerRowTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Matching ignores case. ci, prod and stage count only as whole labels, so ci-runner, preprod
    // and stage-1 give -. Longer labels such as builder, checks, Unit-Tests, deployer, eu-staging
    // and Production-EU do match. A CI word and a deploy word, whether in one label or across two,
    // give CI+Deploy.
    void roles_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("deploy");
        QTest::newRow("none") << QStringList {} << "-" << false;
        QTest::newRow("empty labels") << QStringList { "", "" } << "-" << false;
        QTest::newRow("plain") << QStringList { "self-hosted", "linux" } << "-" << false;
        QTest::newRow("ci exact") << QStringList { "CI" } << "CI" << false;
        QTest::newRow("ci-runner is not ci") << QStringList { "ci-runner" } << "-" << false;
        QTest::newRow("Unit-Tests") << QStringList { "Unit-Tests" } << "CI" << false;
        QTest::newRow("build") << QStringList { "builder" } << "CI" << false;
        QTest::newRow("check") << QStringList { "checks" } << "CI" << false;
        QTest::newRow("lint") << QStringList { "LINT" } << "CI" << false;
        QTest::newRow("Production-EU") << QStringList { "Production-EU" } << "Deploy" << true;
        QTest::newRow("deployer") << QStringList { "deployer" } << "Deploy" << true;
        QTest::newRow("release") << QStringList { "Release" } << "Deploy" << true;
        QTest::newRow("staging") << QStringList { "eu-staging" } << "Deploy" << true;
        QTest::newRow("prod exact") << QStringList { "PROD" } << "Deploy" << true;
        QTest::newRow("stage exact") << QStringList { "stage" } << "Deploy" << true;
        QTest::newRow("preprod") << QStringList { "preprod" } << "-" << false;
        QTest::newRow("stage-1") << QStringList { "stage-1" } << "-" << false;
        QTest::newRow("both") << QStringList { "build", "deploy" } << "CI+Deploy" << true;
        QTest::newRow("both in one") << QStringList { "test-deploy" } << "CI+Deploy" << true;
    }

    // Both helpers get the same runner, so the role column and the deploy flag are pinned
    // together: every row whose role includes Deploy expects isDeployRunner true.
    void roles()
    {
        QFETCH(QStringList, labels);
        QFETCH(QString, role);
        QFETCH(bool, deploy);
        QCOMPARE(RunnerRowTexts::role(runner(labels)), role);
        QCOMPARE(RunnerRowTexts::isDeployRunner(runner(labels)), deploy);
    }

    // Empty labels are dropped from the text. When nothing is left, text and tooltip both fall
    // back; otherwise the tooltip repeats the text, keeping the order and case as given.
    void labels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("none") << QStringList {} << "-"
                              << "No labels";
        QTest::newRow("all empty") << QStringList { "", "" } << "-"
                                   << "No labels";
        QTest::newRow("order and case kept")
            << QStringList { "self-hosted", "", "Linux", "X64" } << "self-hosted, Linux, X64"
            << "self-hosted, Linux, X64";
    }

    void labels()
    {
        QFETCH(QStringList, labels);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QCOMPARE(RunnerRowTexts::labelsText(runner(labels)), text);
        QCOMPARE(RunnerRowTexts::labelsTooltip(runner(labels)), tooltip);
    }

    // The activity depends on busy alone. An idle runner shows - even with a job attached, and a
    // busy one without a job shows a fallback. With a job, the cell joins workflow and job name
    // with a bullet. The tooltip lists Workflow, Job, Status, Started and the link one per line,
    // leaving out each absent or empty one.
    void activity_data()
    {
        QTest::addColumn<GitHubRunnerStatus>("runner");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("idle") << runner({}, true, false, job(QStringLiteral("CI"))) << "-"
                              << "Runner idle";
        QTest::newRow("busy, no job") << runner({}, true, true) << "busy (details unavailable)"
                                      << "Runner is busy, but no active job details were resolved.";
        QTest::newRow("workflow and job")
            << runner({}, true, true,
                      job(QStringLiteral("CI"), QStringLiteral("2026-01-02T03:04:05Z"),
                          QStringLiteral("https://github.com/acme/web/actions/runs/5")))
            << QString::fromUtf8("CI \u2022 test")
            << "Workflow: CI\nJob: test\nStatus: in_progress\nStarted: 2026-01-02T03:04:05Z\n"
               "https://github.com/acme/web/actions/runs/5";
        QTest::newRow("empty workflow")
            << runner({}, true, true, job(QString(), QString(), QString())) << "test"
            << "Job: test\nStatus: in_progress";
        QTest::newRow("no workflow") << runner({}, true, true, job(std::nullopt)) << "test"
                                     << "Job: test\nStatus: in_progress";
        // The activity looks at busy alone, also for an offline runner.
        QTest::newRow("offline but busy")
            << runner({}, false, true, job(QStringLiteral("CI"))) << QString::fromUtf8("CI \u2022 test")
            << "Workflow: CI\nJob: test\nStatus: in_progress";
    }

    void activity()
    {
        QFETCH(GitHubRunnerStatus, runner);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QCOMPARE(RunnerRowTexts::activityText(runner), text);
        QCOMPARE(RunnerRowTexts::activityTooltip(runner), tooltip);
    }

    // CPU keeps one decimal and RAM rounds to whole MB, e.g. 12.345 gives 12.3% and 512.6 gives
    // 513 MB. A missing value shows -, while 0 still shows as a number. The rank is 0 for any
    // offline runner even when busy, 1 for online idle and 2 for online busy.
    void numbersAndState_data()
    {
        QTest::addColumn<GitHubRunnerStatus>("runner");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("ram");
        QTest::addColumn<int>("rank");
        QTest::newRow("absent") << runner({}, true, false) << "-"
                                << "-" << 1;
        QTest::newRow("values") << runner({}, true, true, std::nullopt, 12.345, 512.6) << "12.3%"
                                << "513 MB" << 2;
        QTest::newRow("zero") << runner({}, false, false, std::nullopt, 0.0, 0.0) << "0.0%"
                              << "0 MB" << 0;
        QTest::newRow("offline busy") << runner({}, false, true) << "-"
                                      << "-" << 0;
    }

    void numbersAndState()
    {
        QFETCH(GitHubRunnerStatus, runner);
        QFETCH(QString, cpu);
        QFETCH(QString, ram);
        QFETCH(int, rank);
        QCOMPARE(RunnerRowTexts::cpuText(runner), cpu);
        QCOMPARE(RunnerRowTexts::ramText(runner), ram);
        QCOMPARE(RunnerRowTexts::stateRank(runner), rank);
    }
};

// A GUI-less main is enough here, since no widget is created in this test.
QUORVANE_TEST_GUILESS_MAIN(TestRunnerRowTexts)
#include "tst_runnerrowtexts.moc"
