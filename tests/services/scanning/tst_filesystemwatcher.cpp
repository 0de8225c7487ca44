/*
 * Exercises FileSystemWatcher end to end on real temporary directories. Each test builds a watcher
 * with a quiet period in seconds, the shared exclude list and a BatchRecorder callback, then calls
 * watch() with its roots. It waits for watchedDirectoryCount() to settle, writes files, and polls
 * until the recorder has seen them. The watcher reports from its own thread, so every assertion
 * reads the recorder's mutex-guarded copies. Many tests write a later sentinel file: once the
 * sentinel is reported, whether an earlier path was reported is settled. Other tests cover the
 * static relevance filter, the watch-limit log line, overflow to an empty batch, stopping from
 * inside the callback, and thread wake-ups read from /proc.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/core/ScanLog.h"
#include "services/core/WatchExcludes.h"
#include "services/scanning/FileSystemWatcher.h"
#include "services/scanning/OwnGitRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using TestFiles::makeDirs;
using TestFiles::writeFile;

namespace {

// Upper bound in milliseconds for every polling wait and write loop. The QTRY macros return as
// soon as their condition holds, so a large bound only matters when a test is about to fail.
constexpr int kTimeout = 10000;

// Collects the batches a watcher reports, from whichever thread it reports on.
class BatchRecorder
{
public:
    // The returned callable captures this, so the recorder must outlive any watcher holding it.
    // Every test that uses a recorder declares it before the watcher, so the watcher is destroyed
    // first.
    FileSystemWatcher::Callback callback()
    {
        return [this](const QStringList &batch) {
            // The callback runs on the watcher's thread while the test thread reads through
            // batches() and threads(), so both sides take the same mutex.
            std::lock_guard lock(m_mutex);
            m_batches.append(batch);
            // The reporting thread's id is kept so that reportsRelevantChangesOnly can check the
            // callback never ran on the test thread.
            m_threads.push_back(std::this_thread::get_id());
        };
    }

    // Returns a copy taken under the lock, so callers can iterate over it without holding the
    // mutex while the watcher keeps appending.
    QList<QStringList> batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    // Counts callback invocations, not paths; an empty batch still counts as one.
    int count() const { return int(batches().size()); }
    bool seen(const QString &path) const
    {
        // Searches a single snapshot, so a batch arriving during the search is not half-seen.
        const auto all = batches();
        return std::any_of(all.cbegin(), all.cend(),
                           [&](const QStringList &batch) { return batch.contains(path); });
    }
    // Flattens every batch in report order. A path reported in two batches appears twice.
    QStringList allPaths() const
    {
        QStringList paths;
        for (const QStringList &batch : batches())
            paths += batch;
        return paths;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    QList<QStringList> m_batches;
    std::vector<std::thread::id> m_threads;
};

// Voluntary context switches of the watcher's thread, -1 when it is not found.
long long watcherThreadWakeUps()
{
    // Finds the watcher's thread by its name, "fswatcher", among the process's tasks and returns
    // its voluntary context switch count. The result is -1 when no such thread exists, which
    // stopAndDestructionFromTheCallback uses to wait for the thread to exit.
    const auto tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The comm file ends in a newline, hence the trim. A task that vanished between the
        // listing and the open is skipped.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "fswatcher")
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        // A matching thread whose status cannot be read gives -1, the same as no thread at all.
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return -1;
}

} // namespace

class TestFileSystemWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultExcludesAreTheSharedList()
    {
        // The watcher hands out the very object WatchExcludes owns, not a copy, so both must be at
        // the same address.
        QCOMPARE(&FileSystemWatcher::defaultExcludes(), &WatchExcludes::defaultExcludes());
        // Pins the size of the shared list; adding or removing an exclude means updating this
        // number.
        QCOMPARE(FileSystemWatcher::defaultExcludes().size(), 28);
    }

    // Exclusion matches whole path components only, case-sensitively, anywhere in the path.
    // Relative paths count too. Inside .git, HEAD and refs stay relevant while index.lock does
    // not.
    void isRelevant_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("relevant");
        QTest::newRow("source file") << "/r/src/main.cpp" << true;
        QTest::newRow("git HEAD") << "/r/.git/HEAD" << true;
        QTest::newRow("git ref") << "/r/.git/refs/heads/main" << true;
        QTest::newRow("git index lock") << "/r/.git/index.lock" << false;
        QTest::newRow("below node_modules") << "/r/node_modules/a/b/index.js" << false;
        QTest::newRow("node_modules itself") << "/r/node_modules" << false;
        QTest::newRow("build") << "/r/build/out.o" << false;
        // Matching is case-sensitive: "build" is excluded but "Build" is not.
        QTest::newRow("Build is another name") << "/r/Build/out.o" << true;
        // "builds", "my.venv" and "node_modules.txt" only contain an excluded name without being
        // one, so they stay relevant.
        QTest::newRow("prefix of a name") << "/r/builds/out.o" << true;
        QTest::newRow("suffix of a name") << "/r/my.venv/x" << true;
        QTest::newRow("name inside a component") << "/r/src/node_modules.txt" << true;
        // Empty components from doubled slashes are skipped, so ".cache" is still found as a
        // component.
        QTest::newRow("doubled slashes") << "//r//.cache//x" << false;
        QTest::newRow("trailing slash") << "/r/dist/" << false;
        QTest::newRow("relative") << "coverage/lcov.info" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("only slashes") << "///" << true;
    }

    void isRelevant()
    {
        QFETCH(QString, path);
        QFETCH(bool, relevant);
        QCOMPARE(FileSystemWatcher::isRelevant(path, FileSystemWatcher::defaultExcludes()), relevant);
        // With no excludes at all, every path passes, including the ones excluded above.
        QVERIFY(FileSystemWatcher::isRelevant(path, {}));
    }

    void reportsRelevantChangesOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reported");
        QTest::newRow("source file") << "src/main.cpp" << true;
        QTest::newRow("git HEAD") << ".git/HEAD" << true;
        QTest::newRow("git ref") << ".git/refs/heads/main" << true;
        QTest::newRow("Build") << "Build/out.o" << true;
        QTest::newRow("node_modules") << "node_modules/pkg/index.js" << false;
        QTest::newRow("git index lock") << ".git/index.lock" << false;
        QTest::newRow("build") << "build/out.o" << false;
        QTest::newRow("nested cache") << "src/__pycache__/m.pyc" << false;
    }

    void reportsRelevantChangesOnly()
    {
        QFETCH(QString, file);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("repo"));
        // The excluded directories exist before watch() so the initial scan meets them. The
        // expected count of 6 then shows that scanning never descends into them.
        makeDirs(root,
                 { QStringLiteral("src/__pycache__"), QStringLiteral(".git/refs/heads"),
                   QStringLiteral("Build"), QStringLiteral("build"), QStringLiteral("node_modules/pkg") });
        BatchRecorder recorder;
        // Quiet period 0.2 s: changes are batched until nothing has happened for that long.
        FileSystemWatcher watcher(0.2, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ root });
        // repo, src, .git, .git/refs, .git/refs/heads, Build: excluded names are never entered.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 6, kTimeout);

        // The file's parent directory already exists and is either watched or excluded, so the
        // file's fate depends only on the filter.
        const QString path = root + u'/' + file;
        writeFile(path);
        // Events arrive in order, so once the later sentinel is reported the file's fate is known.
        const QString sentinel = root + QStringLiteral("/sentinel.txt");
        writeFile(sentinel);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(sentinel), kTimeout);
        QCOMPARE(recorder.seen(path), reported);
        // Nothing outside the root leaks in, such as events for the root's parent. Each reported
        // path, cut to its root-relative form, passes the same filter: "<tmp>/repo/src/main.cpp"
        // becomes "/src/main.cpp".
        for (const QString &seen : recorder.allPaths()) {
            QVERIFY2(seen.startsWith(root + u'/'), qPrintable(seen));
            QVERIFY2(
                FileSystemWatcher::isRelevant(seen.mid(root.size()), FileSystemWatcher::defaultExcludes()),
                qPrintable(seen));
        }
        // Every batch was delivered from a thread other than the test's own.
        for (const auto id : recorder.threads())
            QVERIFY(id != std::this_thread::get_id());
    }

    // The root's own path contains an excluded component ("build"), yet it is watched. Exclusion
    // applies only below the root, so the root's node_modules is skipped and the count is 1.
    void rootBelowAnExcludedNameIsWatched()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tmp/build/repo"));
        makeDirs(root, { QStringLiteral("node_modules") });
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.1, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ root });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);

        const QString path = root + QStringLiteral("/main.cpp");
        writeFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(path), kTimeout);
    }

    void batchesDistinctPathsOfAllRoots()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("one"));
        const QString second = dir.filePath(QStringLiteral("two"));
        makeDirs(dir.path(), { QStringLiteral("one"), QStringLiteral("two") });
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.3, FileSystemWatcher::defaultExcludes(), recorder.callback());
        // A root that does not exist is skipped without failing the watch, so only the two real
        // roots are counted.
        watcher.watch({ first, second, dir.filePath(QStringLiteral("missing")) });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 2, kTimeout);

        const QString a = first + QStringLiteral("/a.txt");
        const QString b = second + QStringLiteral("/b.txt");
        // Fifty writes to one file must collapse into one entry for that path.
        for (int i = 0; i < 50; ++i)
            writeFile(a);
        writeFile(b);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(b), kTimeout);

        QSet<QString> all;
        for (const QStringList &batch : recorder.batches()) {
            // No batch lists a path twice.
            QCOMPARE(QSet<QString>(batch.cbegin(), batch.cend()).size(), batch.size());
            all.unite(QSet<QString>(batch.cbegin(), batch.cend()));
        }
        // The union is exactly the two files. The missing root contributes nothing, and the two
        // root directories themselves are not reported.
        QCOMPARE(all, (QSet<QString> { a, b }));
        // All of it within one quiet period, unless the machine stalled for longer than that.
        QVERIFY(recorder.count() <= 2);
    }

    void watchesDirectoriesCreatedLater()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.1, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ root });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);

        const QString later = root + QStringLiteral("/later");
        // The whole chain later/a/b and the file may appear before the watcher has added watches
        // for the new directories. The file is still expected, so new directories have to be
        // scanned for contents already present.
        makeDirs(root, { QStringLiteral("later/a/b") });
        const QString early = later + QStringLiteral("/a/b/early.txt");
        writeFile(early);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(early), kTimeout);
        // The new top-level directory is reported as a change of its own.
        QVERIFY(recorder.seen(later));
        // Four directories: the root, later, later/a and later/a/b.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 4, kTimeout);

        // Once the new directories are watched, a later write inside them is reported directly.
        const QString inside = later + QStringLiteral("/a/b/inside.txt");
        writeFile(inside);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(inside), kTimeout);
    }

    void changingRootsKeepsWhatUnchangedRootsHave()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        const QString c = dir.filePath(QStringLiteral("c"));
        makeDirs(dir.path(), { QStringLiteral("a/x"), QStringLiteral("b/y"), QStringLiteral("c/z/w") });
        BatchRecorder recorder;
        // Far longer than the few steps between the write and the change of roots.
        FileSystemWatcher watcher(1.0, FileSystemWatcher::defaultExcludes(), recorder.callback());
        // Four directories: a, a/x, b and b/y.
        watcher.watch({ a, b });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 4, kTimeout);

        // pending lies in root a, which stays across the change of roots, so it must still be
        // reported. dropped lies in b, which is removed, so it must be discarded.
        const QString pending = a + QStringLiteral("/x/pending.txt");
        const QString dropped = b + QStringLiteral("/y/dropped.txt");
        writeFile(pending);
        writeFile(dropped);
        // Five directories after the switch: a, a/x, c, c/z and c/z/w. The watches on a are kept,
        // not rebuilt.
        watcher.watch({ a, c });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 5, kTimeout);

        // b is no longer watched, so this write must never show up.
        writeFile(b + QStringLiteral("/y/gone.txt"));
        const QString added = c + QStringLiteral("/z/w/new.txt");
        writeFile(added);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(added), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(pending), kTimeout);
        const QStringList all = recorder.allPaths();
        // Exactly the pending change of the kept root and the new root's change; nothing from b.
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()), (QSet<QString> { pending, added }));
    }

    void changesThatNeverPauseAreReportedAtTheMaximumDelay()
    {
        QTemporaryDir dir;
        BatchRecorder recorder;
        // A change every 0.1 s never leaves the 1 s quiet time; the cap of 2 s still reports.
        FileSystemWatcher watcher(1.0, FileSystemWatcher::defaultExcludes(), recorder.callback(), 2.0);
        watcher.watch({ dir.path() });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);

        const QString file = dir.filePath(QStringLiteral("growing.log"));
        QElapsedTimer writing;
        writing.start();
        // Writes every 100 ms until the first report, so the 1 s quiet period never elapses.
        while (recorder.count() == 0 && writing.elapsed() < kTimeout) {
            writeFile(file);
            QTest::qWait(100);
        }
        // Exactly one batch: the loop stops at the first report, which the 2 s maximum delay
        // forced.
        QCOMPARE(recorder.count(), 1);
        QVERIFY(recorder.seen(file));
    }

    // A root written to all the time (as git writes a repository's .git during a slow fetch)
    // holds back neither the report of another root's change nor the change itself.
    void busyRootNeverHoldsBackAnother()
    {
        QTemporaryDir dir;
        const QString busy = dir.filePath(QStringLiteral("busy"));
        const QString quiet = dir.filePath(QStringLiteral("quiet"));
        makeDirs(dir.path(), { QStringLiteral("busy/.git"), QStringLiteral("quiet") });
        BatchRecorder recorder;
        // No maximum delay within the test's time: only the quiet root's own pause reports it.
        FileSystemWatcher watcher(0.3, FileSystemWatcher::defaultExcludes(), recorder.callback(), 600.0);
        watcher.watch({ busy, quiet });
        // Three directories: busy, busy/.git and quiet.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 3, kTimeout);

        const QString fetchHead = busy + QStringLiteral("/.git/FETCH_HEAD");
        const QString saved = quiet + QStringLiteral("/notes.txt");
        writeFile(fetchHead);
        writeFile(saved);
        QElapsedTimer writing;
        writing.start();
        // FETCH_HEAD is rewritten every 50 ms, well inside the 0.3 s quiet period, so the busy
        // root never falls quiet. saved can only be reported if quiet periods are tracked
        // separately for each root.
        while (!recorder.seen(saved) && writing.elapsed() < kTimeout) {
            writeFile(fetchHead);
            QTest::qWait(50);
        }
        QVERIFY(recorder.seen(saved));
    }

    // While the application's own git runs in a repository, what a fetch writes into its .git
    // is not reported, also when the watcher reads it only after the run ended; what the user
    // changes there (commits, checkouts, staging) and in the working tree is.
    void ownGitRunsHideTheirFetchWritesOnly_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("inOtherRepository");
        QTest::addColumn<bool>("reported");
        QTest::newRow("FETCH_HEAD") << ".git/FETCH_HEAD" << false << false;
        QTest::newRow("object") << ".git/objects/ab/cdef" << false << false;
        QTest::newRow("pack") << ".git/objects/pack/tmp_pack_x" << false << false;
        QTest::newRow("remote ref") << ".git/refs/remotes/origin/main" << false << false;
        QTest::newRow("remote ref log") << ".git/logs/refs/remotes/origin/main" << false << false;
        QTest::newRow("packed refs") << ".git/packed-refs" << false << false;
        QTest::newRow("tag") << ".git/refs/tags/v1" << false << false;
        QTest::newRow("submodule object") << ".git/modules/sub/objects/12/3456" << false << false;
        QTest::newRow("branch") << ".git/refs/heads/main" << false << true;
        QTest::newRow("HEAD") << ".git/HEAD" << false << true;
        QTest::newRow("index") << ".git/index" << false << true;
        QTest::newRow("HEAD log") << ".git/logs/HEAD" << false << true;
        QTest::newRow("worktree HEAD") << ".git/worktrees/wt/HEAD" << false << true;
        QTest::newRow("working tree") << "src/main.c" << false << true;
        // A directory named objects outside .git is ordinary working-tree content and stays
        // reported.
        QTest::newRow("objects in the working tree") << "objects/ab/cd" << false << true;
        // A run registered for the other repository hides nothing in this one.
        QTest::newRow("run in another repository") << ".git/FETCH_HEAD" << true << true;
    }

    void ownGitRunsHideTheirFetchWritesOnly()
    {
        QFETCH(QString, relative);
        QFETCH(bool, inOtherRepository);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("repo"));
        const QString other = dir.filePath(QStringLiteral("other"));
        const QString path = root + QLatin1Char('/') + relative;
        makeDirs(dir.path(), { QStringLiteral("repo/.git"), QStringLiteral("other/.git") });
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Shared between the test and the watcher, so begin() and end() called here are seen by
        // the watcher's thread.
        const auto runs = std::make_shared<OwnGitRuns>();
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.1, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.setOwnGitRuns(runs);
        watcher.watch({ root, other });
        // At least repo, repo/.git, other and other/.git, plus whatever directories were created
        // for the row's path.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.watchedDirectoryCount() >= 4, kTimeout);

        const QString busy = inOtherRepository ? other : root;
        // begin, write and end all happen before the watcher is likely to read the event. This
        // checks the case where the event is read only after the run ended.
        runs->begin(busy);
        writeFile(path);
        runs->end(busy);
        // Reported no later than a change after it in the same root.
        const QString sentinel = root + QStringLiteral("/sentinel.txt");
        writeFile(sentinel);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(sentinel), kTimeout);
        QCOMPARE(recorder.seen(path), reported);
        // end() need not clear the busy state at once; the test waits until it has, so that the
        // next write counts as the user's.
        QTRY_VERIFY_WITH_TIMEOUT(!runs->isBusy(busy), kTimeout);

        // Once the run is over the same write is the user's.
        writeFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(path), kTimeout);
    }

    void lostRootsAreWatchedAgainOnRearm_data()
    {
        QTest::addColumn<bool>("existedFirst");
        QTest::newRow("deleted and re-created") << true;
        QTest::newRow("missing at first") << false;
    }

    void lostRootsAreWatchedAgainOnRearm()
    {
        QFETCH(bool, existedFirst);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("repo"));
        if (existedFirst)
            makeDirs(root, { QStringLiteral("src") });
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.1, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ root });
        // An existing root gives two directories, repo and repo/src; a missing root gives none.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), existedFirst ? 2 : 0, kTimeout);
        if (existedFirst) {
            QVERIFY(QDir(root).removeRecursively());
            // Deleting the watched tree drops the count to 0 without any call from the test.
            QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 0, kTimeout);
        }

        makeDirs(root, { QStringLiteral("src") });
        // rearm() installs watches again on roots that have reappeared. The test calls it rather
        // than waiting for the watcher to notice on its own.
        watcher.rearm();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 2, kTimeout);
        const QString changed = root + QStringLiteral("/src/main.cpp");
        writeFile(changed);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(changed), kTimeout);
    }

    void reachingTheWatchLimitIsLoggedOnce()
    {
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("scan.log"));
        // Sends ScanLog output to a file of the test's own. The path is reset at the end so later
        // tests log as usual.
        ScanLog::setLogFilePathForTesting(logPath);
        QStringList roots;
        for (const QString &name : { QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3") }) {
            roots.append(dir.filePath(name));
            // Each root holds five directories (root, .git, .git/refs, src and src/a), fifteen in
            // all, well over the limit of six set below.
            makeDirs(roots.last(), { QStringLiteral(".git/refs"), QStringLiteral("src/a") });
        }
        BatchRecorder recorder;
        // The owner is told too, as often as the log line is written.
        std::atomic<int> limitCalls { 0 };
        std::atomic<int> limitWatched { -1 };
        // Quiet period 0.05 s and maximum delay 5 s. The last argument is called with the number
        // of directories watched when the limit is hit.
        FileSystemWatcher watcher(0.05, FileSystemWatcher::defaultExcludes(), recorder.callback(), 5.0,
                                  [&](int watched) {
                                      ++limitCalls;
                                      limitWatched = watched;
                                  });
        watcher.setMaxWatchesForTesting(6);
        watcher.watch(roots);
        // The count stops at the limit of 6 instead of 15.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 6, kTimeout);

        // More directories missing out, the same roots again and a rearm add no line.
        makeDirs(roots.at(1), { QStringLiteral("late") });
        // A directory created after the limit was reached is still reported as a change.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(roots.at(1) + QStringLiteral("/late")), kTimeout);
        watcher.watch(roots);
        watcher.rearm();
        const QString head = roots.at(2) + QStringLiteral("/.git/HEAD");
        writeFile(head);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(head), kTimeout);

        ScanLog::flush();
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The log holds exactly one line, the limit message with the count of 6, despite the later
        // directory, the repeated watch() and the rearm().
        QCOMPARE(text.count(QStringLiteral("FSEVENT watch limit reached: 6 directories watched")), 1);
        QCOMPARE(text.count(u'\n'), 1);
        // The limit callback also fired exactly once, with the same count as the log line.
        QCOMPARE(limitCalls.load(), 1);
        QCOMPARE(limitWatched.load(), 6);
        ScanLog::setLogFilePathForTesting({});
    }

    // Up to 256 changed paths in one quiet period are listed. From 257 on, the batch is reported
    // empty instead of partially.
    void tooManyPathsOverflow_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("256") << 256 << false;
        QTest::newRow("257") << 257 << true;
        QTest::newRow("300") << 300 << true;
    }

    void tooManyPathsOverflow()
    {
        QFETCH(int, files);
        QFETCH(bool, overflow);
        QTemporaryDir dir;
        BatchRecorder recorder;
        // Long enough that creating the files never spans two quiet periods.
        FileSystemWatcher watcher(1.0, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ dir.path() });
        // Only the root itself is watched.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);

        for (int i = 0; i < files; ++i)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
        // All the writes land in a single batch, thanks to the 1 s quiet period.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, kTimeout);
        const QStringList batch = recorder.batches().constFirst();
        // An empty batch signals overflow; otherwise every file is listed.
        QCOMPARE(batch.isEmpty(), overflow);
        if (!overflow)
            QCOMPARE(batch.size(), files);

        // The next quiet period starts from nothing.
        const QString next = dir.filePath(QStringLiteral("next.txt"));
        writeFile(next);
        // The overflowed set is not carried over: the next batch holds only the new file.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, kTimeout);
        QCOMPARE(recorder.batches().constLast(), QStringList { next });
    }

    void stoppingDropsWhatIsPending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << "stop";
        QTest::newRow("stop twice") << "stop-twice";
        QTest::newRow("watch nothing") << "watch-empty";
        QTest::newRow("watch other roots") << "rewatch";
    }

    void stoppingDropsWhatIsPending()
    {
        QFETCH(QString, how);
        QTemporaryDir first;
        QTemporaryDir second;
        BatchRecorder recorder;
        // Far longer than the few steps between the write and the stop.
        FileSystemWatcher watcher(1.0, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ first.path() });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);

        writeFile(first.filePath(QStringLiteral("pending.txt")));
        // Four ways to end the first watch: stop(), stop() twice (the second must be harmless),
        // watch() with no roots, and watching a different root.
        if (how == u"stop") {
            watcher.stop();
        } else if (how == u"stop-twice") {
            watcher.stop();
            watcher.stop();
        } else if (how == u"watch-empty") {
            watcher.watch({});
        }
        if (how != u"rewatch") {
            // The count is checked without polling, so stopping takes effect before stop() or
            // watch({}) returns.
            QCOMPARE(watcher.watchedDirectoryCount(), 0);
            // Written after stopping; it must never appear either.
            writeFile(first.filePath(QStringLiteral("unwatched.txt")));
        }

        // Had anything from the first root survived, it would be reported before the sentinel.
        makeDirs(second.path(), { QStringLiteral("sub") });
        watcher.watch({ second.path() });
        // Two directories: the second root and its sub.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 2, kTimeout);
        const QString sentinel = second.filePath(QStringLiteral("sentinel.txt"));
        writeFile(sentinel);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(sentinel), kTimeout);
        // The only batch ever reported is the sentinel, so the pending write in the first root was
        // dropped in all four cases. Contrast changingRootsKeepsWhatUnchangedRootsHave, where a
        // root kept across the change keeps its pending write.
        QCOMPARE(recorder.batches(), QList<QStringList> { QStringList { sentinel } });
    }

    void stopAndDestructionFromTheCallback_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }

    void stopAndDestructionFromTheCallback()
    {
        QFETCH(bool, destroy);
        QTemporaryDir dir;
        std::atomic<int> calls { 0 };
        std::atomic<bool> returned { false };
        // Atomic because the callback reads and may clear the pointer on the watcher's thread
        // while the test thread reads it too.
        std::atomic<FileSystemWatcher *> watcher { nullptr };
        watcher = new FileSystemWatcher(0.05, FileSystemWatcher::defaultExcludes(), [&](const QStringList &) {
            ++calls;
            if (destroy)
                delete watcher.exchange(nullptr);
            else
                watcher.load()->stop();
            returned = true;
        });
        watcher.load()->watch({ dir.path() });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.load()->watchedDirectoryCount(), 1, kTimeout);

        writeFile(dir.filePath(QStringLiteral("a.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), kTimeout);
        // Exactly one call: after stopping or deleting, nothing more is delivered.
        QCOMPARE(calls.load(), 1);
        if (!destroy) {
            // stop() from the callback has removed every watch.
            QCOMPARE(watcher.load()->watchedDirectoryCount(), 0);
            // Usable again afterwards.
            returned = false;
            // The same object can watch again after stopping itself, and reports a second change.
            watcher.load()->watch({ dir.path() });
            QTRY_COMPARE_WITH_TIMEOUT(watcher.load()->watchedDirectoryCount(), 1, kTimeout);
            writeFile(dir.filePath(QStringLiteral("b.txt")));
            QTRY_VERIFY_WITH_TIMEOUT(returned.load(), kTimeout);
            QCOMPARE(calls.load(), 2);
            // Deleted from the test thread this time, so the final wait below covers both paths.
            delete watcher.exchange(nullptr);
        } else {
            QVERIFY(!watcher.load());
        }
        // A detached thread may still be winding down; give it the chance before the lambda's
        // captures go out of scope.
        QTRY_COMPARE_WITH_TIMEOUT(watcherThreadWakeUps(), -1LL, kTimeout);
    }

    void idleWatcherNeverWakesUp()
    {
        QTemporaryDir dir;
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.05, FileSystemWatcher::defaultExcludes(), recorder.callback());
        watcher.watch({ dir.path() });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.seen(path), kTimeout);

        // Reported and quiet: the thread sleeps in poll() with no timeout.
        const long long before = watcherThreadWakeUps();
        // The watcher's thread exists and its counter could be read.
        QVERIFY(before >= 0);
        QTest::qWait(300);
        // No voluntary context switch in 300 ms: nothing woke the thread while idle.
        QCOMPARE(watcherThreadWakeUps(), before);
    }

    void failureToCreateIsLoggedAndLeavesTheWatcherStopped()
    {
        QTemporaryDir dir;
        QTemporaryFile output;
        QVERIFY(output.open());
        BatchRecorder recorder;
        FileSystemWatcher watcher(0.05, FileSystemWatcher::defaultExcludes(), recorder.callback());

        // Flushes what stdout has buffered so far, so none of it ends up in the temporary file.
        std::fflush(stdout);
        const int savedStdout = ::dup(STDOUT_FILENO);
        QVERIFY(savedStdout >= 0);
        // From here on, anything written to standard output goes to the temporary file, which was
        // opened before the limit below so it still has a descriptor.
        QVERIFY(::dup2(output.handle(), STDOUT_FILENO) >= 0);
        // No descriptor can be opened below the limit, so the inotify instance cannot be made.
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // dup() returns the lowest free descriptor. Closing it again and using its number as the
        // limit leaves no descriptor the process may newly open.
        const int lowestFree = ::dup(STDIN_FILENO);
        ::close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(lowestFree);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
        watcher.watch({ dir.path() });
        ::setrlimit(RLIMIT_NOFILE, &saved);
        // Pushes the watcher's message into the file before stdout is pointed back at the
        // terminal.
        std::fflush(stdout);
        ::dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);

        QFile log(output.fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The failure produced exactly this one line on standard output.
        QCOMPARE(log.readAll(), QByteArray("FileSystemWatcher: Failed to create FSEvent stream\n"));
        // A failed watch leaves the watcher stopped, with nothing watched.
        QCOMPARE(watcher.watchedDirectoryCount(), 0);

        // The next watch tries again.
        watcher.watch({ dir.path() });
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchedDirectoryCount(), 1, kTimeout);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestFileSystemWatcher)
#include "tst_filesystemwatcher.moc"
