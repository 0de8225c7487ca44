#include "common/GhStub.h"
#include "common/ProcessProbe.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "platform/ChildProcess.h"
#include "services/core/ScanLog.h"
#include "services/github/GitHubCliClient.h"
#include "services/github/GitHubIssueFetcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Slug = QStringLiteral("octo/widgets");

const QByteArray OneIssue = R"([{"number":7,"title":"Crash","state":"OPEN","labels":[{"name":"bug"}],
    "author":{"login":"mona"},"createdAt":"2024-01-02T03:04:05Z","updatedAt":null,
    "url":"https://github.com/octo/widgets/issues/7"}])";

GitHubIssue crashIssue()
{
    return GitHubIssue(7, 7, QStringLiteral("Crash"), QStringLiteral("OPEN"), { QStringLiteral("bug") },
                       QStringLiteral("mona"), QStringLiteral("2024-01-02T03:04:05Z"), std::nullopt,
                       QStringLiteral("https://github.com/octo/widgets/issues/7"));
}

} // namespace

class TestGitHubIssueFetcher : public QObject
{
    Q_OBJECT

    // A log of its own for every test: a line still queued from the one before never lands in it.
    std::unique_ptr<QTemporaryDir> m_logDir;
    QString m_log;

private Q_SLOTS:
    void init()
    {
        ScanLog::flush();
        m_logDir = std::make_unique<QTemporaryDir>();
        m_log = ScanLogProbe::useFreshLog(m_logDir->path());
    }

    void runsGhWithExactArgumentsAndReplacedEnvironment()
    {
        GhStub gh;
        gh.reply(QStringLiteral("issue"), OneIssue);
        gh.reply(QStringLiteral("pr"), "[]");
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);

        qputenv("QUORVANE_LEAK_PROBE", "leaked");
        const auto issues = fetcher.fetchIssues(Slug);
        const auto pullRequests = fetcher.fetchPullRequests(Slug);
        qunsetenv("QUORVANE_LEAK_PROBE");

