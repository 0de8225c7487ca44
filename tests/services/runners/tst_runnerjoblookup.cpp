#include "common/TestHome.h"
#include "services/runners/RunnerJobLookup.h"

#include <QHash>
#include <QtTest>

namespace {

// Only slug, id, name and busy vary between these runners; every other field is fixed, so two
// calls with the same arguments build equal runners.
GitHubRunnerStatus runner(const QString &slug, qint64 id, const QString &name, bool busy)
{
    return GitHubRunnerStatus(slug, id, name, true, busy, {}, QString(), std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt);
}

// gh api answers by API path; a path without an answer fails with status 1.
struct CannedGh
{
    QHash<QString, QString> replies;
    QStringList calls;

    CommandResult operator()(const QString &executable, const QStringList &args)
    {
        Q_UNUSED(executable);
        // The second argument is the API path, which is how replies are keyed; args.value gives an
        // empty string when it is absent, and that then finds no reply.
        calls.append(args.value(1));
        CommandResult result;
        const auto found = replies.constFind(args.value(1));
        // An unknown path yields exit status 1 and empty output, which the lookup reports as "exit
        // status 1".
        result.terminationStatus = found == replies.constEnd() ? 1 : 0;
        if (found != replies.constEnd())
            result.standardOutput = *found;
        return result;
    }
};

// The in-progress runs listing for acme/web, capped at 12 runs; the test expects this exact query
// string.
const QString RunsPath = QStringLiteral("repos/acme/web/actions/runs?status=in_progress&per_page=12");

QString jobsPath(int run)
{
    return QStringLiteral("repos/acme/web/actions/runs/%1/jobs?per_page=100").arg(run);
}

} // namespace

class TestRunnerJobLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no busy runner the lookup returns nothing and makes no gh call at all.
    void noBusyRunnerAsksNothing()
    {
        CannedGh gh;
        QStringList errors;
        QVERIFY(RunnerJobLookup::fetch({ runner("acme/web", 1, "a", false) }, "gh", std::ref(gh), errors)
                    .isEmpty());
        QCOMPARE(gh.calls, QStringList {});
    }

    void findsEachRunnersJobAcrossRunsAndStops()
    {
        CannedGh gh;
        // Run 13 has no jobs reply, and the lookup must never ask for it, because both busy
        // runners are matched by the end of run 12.
        gh.replies.insert(RunsPath, R"({"workflow_runs":[
            {"id":11,"name":"CI","display_title":"Fix crash","html_url":"run11"},
            {"id":12,"name":"Deploy","html_url":"run12"},
            {"id":13,"name":"Never asked"}]})");
        // Only the last job counts for runner 1: the completed job and the one without a status
        // are passed over, and the expected "In_Progress" shows the status matches regardless of
        // case.
        gh.replies.insert(jobsPath(11), R"({"jobs":[
            {"name":"done","status":"completed","runner_id":1},
            {"name":"no status","runner_id":1},
            {"name":"build","status":"In_Progress","runner_id":1,"started_at":"2024-05-01T12:00:00Z","html_url":"job1"}]})");
        // Runner 2 is matched by runner name rather than id, and only with the same case, so the
        // MAC-2 job is passed over.
        gh.replies.insert(jobsPath(12), R"({"jobs":[
            {"name":"case differs","status":"queued","runner_id":99,"runner_name":"MAC-2"},
            {"name":"deploy","status":"queued","runner_id":99,"runner_name":"mac-2"}]})");
        QStringList errors;
        const QHash<QString, GitHubRunnerActivity> jobs = RunnerJobLookup::fetch(
            { runner("acme/web", 1, "mac-1", true), runner("acme/web", 2, "mac-2", true),
              runner("acme/web", 3, "idle", false) },
            "gh", std::ref(gh), errors);
        QCOMPARE(errors, QStringList {});
        QCOMPARE(gh.calls, (QStringList { RunsPath, jobsPath(11), jobsPath(12) }));
        // The activity takes the run's display title, the job name and status, the start time and
        // the job's own link.
        QCOMPARE(jobs.value("acme/web#1"),
                 GitHubRunnerActivity(QStringLiteral("Fix crash"), "build", "In_Progress",
                                      QStringLiteral("2024-05-01T12:00:00Z"), QStringLiteral("job1")));
        // Run 12 has no display title, and its job has no link or start, so the run name and run
        // link are used instead and the start stays unset.
        QCOMPARE(jobs.value("acme/web#2"),
                 GitHubRunnerActivity(QStringLiteral("Deploy"), "deploy", "queued", std::nullopt,
                                      QStringLiteral("run12")));
        // The idle runner gets no entry.
        QCOMPARE(jobs.size(), 2);
    }

    void failuresAreReportedAndTheLookupGoesOn()
    {
        CannedGh gh;
        // Run 11 has no jobs reply and run 12's job lacks a name, so only run 13 gives runner 1 a
        // job; b/x's runs reply is not JSON, and C/y has no reply.
        gh.replies.insert(RunsPath, R"({"workflow_runs":[{"id":11},{"id":12},{"id":13}]})");
        gh.replies.insert(jobsPath(12), R"({"jobs":[{"status":"queued","runner_id":1}]})");
        gh.replies.insert(jobsPath(13), R"({"jobs":[{"name":"x","status":"queued","runner_id":1}]})");
        gh.replies.insert(QStringLiteral("repos/b/x/actions/runs?status=in_progress&per_page=12"),
                          "not json");
        QStringList errors;
        const QHash<QString, GitHubRunnerActivity> jobs = RunnerJobLookup::fetch(
            { runner("b/x", 5, "z", true), runner("acme/web", 1, "a", true), runner("C/y", 6, "q", true) },
            "gh", std::ref(gh), errors);
        // Each failure is reported, yet the next run or repository is still asked, so run 13 still
        // yields runner 1's job.
        QCOMPARE(jobs.keys(), QStringList { "acme/web#1" });
        // Slugs in plain text order: "C/y" before "acme/web" before "b/x".
        QCOMPARE(errors.size(), 4);
        QCOMPARE(errors.at(0), QStringLiteral("gh api runs failed for C/y: exit status 1"));
        QCOMPARE(errors.at(1), QStringLiteral("gh api jobs failed for acme/web run 11: exit status 1"));
        QCOMPARE(errors.at(2),
                 QStringLiteral("gh api jobs decode failed for acme/web run 12: key \"name\" not found"));
        // Only the start is compared, since the rest comes from the JSON parser's own message.
        QVERIFY2(errors.at(3).startsWith(QLatin1String("gh api runs decode failed for b/x: invalid JSON")),
                 qPrintable(errors.at(3)));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerJobLookup)

#include "tst_runnerjoblookup.moc"
