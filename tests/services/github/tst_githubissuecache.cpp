/*
 * Checks GitHubIssueCache, which keeps issue and pull request lists per repository path, with
 * their fetch times, in one JSON file. The tests cover the 900 s freshness window against the
 * lastKnown* reads, which ignore age. They cover the guard that refuses an empty result over
 * stored items unless it is marked complete, and round trips through the file. They also cover
 * concurrent stores, recovery from unreadable or unusable files, owner-only permissions and a
 * separate time for each list. Each test gets its own file from freshFile, and a new
 * GitHubIssueCache on the same path is how tests see what reached disk.
 */
#include "common/ScanLogProbe.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "models/ReferenceDate.h"
#include "services/github/GitHubIssueCache.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Keys are plain path strings; this path never needs to exist on disk.
const QString Repo = QStringLiteral("/work/repo");
const QDateTime T0 = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The id and the number are both the given value; the other fields are the same for every issue.
GitHubIssue issue(qint64 number)
{
    return GitHubIssue(number, number, QStringLiteral("Issue %1").arg(number), QStringLiteral("OPEN"),
                       { QStringLiteral("bug") }, QStringLiteral("mona"),
                       QStringLiteral("2024-01-01T00:00:00Z"), std::nullopt,
                       QStringLiteral("https://github.com/o/r/issues/%1").arg(number));
}

GitHubPullRequest pullRequest(qint64 number)
{
    return GitHubPullRequest(number, number, QStringLiteral("PR %1").arg(number), QStringLiteral("OPEN"), {},
                             QStringLiteral("mona"), QStringLiteral("2024-01-01T00:00:00Z"),
                             QStringLiteral("2024-01-02T00:00:00Z"), true,
                             QStringLiteral("https://github.com/o/r/pull/%1").arg(number));
}

// Three issues and one pull request, so an entry built from this is never empty for the guard.
const GitHubRepositoryData SomeData { { issue(1), issue(2), issue(3) }, { pullRequest(4) } };

