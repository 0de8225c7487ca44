/*
 * Exercises DependencyCache, which keeps one JSON object on disk keyed by repository path, each
 * entry holding a fingerprint, a check time, a summary and optionally the files read and an
 * inconclusive flag. Each test builds a cache on a file inside a freshly emptied temporary
 * directory, passing a duration and an optional clock in the options brace. Stores reach the disk
 * after that quiet period, or at once through flush, and waitUntilWritten blocks until the pending
 * write has landed. Lookups split into cachedSummary, which needs a matching fingerprint and a
 * fresh, conclusive, good result, and lastKnownSummary, which ignores age.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/DependencyCache.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Builds a summary with a single Node/npm result of the given status and no updates. The optional
// check time lets the freshness tests stamp it with their fake clock, and equality then covers
// that time too.
DependencySummary summaryWith(DependencyHealth status, std::optional<QDateTime> checkedAt = std::nullopt,
                              const QString &project = QStringLiteral("."))
{
    return DependencySummary({ DependencyEcosystemResult(DependencyEcosystem::Node, project,
                                                         QStringLiteral("npm"), status, {}, std::nullopt) },
                             checkedAt);
}

// Yields an empty object when the file is missing or unreadable, and also when the text is not a
// JSON object, because a null document's object() is empty. Tests can then count keys without a
// separate existence check.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every store in these tests uses this fingerprint; an entry stored under a fingerprint starting
// with v16 is never served back, as olderFormatsArePruned… shows.
const QString fingerprint = QStringLiteral("v17|node-projects:.");

} // namespace

class TestDependencyCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. m_dir lives as long as the test object, so its contents are wiped to
    // drop the cache file and any broken-* copies a previous test left behind. The config
    // subdirectories are gone afterwards, so tests that pre-write a file create them with mkpath.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        m_file = m_dir.filePath(QStringLiteral("config/quorvane/dependency-cache.json"));
    }

    void defaultFileLivesInTheConfigDirectory()
    {
        QCOMPARE(DependencyCache::defaultFilePath(),
                 QDir::homePath() + QStringLiteral("/.config/quorvane/dependency-cache.json"));
    }

    void writesTheFileAfterTheQuietPeriod()
    {
        // With a zero quiet period the write still happens later, not inside store, which is why
        // waitUntilWritten is needed before reading the file.
        DependencyCache cache(m_file, { 0ms, {} });
        // A new cache on a missing file answers both lookups with nothing and creates no file just
        // by being constructed.
        QVERIFY(!cache.lastKnownSummary(QStringLiteral("/r"), true));
        QVERIFY(!cache.cachedSummary(QStringLiteral("/r"), fingerprint));
        QVERIFY(!QFile::exists(m_file));

        const DependencySummary summary = summaryWith(DependencyHealth::UpToDate);
        cache.store(summary, QStringLiteral("/r"), fingerprint);
        cache.waitUntilWritten();
        QCOMPARE(cache.writeCount(), 1);
        const QJsonObject entry = readJson(m_file).value(QStringLiteral("/r")).toObject();
        QCOMPARE(entry.value(QStringLiteral("fingerprint")).toString(), fingerprint);
        // The entry carries its own numeric checkedAt even though the summary had none, so the
        // cache stamps the storage time itself.
        QVERIFY(entry.value(QStringLiteral("checkedAt")).isDouble());
        // A summary without check time has no "checkedAt" of its own.
        QVERIFY(!entry.value(QStringLiteral("summary")).toObject().contains(QStringLiteral("checkedAt")));

        // A new process reads it back.
        DependencyCache reloaded(m_file);
        // An UpToDate summary is returned by lastKnownSummary even with the failure flag false,
        // and it compares equal field for field after the round trip.
        QCOMPARE(reloaded.lastKnownSummary(QStringLiteral("/r"), false), summary);
    }

    void burstsWriteOnceAndFlushWritesAtOnce()
    {
        // A one-hour quiet period means no write can fire during the test. Ten stores therefore
        // collapse into one write made by flush, and a second flush with nothing pending leaves
        // the count at one.
        DependencyCache cache(m_file, { 1h, {} });
        for (int i = 0; i < 10; ++i)
            cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/r%1").arg(i), fingerprint);
        QCOMPARE(cache.writeCount(), 0);
        QVERIFY(!QFile::exists(m_file));
        cache.flush();
        QCOMPARE(cache.writeCount(), 1);
        QCOMPARE(readJson(m_file).size(), 10);
        cache.flush();
        QCOMPARE(cache.writeCount(), 1);
    }

    void flushAndStopSavesThePendingChangeAndNothingLater()
    {
        // Zero quiet period, so the timer may already have written before flushAndStop. That is
        // why the count is checked as at least one rather than exactly one.
        DependencyCache cache(m_file, { 0ms, {} });
        cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/a"), fingerprint);
        cache.flushAndStop();
        const int written = cache.writeCount();
        QVERIFY(written >= 1);
        QVERIFY(readJson(m_file).contains(QStringLiteral("/a")));
        // After flushAndStop a store changes nothing on disk: waitUntilWritten returns without a
        // new write, and /b never appears in the file.
        cache.store(summaryWith(DependencyHealth::Error), QStringLiteral("/b"), fingerprint);
        cache.waitUntilWritten();
        QCOMPARE(cache.writeCount(), written);
        QVERIFY(!readJson(m_file).contains(QStringLiteral("/b")));
    }

    // Each row breaks the file in one way: text that is not JSON, no bytes at all, a top-level
    // array, or a single entry with an unknown status, no checkedAt, a non-list filesRead or a
    // non-boolean inconclusive. One bad entry is enough to reject the whole file.
    void corruptFileIsSetAsideAndTheCacheStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"/r\": {\"fingerp");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("unknown status") << QByteArray(
            "{\"/r\":{\"fingerprint\":\"v17\",\"checkedAt\":1,\"summary\":{\"ecosystems\":[{\"ecosystem\":"
            "\"Node\",\"manager\":\"npm\",\"status\":\"fine\",\"updates\":[]}]}}}");
        QTest::newRow("entry without time")
            << QByteArray("{\"/r\":{\"fingerprint\":\"v17\",\"summary\":{\"ecosystems\":[]}}}");
        QTest::newRow("files read not a list")
            << QByteArray("{\"/"
                          "r\":{\"fingerprint\":\"v17\",\"checkedAt\":1,\"summary\":{\"ecosystems\":[]},"
                          "\"filesRead\":\"/a\"}}");
        QTest::newRow("inconclusive not a flag")
            << QByteArray("{\"/"
                          "r\":{\"fingerprint\":\"v17\",\"checkedAt\":1,\"summary\":{\"ecosystems\":[]},"
                          "\"inconclusive\":1}}");
    }

    // The rejected bytes are moved, not deleted: exactly one sibling named
    // dependency-cache.json.broken-… must hold them byte for byte. The next store then writes a
    // file with only the new key, so nothing of the broken content is merged back.
    void corruptFileIsSetAsideAndTheCacheStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
        TestFiles::writeFile(m_file, content);

        DependencyCache cache(m_file, { 0ms, {} });
        QCOMPARE(cache.size(), 0);
        const QStringList aside
            = QDir(QFileInfo(m_file).path())
                  .entryList({ QStringLiteral("dependency-cache.json.broken-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(m_file).path() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);

        cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/new"), fingerprint);
        cache.waitUntilWritten();
        QCOMPARE(readJson(m_file).keys(), QStringList { QStringLiteral("/new") });
    }

    // An oversized file is turned down by its size, a directory because it cannot be read; both
    // are kept aside and a new, owner-only file takes their place.
    void unusableFileIsSetAsideAndReplacedOwnerOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << QStringLiteral("directory");
        QTest::newRow("valid but oversized") << QStringLiteral("oversized");
    }

    // TestFiles::makeUnusable turns the cache path into a directory or into a valid but oversized
    // file, according to the row.
    void unusableFileIsSetAsideAndReplacedOwnerOnly()
    {
        QFETCH(QString, kind);
        const QString directory = QFileInfo(m_file).path();
        QVERIFY(QDir().mkpath(directory));
        TestFiles::makeUnusable(m_file, kind);

        DependencyCache cache(m_file, { 0ms, {} });
        QCOMPARE(cache.size(), 0);
        QCOMPARE(
            TestFiles::namesStartingWith(directory, QStringLiteral("dependency-cache.json.broken-")).size(),
            1);
        // A umask of 022 would normally leave a new file at 0644, so the 0600 check afterwards
        // shows that the cache sets owner-only permissions itself. The old umask is restored right
        // after the write.
        const mode_t umask = ::umask(022);
        cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/new"), fingerprint);
        cache.waitUntilWritten();
        ::umask(umask);
        QCOMPARE(readJson(m_file).keys(), QStringList { QStringLiteral("/new") });
        QCOMPARE(TestFiles::permissions(m_file), 0600);
    }

    // With the one-hour setting and a clock the test moves by hand: 3599 s after storage the entry
    // is fresh, at 3600 s it is not, and a fingerprint with an extra part misses at any age.
    void freshnessAndLastKnown()
    {
        QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
        DependencyCache cache(m_file, { 1h, [&now] {
                                           return now;
                                       } });
        const QString repo = QStringLiteral("/r");
        const DependencySummary good = summaryWith(DependencyHealth::UpToDate, now);
        cache.store(good, repo, fingerprint);

        now = now.addSecs(3599);
        QCOMPARE(cache.cachedSummary(repo, fingerprint), good);
        QVERIFY(!cache.cachedSummary(repo, fingerprint + QStringLiteral("|node:package.json:1")));
        now = now.addSecs(1);
        QVERIFY(!cache.cachedSummary(repo, fingerprint));
        // Days later and under another fingerprint of this format it is still the last good one.
        now = now.addDays(3);
        QCOMPARE(cache.lastKnownSummary(repo, false), good);
        // A storage time in the future (the clock went back) is fresh.
        now = now.addDays(-4);
        // Going back four days from three days and an hour later puts now before the storage time.
        // The entry is served as fresh again.
        QCOMPARE(cache.cachedSummary(repo, fingerprint), good);

        const DependencySummary failed = summaryWith(DependencyHealth::Error, now);
        cache.store(failed, repo, fingerprint);
        // The Error store replaces the good entry. It is never fresh, and lastKnownSummary returns
        // it only when its boolean argument admits failed results.
        QVERIFY(!cache.cachedSummary(repo, fingerprint));
        QVERIFY(!cache.lastKnownSummary(repo, false));
        QCOMPARE(cache.lastKnownSummary(repo, true), failed);

        // An unknown result is retried like an error, but still counts as the last known one.
        const DependencySummary unknown = summaryWith(DependencyHealth::Unknown, now);
        cache.store(unknown, repo, fingerprint);
        QVERIFY(!cache.cachedSummary(repo, fingerprint));
        QCOMPARE(cache.lastKnownSummary(repo, false), unknown);
    }

    // The last argument of store is the extra-data brace, files read and the inconclusive flag.
    // Here the list is empty and the flag is set.
    void inconclusiveCheckIsNeverFresh()
    {
        QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
        DependencyCache cache(m_file, { 1h, [&now] {
                                           return now;
                                       } });
        const QString repo = QStringLiteral("/r");
        // What a Python check shows when packages are missing and the index did not answer.
        const DependencySummary sync = summaryWith(DependencyHealth::SyncNeeded, now);
        cache.store(sync, repo, fingerprint, { {}, true });
        now = now.addSecs(60);
        // Sixty seconds is well inside the hour, yet the inconclusive entry is not fresh.
        // lastKnownSummary still returns it.
        QVERIFY(!cache.cachedSummary(repo, fingerprint));
        QCOMPARE(cache.lastKnownSummary(repo, false), sync);
        // A second store without the flag clears it, so the flag belongs to each store and does
        // not stick.
        cache.store(sync, repo, fingerprint);
        QCOMPARE(cache.cachedSummary(repo, fingerprint), sync);
    }

    void filesReadAndInconclusiveAreKept()
    {
        const QString earlier
            = QStringLiteral("{\"/old\":{\"fingerprint\":\"v17|node-projects:.\",\"checkedAt\":1700000000,"
                             "\"summary\":{\"ecosystems\":[]}}}");
        QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
        TestFiles::writeFile(m_file, earlier.toUtf8());
        // The pre-written entry has neither filesRead nor inconclusive. It must load with an empty
        // list and a false flag rather than be rejected.
        DependencyCache cache(m_file, { 1h, {} });
        // A file of an earlier version, without either field, reads as it was.
        QCOMPARE(cache.size(), 1);
        QCOMPARE(cache.filesRead(QStringLiteral("/old")), QStringList());
        QVERIFY(!cache.entry(QStringLiteral("/old"))->inconclusive);

        const QStringList read { QStringLiteral("/r/requirements.txt"), QStringLiteral("/r/base.txt") };
        // /r gets two files read and the inconclusive flag; /plain gets neither, which shows that
        // absent fields stay out of the written JSON.
        cache.store(summaryWith(DependencyHealth::SyncNeeded), QStringLiteral("/r"), fingerprint,
                    { read, true });
        cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/plain"), fingerprint);
        QCOMPARE(cache.filesRead(QStringLiteral("/r")), read);
        cache.flush();
        const QJsonObject root = readJson(m_file);
        QCOMPARE(
            root.value(QStringLiteral("/r")).toObject().value(QStringLiteral("filesRead")).toArray().size(),
            2);
        // Written only when set.
        QCOMPARE(root.value(QStringLiteral("/plain")).toObject().keys(),
                 (QStringList { QStringLiteral("checkedAt"), QStringLiteral("fingerprint"),
                                QStringLiteral("summary") }));

        DependencyCache reloaded(m_file);
        // Three entries come back: /old from the pre-written file plus the two stored. The
        // inconclusive /r is still refused by cachedSummary after reloading.
        QCOMPARE(reloaded.size(), 3);
        QCOMPARE(reloaded.filesRead(QStringLiteral("/r")), read);
        QVERIFY(reloaded.entry(QStringLiteral("/r"))->inconclusive);
        QVERIFY(!reloaded.entry(QStringLiteral("/plain"))->inconclusive);
        QVERIFY(!reloaded.cachedSummary(QStringLiteral("/r"), fingerprint));
    }

    void olderFormatsArePrunedAndTheOldestGoBeyondTheLimit()
    {
        // The v16 entry is loaded and counted in size, but neither lookup returns it.
        QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
        TestFiles::writeFile(
            m_file, "{\"/old\":{\"fingerprint\":\"v16|x\",\"checkedAt\":1,\"summary\":{\"ecosystems\":[]}}}");
        QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
        DependencyCache cache(m_file, { 1h, [&now] {
                                           return now;
                                       } });
        QCOMPARE(cache.size(), 1);
        QVERIFY(!cache.lastKnownSummary(QStringLiteral("/old"), true));
        QVERIFY(!cache.cachedSummary(QStringLiteral("/old"), QStringLiteral("v16|x")));

        // Stores capacity + 1 entries, each one second later than the last, so store order matches
        // age. Together with /old that is capacity + 2 entries, and exactly two must go: /old and
        // the oldest new one, /r0.
        for (int i = 0; i <= DependencyCache::capacity; ++i) {
            now = now.addSecs(1);
            cache.store(summaryWith(DependencyHealth::UpToDate), QStringLiteral("/r%1").arg(i), fingerprint);
        }
        QCOMPARE(cache.size(), DependencyCache::capacity);
        QVERIFY(!cache.entry(QStringLiteral("/old")));
        QVERIFY(!cache.entry(QStringLiteral("/r0")));
        QVERIFY(cache.entry(QStringLiteral("/r1")));
        cache.flush();
        QCOMPARE(readJson(m_file).size(), DependencyCache::capacity);

        // invalidate drops the entry from memory at once, and the next flush removes it from the
        // file as well.
        cache.invalidate(QStringLiteral("/r1"));
        QVERIFY(!cache.entry(QStringLiteral("/r1")));
        cache.flush();
        QVERIFY(!readJson(m_file).contains(QStringLiteral("/r1")));
    }

private:
    // One temporary directory for the whole test object; init empties it before each test.
    QTemporaryDir m_dir;
    QString m_file;
};

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QUORVANE_TEST_GUILESS_MAIN(TestDependencyCache)
#include "tst_dependencycache.moc"