        QCOMPARE(issues, std::optional(QList<GitHubIssue> { crashIssue() }));
        QCOMPARE(pullRequests, std::optional(QList<GitHubPullRequest> {}));
        QCOMPARE(gh.runCount(), 2);
        QCOMPARE(
            gh.arguments(1),
            (QStringList { "issue", "list", "--repo", "octo/widgets", "--state=open", "--json",
                           "number,title,state,labels,author,createdAt,updatedAt,url", "--limit", "100" }));
        QCOMPARE(gh.arguments(2),
                 (QStringList { "pr", "list", "--repo", "octo/widgets", "--state=open", "--json",
                                "number,title,state,labels,author,createdAt,updatedAt,isDraft,url", "--limit",
                                "100" }));
        QStringList environment = gh.environment(1);
        environment.sort();
        QCOMPARE(environment,
                 (QStringList {
                     QStringLiteral("GH_NO_UPDATE_NOTIFIER=1"), QLatin1String("HOME=") + QDir::homePath(),
                     QStringLiteral("LC_ALL=C"),
                     QLatin1String("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:")
                         + QDir::homePath() + QLatin1String("/.local/bin") }));
    }

    void retriesOnceAfterAFailureAndLogsIt()
    {
        GhStub gh;
        gh.failOnce(QStringLiteral("issue"), "  HTTP 502: Bad Gateway\n");
        gh.reply(QStringLiteral("issue"), OneIssue);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);

        QCOMPARE(fetcher.fetchIssues(Slug), std::optional(QList<GitHubIssue> { crashIssue() }));
        QCOMPARE(gh.runCount(), 2);
        QCOMPARE(ScanLogProbe::messages(m_log),
                 QStringList { QStringLiteral(
                     "GITHUB FAIL(1) gh issue list for octo/widgets — HTTP 502: Bad Gateway") });
    }

    void secondFailureIsFinalAndLongErrorsAreCut()
    {
        GhStub gh;
        gh.fail(QStringLiteral("pr"), QByteArray(1000, 'e'), 4);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);

        QVERIFY(!fetcher.fetchPullRequests(Slug));
        QCOMPARE(gh.runCount(), 2);
        const QString line
            = QStringLiteral("GITHUB FAIL(4) gh pr list for octo/widgets — ") + QString(300, u'e');
        QCOMPARE(ScanLogProbe::messages(m_log), (QStringList { line, line }));
    }

    // The secrets are hidden before the cut: the part left of one cut in two would not look like one.
    void secretsInLongErrorsAreHiddenBeforeTheCut_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("logged");
        QTest::newRow("token") << QByteArray(290, 'e') + " token ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               << QString(QString(290, u'e') + QStringLiteral(" token ***"));
        QTest::newRow("URL credentials")
            << QByteArray(280, 'e') + " https://alice:SECRETPASSWORD@github.com/o/r.git"
            << QString(QString(280, u'e') + QStringLiteral(" https://***@github."));
        QTest::newRow("password") << QByteArray(285, 'e') + " password=hunter2hunter2"
                                  << QString(QString(285, u'e') + QStringLiteral(" password=***"));
    }

    void secretsInLongErrorsAreHiddenBeforeTheCut()
    {
        QFETCH(QByteArray, error);
        QFETCH(QString, logged);
        GhStub gh;
        gh.fail(QStringLiteral("issue"), error, 4);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);

        QVERIFY(!fetcher.fetchIssues(Slug));
        const QString line = QStringLiteral("GITHUB FAIL(4) gh issue list for octo/widgets — ") + logged;
        QCOMPARE(ScanLogProbe::messages(m_log), (QStringList { line, line }));
    }

    void killsAHungGhThatIgnoresTerminate()
    {
        GhStub gh;
        gh.hang(QStringLiteral("issue"));
        // Long enough for the stub to record its run and ignore SIGTERM first, on a busy machine too.
        GitHubCliClient client({ gh.executable() }, 3.0);
        GitHubIssueFetcher fetcher(client, 0);

        QVERIFY(!fetcher.fetchIssues(Slug));
        QCOMPARE(gh.runCount(), 2);
        QVERIFY(gh.pid(1) > 0);
        QVERIFY(gh.pid(2) > 0);
        QVERIFY(ProcessProbe::hasEnded(pid_t(gh.pid(1))));
        QVERIFY(ProcessProbe::hasEnded(pid_t(gh.pid(2))));
        const QString line = QStringLiteral("GITHUB TIMEOUT gh issue list for octo/widgets");
        QCOMPARE(ScanLogProbe::messages(m_log), (QStringList { line, line }));
    }

    void emptyAnswerIsAnEmptyListWithoutRetry_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("empty array") << QByteArray("[]\n");
        QTest::newRow("empty array alone") << QByteArray("[]");
    }

    void emptyAnswerIsAnEmptyListWithoutRetry()
    {
        QFETCH(QByteArray, output);
        GhStub gh;
        gh.reply(QStringLiteral("issue"), output);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);
        QCOMPARE(fetcher.fetchIssues(Slug), std::optional(QList<GitHubIssue> {}));
        QCOMPARE(gh.runCount(), 1);
        QCOMPARE(ScanLogProbe::messages(m_log), QStringList {});
    }

    // gh exiting 0 with output that is no list of items has not said there are none.
    void unreadableOutputIsAFailedFetch_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("problem");
        const QString notAList = QStringLiteral("not a JSON array of objects (%1 bytes)");
        // gh prints "[]" for an empty list; nothing at all is no answer.
        QTest::newRow("no output") << QByteArray() << QStringLiteral("no output");
        QTest::newRow("blank output") << QByteArray(" \n") << QStringLiteral("no output");
        QTest::newRow("invalid JSON") << QByteArray("[{\"number\": 1,") << notAList.arg(14);
        QTest::newRow("object at the top")
            << QByteArray(R"({"number":1,"title":"t","url":"u"})") << notAList.arg(34);
        QTest::newRow("array with a non-object")
            << QByteArray(R"([{"number":1,"title":"t","url":"u"}, 3])") << notAList.arg(39);
        // A valid array, cut at the capture limit: its head alone would read as a short list.
        QByteArray big = OneIssue.chopped(1);
        while (big.size() <= ChildProcess::DefaultStandardOutputLimit)
            big += ',' + OneIssue.mid(1).chopped(1);
        big += ']';
        QTest::newRow("cut at the capture limit")
            << big
            << QStringLiteral("output cut after %1 bytes (%2 more bytes dropped)")
                   .arg(ChildProcess::DefaultStandardOutputLimit)
                   .arg(big.size() - ChildProcess::DefaultStandardOutputLimit);
    }

    void unreadableOutputIsAFailedFetch()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, problem);
        GhStub gh;
        gh.reply(QStringLiteral("issue"), output);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);
        QVERIFY(!fetcher.fetchIssues(Slug));
        QCOMPARE(gh.runCount(), 2);
        const QString line = QStringLiteral("GITHUB BAD OUTPUT gh issue list for octo/widgets — ") + problem;
        QCOMPARE(ScanLogProbe::messages(m_log), (QStringList { line, line }));
    }

    // Why a fetch failed, in words for the card: a login prompt becomes what to do, other errors
    // keep gh's first line with its secrets hidden.
    void failureReasonSaysWhatWentWrong_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("logged out") << QByteArray(
            "To get started with GitHub CLI, please run:  gh auth login\n"
            "Alternatively, populate the GH_TOKEN environment variable.")
                                    << 4 << QStringLiteral("gh is not logged in — run gh auth login");
        QTest::newRow("first line") << QByteArray("HTTP 502: Bad Gateway\nmore") << 1
                                    << QStringLiteral("gh failed: HTTP 502: Bad Gateway");
        QTest::newRow("secret") << QByteArray("bad token ABCDEFGHIJKLMNOPQRSTUVWXYZ") << 1
                                << QStringLiteral("gh failed: bad token ***");
        QTest::newRow("silent") << QByteArray() << 3 << QStringLiteral("gh failed with exit status 3");
    }

    void failureReasonSaysWhatWentWrong()
    {
        QFETCH(QByteArray, error);
        QFETCH(int, status);
        QFETCH(QString, reason);
        GhStub gh;
        gh.fail(QStringLiteral("issue"), error, status);
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);
        QString found;
        QVERIFY(!fetcher.fetchIssues(Slug, &found));
        QCOMPARE(found, reason);
    }

    void failureReasonWithoutGhOrWithGarbledOutput()
    {
        QTemporaryDir empty;
        GitHubCliClient missing({ empty.filePath(QStringLiteral("gh")) });
        QString reason;
        QVERIFY(!GitHubIssueFetcher(missing, 0).fetchPullRequests(Slug, &reason));
        QCOMPARE(reason, QStringLiteral("gh is not installed"));

        GhStub gh;
        gh.reply(QStringLiteral("pr"), "<html>");
        GitHubCliClient client({ gh.executable() });
        QVERIFY(!GitHubIssueFetcher(client, 0).fetchPullRequests(Slug, &reason));
        QCOMPARE(reason, QStringLiteral("gh's answer could not be read"));
    }

    // Items without a readable number, title or url make the answer a failure, tried again like
    // any other; the items that could be read are handed back beside it.
    void unreadableItemsFailTheFetch()
    {
        GhStub gh;
        gh.reply(
            QStringLiteral("issue"),
            R"([{"number":"7","title":"t","url":"u7"},{"id":8},{"number":9,"title":"Nine","url":"u9"}])");
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);
        QString reason;
        QList<GitHubIssue> readable;
        QVERIFY(!fetcher.fetchIssues(Slug, &reason, &readable));
        QCOMPARE(reason, QStringLiteral("gh's answer could not be read"));
        QCOMPARE(readable,
                 (QList<GitHubIssue> { GitHubIssue(9, 9, QStringLiteral("Nine"), QStringLiteral("OPEN"), {},
                                                   {}, {}, std::nullopt, QStringLiteral("u9")) }));
        QCOMPARE(gh.runCount(), 2);
        const QString line = QStringLiteral(
            "GITHUB BAD OUTPUT gh issue list for octo/widgets — 2 of 3 items could not be read");
        QCOMPARE(ScanLogProbe::messages(m_log), (QStringList { line, line }));

        // A whole answer leaves nothing beside it.
        gh.reply(QStringLiteral("issue"), OneIssue);
        QVERIFY(fetcher.fetchIssues(Slug, &reason, &readable));
        QVERIFY(readable.isEmpty());
    }

    // gh installed while the app runs is found by the next fetch.
    void ghInstalledAfterTheFirstLookupIsFound()
    {
        GhStub gh;
        gh.reply(QStringLiteral("issue"), OneIssue);
        QTemporaryDir bin;
        const QString installed = bin.filePath(QStringLiteral("gh"));
        GitHubCliClient client({ installed });
        GitHubIssueFetcher fetcher(client, 0);
        QString reason;
        QVERIFY(!fetcher.fetchIssues(Slug, &reason));
        QCOMPARE(reason, QStringLiteral("gh is not installed"));

        QVERIFY(QFile::copy(gh.executable(), installed));
        QVERIFY(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QCOMPARE(fetcher.fetchIssues(Slug), std::optional(QList<GitHubIssue> { crashIssue() }));
        QCOMPARE(client.executablePath(), std::optional(installed));
        QCOMPARE(gh.runCount(), 1);
        QCOMPARE(ScanLogProbe::messages(m_log),
                 QStringList { QStringLiteral("GITHUB gh CLI not found in known paths") });
    }

    void missingGhIsLoggedOnceAndNeverRuns()
    {
        QTemporaryDir empty;
        GitHubCliClient client({ empty.filePath(QStringLiteral("gh")), empty.path() });
        GitHubIssueFetcher fetcher(client, 0);
        QVERIFY(!fetcher.fetchIssues(Slug));
        QVERIFY(!fetcher.fetchPullRequests(Slug));
        QCOMPARE(ScanLogProbe::messages(m_log),
                 QStringList { QStringLiteral("GITHUB gh CLI not found in known paths") });
    }

    void malformedRepositoryNeverReachesGh()
    {
        GhStub gh;
        GitHubCliClient client({ gh.executable() });
        GitHubIssueFetcher fetcher(client, 0);
        QVERIFY(!fetcher.fetchIssues(QStringLiteral("octo/../../user")));
        QVERIFY(!fetcher.fetchIssues(QStringLiteral("--help")));
        QCOMPARE(gh.runCount(), 0);
        QCOMPARE(ScanLogProbe::messages(m_log),
                 (QStringList { QStringLiteral("GITHUB invalid repository for issue list: octo/../../user"),
                                QStringLiteral("GITHUB invalid repository for issue list: --help") }));
    }

    void readsItemsWithTheirFallbacks()
    {
        const QByteArray json = R"([
            {"number":1,"title":"no state","url":"u1","labels":[{"name":"a"},{"color":"red"},{"name":"b"}]},
            {"number":2,"title":"null author","url":"u2","author":null,"labels":[{"name":"a"},"x"]},
            {"number":3,"title":"no url"},
            {"number":"4","title":"text number","url":"u4"},
            {"number":5,"title":"closed","state":"CLOSED","url":"u5","createdAt":7,"updatedAt":"2024"}
        ])";
        const QList<GitHubIssue> expected {
            GitHubIssue(1, 1, "no state", "OPEN", { "a", "b" }, "", "", std::nullopt, "u1"),
            GitHubIssue(2, 2, "null author", "OPEN", {}, "", "", std::nullopt, "u2"),
            GitHubIssue(5, 5, "closed", "CLOSED", {}, "", "", QStringLiteral("2024"), "u5"),
        };
        QCOMPARE(GitHubIssueFetcher::parseIssuesJson(json), expected);
    }

    void readsDraftOnlyFromABool()
    {
        const QByteArray json = R"([{"number":1,"title":"a","url":"u","isDraft":true},
            {"number":2,"title":"b","url":"u","isDraft":"true"},{"number":3,"title":"c","url":"u"}])";
        const QList<GitHubPullRequest> pullRequests = GitHubIssueFetcher::parsePullRequestsJson(json);
        QCOMPARE(pullRequests.size(), 3);
        QCOMPARE(pullRequests.at(0).isDraft(), true);
        QCOMPARE(pullRequests.at(1).isDraft(), false);
        QCOMPARE(pullRequests.at(2).isDraft(), false);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubIssueFetcher)

#include "tst_githubissuefetcher.moc"