void writeFile(const QString &path, const QByteArray &content)
{
    // Creates parent directories first, since freshFile only names a path; the QVERIFY below
    // returns from this helper only, not from the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestGitHubIssueCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString freshFile() const
    {
        // The static counter gives each call its own subdirectory under m_dir, so no two tests
        // share a file; stores create the directory themselves.
        static int counter = 0;
        return m_dir.filePath(QStringLiteral("cache%1/github-issues-cache.json").arg(++counter));
    }

private Q_SLOTS:
    void defaultFileIsInTheConfigDirectory()
    {
        QCOMPARE(GitHubIssueCache::defaultFilePath(),
                 QDir::homePath() + QLatin1String("/.config/quorvane/github-issues-cache.json"));
    }

    void freshFor900Seconds_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("just stored") << qint64(0) << true;
        QTest::newRow("899 s") << qint64(899'000) << true;
        // 899.999 s is still fresh and exactly 900 s is not; a store time later than the reading
        // time also counts as stale.
        QTest::newRow("899.999 s") << qint64(899'999) << true;
        QTest::newRow("900 s") << qint64(900'000) << false;
        QTest::newRow("a week") << qint64(7 * 86'400'000LL) << false;
        QTest::newRow("stored in the future") << qint64(-1000) << false;
    }

    void freshFor900Seconds()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, fresh);
        GitHubIssueCache cache(freshFile());
        QVERIFY(cache.store(SomeData, Repo, T0));
        // freshData takes the reading time as its second argument, so ages are computed against T0
        // plus ageMs.
        const std::optional<GitHubRepositoryData> data = cache.freshData(Repo, T0.addMSecs(ageMs));
        QCOMPARE(data.has_value(), fresh);
        if (fresh)
            QCOMPARE(*data, SomeData);
        // Whatever the age, the last known lists stay available.
        QCOMPARE(cache.lastKnownIssues(Repo), std::optional(SomeData.issues));
        QCOMPARE(cache.lastKnownPullRequests(Repo), std::optional(SomeData.pullRequests));
        QCOMPARE(cache.lastKnownFetchDate(Repo), std::optional(T0));
        // An unknown path gives no value from either read.
        QVERIFY(!cache.lastKnownIssues(QStringLiteral("/elsewhere")));
        QVERIFY(!cache.freshData(QStringLiteral("/elsewhere"), T0));
    }

    // A complete empty answer is the truth: everything was closed. It replaces the lists, renews
    // the time and survives a reload of the file.
    void completeEmptyResultReplacesAnEntryWithItems()
    {
        const QString log = ScanLogProbe::useFreshLog(m_dir.filePath(QStringLiteral("log")));
        const QString file = freshFile();
        GitHubIssueCache cache(file);
        QVERIFY(cache.store({ { issue(1), issue(2) }, { pullRequest(3) } }, Repo, T0,
                            GitHubIssueCache::Completeness::Complete));
        // Complete marks the empty result as the full answer, so it bypasses the guard.
        QVERIFY(cache.store({}, Repo, T0.addSecs(60), GitHubIssueCache::Completeness::Complete));
        QCOMPARE(cache.lastKnownIssues(Repo), std::optional(QList<GitHubIssue> {}));
        QCOMPARE(cache.lastKnownPullRequests(Repo), std::optional(QList<GitHubPullRequest> {}));
        QCOMPARE(cache.lastKnownFetchDate(Repo), std::optional(T0.addSecs(60)));
        // Fresh data for the empty entry is present with both lists empty, not absent.
        QCOMPARE(cache.freshData(Repo, T0.addSecs(120)), std::optional(GitHubRepositoryData {}));
        QVERIFY(ScanLogProbe::messages(log).filter(QStringLiteral("GUARD")).isEmpty());

        GitHubIssueCache reloaded(file);
        QCOMPARE(reloaded.lastKnownIssues(Repo), std::optional(QList<GitHubIssue> {}));
        QCOMPARE(reloaded.lastKnownFetchDate(Repo), std::optional(T0.addSecs(60)));
    }

    void emptyResultDoesNotReplaceAnEntryWithItems()
    {
        const QString log = ScanLogProbe::useFreshLog(m_dir.filePath(QStringLiteral("log")));
        GitHubIssueCache cache(freshFile());
        QVERIFY(cache.store({ { issue(1), issue(2), issue(3) }, {} }, Repo, T0));
        // Without a Completeness argument, an empty result over items returns false, keeps the
        // items and their time, and logs one guard line with the counts.
        QVERIFY(!cache.store({}, Repo, T0.addSecs(60)));
        QCOMPARE(ScanLogProbe::messages(log),
                 QStringList { QStringLiteral(
                     "ISSUES CACHE GUARD: not caching empty result for /work/repo (had 3 issues, 0 PRs)") });
        QCOMPARE(cache.lastKnownIssues(Repo)->size(), 3);
        QCOMPARE(cache.lastKnownFetchDate(Repo), std::optional(T0));

        // Without an entry, or over an empty one, an empty result is stored.
        const QString other = QStringLiteral("/work/other");
        QVERIFY(cache.store({}, other, T0));
        // The second empty store over the empty entry renews its time, and still only the one
        // guard line from before is in the log.
        QVERIFY(cache.store({}, other, T0.addSecs(5)));
        QCOMPARE(cache.lastKnownFetchDate(other), std::optional(T0.addSecs(5)));
        QCOMPARE(ScanLogProbe::messages(log).size(), 1);
    }

    void fileRoundTrips()
    {
        const QString file = freshFile();
        {
            GitHubIssueCache cache(file);
            // 250 ms past T0 checks that fractional seconds survive the file.
            QVERIFY(cache.store(SomeData, Repo, T0.addMSecs(250)));
            QVERIFY(cache.store({ {}, { pullRequest(9) } }, QStringLiteral("/b"), T0));
        }
        // The cache was destroyed at the end of the block, so what follows reads only what reached
        // disk.
        QVERIFY(QFile::exists(file));
        // Only the cache file remains in its directory; no temporary or backup file is left beside
        // it.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files),
                 QStringList { "github-issues-cache.json" });
        GitHubIssueCache reread(file);
        QCOMPARE(reread.freshData(Repo, T0.addSecs(10)), std::optional(SomeData));
        QCOMPARE(reread.lastKnownFetchDate(Repo), std::optional(T0.addMSecs(250)));
        QCOMPARE(reread.lastKnownPullRequests(QStringLiteral("/b")), std::optional(QList { pullRequest(9) }));

        // Dates are seconds since 2001-01-01, and the file is compact JSON.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(!bytes.contains('\n'));
        const QJsonObject entry = QJsonDocument::fromJson(bytes).object().value(Repo).toObject();
        // The 250 ms shows up as 0.25 after the whole seconds.
        QCOMPARE(entry.value(QLatin1String("fetchedAt")).toDouble(), ReferenceDate::toSeconds(T0) + 0.25);
    }

    // Stores from several scan threads at once: the writes take turns outside the readers' lock,
    // and the file that remains holds every entry.
    void concurrentStoresLeaveEveryEntryInTheFile()
    {
        const QString file = freshFile();
        {
            // Four threads store ten distinct paths each, 40 entries in all; the cache outlives
            // every thread because each is joined inside this block.
            GitHubIssueCache cache(file);
            QList<QThread *> threads;
            for (int t = 0; t < 4; ++t) {
                threads.append(QThread::create([&cache, t] {
                    for (int i = 0; i < 10; ++i)
                        cache.store(SomeData, QStringLiteral("/repo/%1-%2").arg(t).arg(i), T0);
                }));
                threads.last()->start();
            }
            for (QThread *thread : std::as_const(threads)) {
                QVERIFY(thread->wait(60000));
                delete thread;
            }
        }
        GitHubIssueCache reread(file);
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 10; ++i)
                QCOMPARE(reread.lastKnownIssues(QStringLiteral("/repo/%1-%2").arg(t).arg(i)),
                         std::optional(SomeData.issues));
    }

    void unreadableFileStartsEmptyAndIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The "issue without url" row has one bad entry under /a, and /b is rejected with it even
        // though /b looks valid alone; a single bad entry discards the whole file.
        QTest::newRow("not JSON") << QByteArray("{\"/a\": {\"issues\": [");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("entry without fetchedAt") << QByteArray(R"({"/a": {"issues": []}})");
        QTest::newRow("issue without url") << QByteArray(
            R"({"/a": {"fetchedAt": 1, "issues": [{"id":1,"number":1,"title":"t","state":"OPEN","labels":[],"author":"a","createdAt":""}]},
                "/b": {"fetchedAt": 1}})");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }

    void unreadableFileStartsEmptyAndIsReplaced()
    {
        QFETCH(QByteArray, content);
        const QString file = freshFile();
        writeFile(file, content);
        GitHubIssueCache cache(file);
        // Unreadable content loads nothing, not even the parts that would parse.
        QVERIFY(!cache.lastKnownIssues(QStringLiteral("/a")));
        QVERIFY(!cache.lastKnownIssues(QStringLiteral("/b")));
        // The store writes a new file over the unreadable one, so /a does not come back.
        QVERIFY(cache.store(SomeData, Repo, T0));

        GitHubIssueCache reread(file);
        QCOMPARE(reread.lastKnownIssues(Repo), std::optional(SomeData.issues));
        QVERIFY(!reread.lastKnownIssues(QStringLiteral("/a")));
    }

    // Kept under another name for a look later; the next store starts a new file.
    void unusableFileIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "directory", "oversized", "garbage" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void unusableFileIsSetAside()
    {
        QFETCH(QString, kind);
        const QString file = freshFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        TestFiles::makeUnusable(file, kind);
        GitHubIssueCache cache(file);
        QVERIFY(!cache.lastKnownIssues(Repo));
        const QString directory = QFileInfo(file).absolutePath();
        // Exactly one set-aside copy exists, named after the file plus ".broken-".
        QCOMPARE(TestFiles::namesStartingWith(directory, QStringLiteral("github-issues-cache.json.broken-"))
                     .size(),
                 1);
        // The next store writes a new file at the original path.
        QVERIFY(cache.store(SomeData, Repo, T0));
        QCOMPARE(GitHubIssueCache(file).lastKnownIssues(Repo), std::optional(SomeData.issues));
    }

    // Only the owner reads what tools printed, and a file whose mode locked the app out heals.
    void fileIsOwnerOnlyWhateverTheOldMode_data()
    {
        QTest::addColumn<int>("oldMode");
        QTest::newRow("new file") << -1;
        QTest::newRow("readable by all") << 0644;
        QTest::newRow("no permissions") << 0;
    }

    void fileIsOwnerOnlyWhateverTheOldMode()
    {
        QFETCH(int, oldMode);
        const QString file = freshFile();
        // Umask 022 would give a new file mode 0644; the store must end at 0600 anyway. The old
        // mask is restored before the checks.
        const mode_t umask = ::umask(022);
        if (oldMode >= 0) {
            // Writes a file first and then sets its mode; mode 0 leaves even the owner unable to
            // read it.
            GitHubIssueCache(file).store(SomeData, QStringLiteral("/old"), T0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(oldMode)) == 0);
        }
        GitHubIssueCache cache(file);
        QVERIFY(cache.store(SomeData, Repo, T0));
        ::umask(umask);
        QCOMPARE(TestFiles::permissions(file), 0600);
        // The entry stored after the mode change reads back from disk.
        QCOMPARE(GitHubIssueCache(file).lastKnownIssues(Repo), std::optional(SomeData.issues));
    }

    void entryWithoutPullRequestsReadsAsEmpty()
    {
        const QString file = freshFile();
        // The entry has no pull request key and a fractional fetchedAt.
        writeFile(file, R"({"/a": {"fetchedAt": 10.5, "issues": []}})");
        GitHubIssueCache cache(file);
        QCOMPARE(cache.lastKnownPullRequests(QStringLiteral("/a")),
                 std::optional(QList<GitHubPullRequest> {}));
        QCOMPARE(cache.lastKnownFetchDate(QStringLiteral("/a")),
                 std::optional(ReferenceDate::fromSeconds(10.5)));
    }

    // A list that arrived alone is stored with its own time; the other keeps its items and time.
    // The file says "fetchedAt" with the older time, as older versions read it, and the newer
    // list's time under a key of its own; an entry without such keys has both lists of its
    // "fetchedAt".
    void eachListKeepsItsOwnTime()
    {
        const QString file = freshFile();
        writeFile(file, R"({"/a": {"fetchedAt": 10.5, "issues": []}})");
        const QDateTime old = ReferenceDate::fromSeconds(10.5);
        const QDateTime later = T0;
        {
            GitHubIssueCache cache(file);
            QCOMPARE(cache.lastKnownIssuesFetchDate(QStringLiteral("/a")), std::optional(old));
            QCOMPARE(cache.lastKnownPullRequestsFetchDate(QStringLiteral("/a")), std::optional(old));
            // Half a pair for a path without an entry is not stored.
            QVERIFY(!cache.storeArrived(Repo, QList { issue(1) }, std::nullopt, later));
            QVERIFY(!cache.lastKnownFetchDate(Repo));

            // Pull requests arrive alone for /a: they take the later time, while issues keep the
            // 10.5 from the file.
            QVERIFY(cache.storeArrived(QStringLiteral("/a"), std::nullopt, QList { pullRequest(4) }, later));
            // An empty list that arrived whole is stored: it is the truth for its kind.
            QVERIFY(cache.store(SomeData, Repo, old));
            // Empty issues that arrived whole replace Repo's three issues at the later time, while
            // its pull requests keep the old time.
            QVERIFY(cache.storeArrived(Repo, QList<GitHubIssue> {}, std::nullopt, later));
            // No fresh data, because the pull request list still carries the old time, far more
            // than 900 s before the later one.
            QVERIFY(!cache.freshData(Repo, later));
        }
        GitHubIssueCache reread(file);
        QCOMPARE(reread.lastKnownIssuesFetchDate(QStringLiteral("/a")), std::optional(old));
        QCOMPARE(reread.lastKnownPullRequestsFetchDate(QStringLiteral("/a")), std::optional(later));
        QCOMPARE(reread.lastKnownPullRequests(QStringLiteral("/a")), std::optional(QList { pullRequest(4) }));
        QCOMPARE(reread.lastKnownIssues(Repo), std::optional(QList<GitHubIssue> {}));
        QCOMPARE(reread.lastKnownPullRequests(Repo), std::optional(SomeData.pullRequests));
        QCOMPARE(reread.lastKnownIssuesFetchDate(Repo), std::optional(later));
        QCOMPARE(reread.lastKnownPullRequestsFetchDate(Repo), std::optional(old));
        // lastKnownFetchDate gives the older of the two list times.
        QCOMPARE(reread.lastKnownFetchDate(Repo), std::optional(old));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QJsonObject entry = QJsonDocument::fromJson(raw.readAll()).object().value(Repo).toObject();
        // fetchedAt holds the older time, 10.5, and issuesFetchedAt holds the later one; pull
        // requests need no key of their own because their time equals fetchedAt.
        QCOMPARE(entry.value(QLatin1String("fetchedAt")).toDouble(), 10.5);
        QCOMPARE(entry.value(QLatin1String("issuesFetchedAt")).toDouble(), ReferenceDate::toSeconds(later));
        QVERIFY(!entry.contains(QLatin1String("pullRequestsFetchedAt")));
    }

    void deletedFileIsWrittenAgainWithEveryEntry()
    {
        const QString file = freshFile();
        GitHubIssueCache cache(file);
        QVERIFY(cache.store(SomeData, Repo, T0));
        // The file is removed behind the cache's back; the next store writes every entry held in
        // memory, not only the new one.
        QVERIFY(QFile::remove(file));
        QVERIFY(cache.store(SomeData, QStringLiteral("/b"), T0));
        GitHubIssueCache reread(file);
        QVERIFY(reread.lastKnownIssues(Repo));
        QVERIFY(reread.lastKnownIssues(QStringLiteral("/b")));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubIssueCache)

#include "tst_githubissuecache.moc"
