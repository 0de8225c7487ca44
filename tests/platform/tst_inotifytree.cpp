/*
 * Exercises InotifyTree, which watches every directory beneath the given roots except those with a
 * name in its skip set and symbolic links, and reports changed paths through readChanges. Each
 * test builds a temporary tree, calls watchTrees (sometimes followed by rearm), changes the file
 * system, then uses drainUntil to poll the tree's descriptor until an expected path arrives,
 * checking watchCount along the way. The cases cover each kind of change, directories created or
 * moved after arming, replaced or overlapping roots, roots that vanish, appear or become readable,
 * a cap on the number of watches and a kernel queue overflow.
 */
#include "common/AnotherUser.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "platform/InotifyTree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using TestFiles::makeDirs;
using TestFiles::writeFile;

namespace {

// Reads changes until `path` shows up (or overflow, when asked for), for at most 10 s.
struct Drained
{
    // Every path reported across all reads, in arrival order, with duplicates kept.
    QStringList paths;
    // Set once any read reports a kernel queue overflow, and it stays set.
    bool overflowed = false;
};

// Loops until the wanted path has been seen (or, with untilOverflow, an overflow) or ten seconds
// pass. Each round waits up to 100 ms on the descriptor and reads only when poll reports it
// readable, so a quiet tree costs about a hundred empty rounds. Callers then assert on what was
// returned, so a timeout surfaces as a failed check rather than a hang.
Drained drainUntil(InotifyTree &tree, const QString &path, bool untilOverflow = false)
{
    Drained result;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // With untilOverflow the path is never consulted, and callers pass an empty string.
        if (untilOverflow ? result.overflowed : result.paths.contains(path))
            break;
        pollfd fd { tree.descriptor(), POLLIN, 0 };
        // A timeout (0) and a poll error (negative) are both simply retried until the deadline.
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        const auto changes = tree.readChanges();
        result.paths += changes.paths;
        result.overflowed = result.overflowed || changes.overflowed;
    }
    return result;
}

} // namespace

class TestInotifyTree : public QObject
{
    Q_OBJECT

private:
    // Names are matched exactly, so "Build" in makeTree stays watched while "build" is skipped.
    QSet<QString> skipped { QStringLiteral("node_modules"), QStringLiteral("build") };

    // root/{a/b, .git/refs, Build} are watched; node_modules/pkg, build and the links are not.
    QString makeTree(const QTemporaryDir &dir)
    {
        // The tree sits under repo inside dir, so outside/ can lie beside it as a link target
        // outside the tree.
        const QString root = dir.filePath(QStringLiteral("repo"));
        makeDirs(root,
                 { QStringLiteral("a/b"), QStringLiteral(".git/refs"), QStringLiteral("Build"),
                   QStringLiteral("node_modules/pkg"), QStringLiteral("build/out") });
        makeDirs(dir.path(), { QStringLiteral("outside/inner") });
        // Here and on the next line, a link back into the tree and one leading out of it. Neither
        // is followed, which keeps the count at six.
        QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/link-to-a"));
        QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/a/link-out"));
        // Gives the remove, rename and chmod cases an existing file to act on.
        writeFile(root + QStringLiteral("/a/file.txt"));
        return root;
    }

private Q_SLOTS:
    // Runs the arming test twice: with the root named directly, and through a symlink to it.
    void armsEveryDirectoryButSkippedNamesAndSymlinks_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("root as given") << false;
        QTest::newRow("root is a symbolic link") << true;
    }

    void armsEveryDirectoryButSkippedNamesAndSymlinks()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QString root = makeTree(dir);
        // Only the root may be reached through a link. Links inside the tree are still not
        // followed, as the unchanged count of six shows.
        if (throughLink) {
            const QString link = dir.filePath(QStringLiteral("repo-link"));
            QVERIFY(QFile::link(root, link));
            root = link;
        }
        InotifyTree tree(skipped);
        QVERIFY(tree.isValid());
        // Also passes a root that does not exist and one that is a regular file. Neither adds a
        // watch, so the count stays at six.
        tree.watchTrees({ root, dir.filePath(QStringLiteral("missing")),
                          dir.filePath(QStringLiteral("repo/a/file.txt")) });
        // repo, a, a/b, .git, .git/refs, Build
        QCOMPARE(tree.watchCount(), 6);

        // Changes come back under the root as it was given.
        writeFile(dir.filePath(QStringLiteral("repo/a/b/new.txt")));
        // With throughLink the expected path begins with repo-link rather than repo, even though
        // the write went through the real directory.
        const QString expected = root + QStringLiteral("/a/b/new.txt");
        QVERIFY(drainUntil(tree, expected).paths.contains(expected));
    }

    void cancelledWalkStopsEarly()
    {
        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        int asked = 0;
        // The callback answers false on its first two calls and true from the third on. The walk
        // stops with two watches armed.
        tree.watchTrees({ root }, [&] { return ++asked > 2; });
        QCOMPARE(tree.watchCount(), 2);
    }

    void reportsEachKindOfChange_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("write") << "write" << QStringList { "a/new.txt" };
        QTest::newRow("remove") << "remove" << QStringList { "a/file.txt" };
        // A rename reports both the old and the new name.
        QTest::newRow("rename") << "rename" << QStringList { "a/file.txt", "a/renamed.txt" };
        QTest::newRow("chmod") << "chmod" << QStringList { "a/file.txt" };
        QTest::newRow("skipped dir created") << "mkdir-skipped" << QStringList { "a/node_modules" };
        // The empty entry stands for the root itself. Removing it reports the root and everything
        // beneath it.
        QTest::newRow("root removed") << "remove-root" << QStringList { "", "a", "a/b", "a/file.txt" };
    }

    void reportsEachKindOfChange()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        const QString given = root + QStringLiteral("/"); // a trailing slash gives no double slash
        tree.watchTrees({ given });
        // Recorded so the mkdir-skipped row can show that nothing was added.
        const int armed = tree.watchCount();

        const QString file = root + QStringLiteral("/a/file.txt");
        if (operation == u"write")
            writeFile(root + QStringLiteral("/a/new.txt"));
        else if (operation == u"remove")
            QVERIFY(QFile::remove(file));
        else if (operation == u"rename")
            QVERIFY(QFile::rename(file, root + QStringLiteral("/a/renamed.txt")));
        else if (operation == u"chmod")
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0600) == 0);
        else if (operation == u"mkdir-skipped")
            QVERIFY(QDir(root).mkpath(QStringLiteral("a/node_modules/x")));
        else if (operation == u"remove-root")
            QVERIFY(QDir(root).removeRecursively());

        // Accumulates across the expected paths, because one drain can deliver several of them. A
        // path already seen is not waited for again.
        QStringList seen;
        for (const QString &relative : expected) {
            // The root itself is reported as it was given.
            const QString path = relative.isEmpty() ? given : root + u'/' + relative;
            if (!seen.contains(path))
                seen += drainUntil(tree, path).paths;
            QVERIFY2(seen.contains(path), qPrintable(path + u" not in " + seen.join(u", ")));
        }
        // Joining a root given with a trailing slash must never yield "repo//a". This is checked
        // on every path seen.
        for (const QString &path : std::as_const(seen))
            QVERIFY2(!path.contains(u"//"), qPrintable(path));
        // node_modules is reported as created, but it is not armed.
        if (operation == u"mkdir-skipped")
            QCOMPARE(tree.watchCount(), armed);
        // The comma expression reads pending changes before each look at watchCount. QTRY_COMPARE
        // therefore keeps draining the removal events until the dead watches are dropped and the
        // count reaches 0.
        if (operation == u"remove-root")
            QTRY_COMPARE((tree.readChanges(), tree.watchCount()), 0);
    }

    void watchesNewDirectoriesAndReportsWhatTheyAlreadyHold()
    {
        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        tree.watchTrees({ root });
        const int armed = tree.watchCount();

        // All of it exists before the first event is read, as when a checkout outruns us.
        makeDirs(root, { QStringLiteral("new/deep"), QStringLiteral("new/node_modules/pkg") });
        writeFile(root + QStringLiteral("/new/deep/early.txt"));
        // Both new and early.txt must be reported, although early.txt was written before any event
        // was read. The tree therefore reports what a new directory already holds when it arms it.
        const auto created = drainUntil(tree, root + QStringLiteral("/new/deep/early.txt"));
        QVERIFY(created.paths.contains(root + QStringLiteral("/new")));
        QVERIFY(created.paths.contains(root + QStringLiteral("/new/deep/early.txt")));
        // The two added watches are new and new/deep. new/node_modules and pkg below it are
        // skipped.
        QCOMPARE(tree.watchCount(), armed + 2);

        // A later file proves that new/deep has a live watch, not just a one-time listing.
        const QString later = root + QStringLiteral("/new/deep/later.txt");
        writeFile(later);
        QVERIFY(drainUntil(tree, later).paths.contains(later));
    }

    void movedDirectoriesAreFollowedOrDropped()
    {
        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        tree.watchTrees({ root });
        const int armed = tree.watchCount();

        // Renamed inside the tree: reported under the new name only.
        QVERIFY(QDir(root).rename(QStringLiteral("a"), QStringLiteral("c")));
        // The result is dropped. Draining only waits until the rename has been processed.
        drainUntil(tree, root + QStringLiteral("/c"));
        // The watches on a and a/b follow the directory, so the count is unchanged and later
        // events use the name c.
        QCOMPARE(tree.watchCount(), armed);
        const QString moved = root + QStringLiteral("/c/b/f.txt");
        writeFile(moved);
        const auto afterRename = drainUntil(tree, moved);
        QVERIFY(afterRename.paths.contains(moved));
        for (const QString &path : afterRename.paths)
            QVERIFY2(!path.startsWith(root + QStringLiteral("/a/")), qPrintable(path));

        // Moved out of the tree: no longer watched.
        const QString away = dir.filePath(QStringLiteral("away"));
        // c and c/b leave the tree and their two watches are removed, which gives armed - 2.
        QVERIFY(QDir().rename(root + QStringLiteral("/c"), away));
        drainUntil(tree, root + QStringLiteral("/c"));
        QCOMPARE(tree.watchCount(), armed - 2);
        // Written in the moved-away directory. The sentinel written after it marks when draining
        // may stop, so g.txt's absence is checked over a window in which it would have arrived.
        writeFile(away + QStringLiteral("/b/g.txt"));
        const QString sentinel = root + QStringLiteral("/sentinel.txt");
        writeFile(sentinel);
        const auto afterMove = drainUntil(tree, sentinel);
        QVERIFY(afterMove.paths.contains(sentinel));
        for (const QString &path : afterMove.paths)
            QVERIFY2(!path.endsWith(QStringLiteral("g.txt")), qPrintable(path));
    }

    void changingRootsKeepsTheWatchesOfUnchangedRoots()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        const QString c = dir.filePath(QStringLiteral("c"));
        makeDirs(dir.path(), { QStringLiteral("a/x"), QStringLiteral("b/y"), QStringLiteral("c/z/w") });
        InotifyTree tree(skipped);
        tree.watchTrees({ a, b });
        // The four watches are a, a/x, b and b/y.
        QCOMPARE(tree.watchCount(), 4);

        // Waiting in the queue while the roots change.
        const QString pending = a + QStringLiteral("/x/pending.txt");
        writeFile(pending);
        // Compared after re-rooting: the same inotify instance is kept, which is why pending.txt,
        // queued before the change, still arrives.
        const int descriptor = tree.descriptor();
        tree.watchTrees({ a, c });
        QCOMPARE(tree.descriptor(), descriptor);
        QCOMPARE(tree.watchCount(), 5); // a, a/x, c, c/z, c/z/w

        // b is no longer a root, so this write must not show up.
        writeFile(b + QStringLiteral("/y/gone.txt"));
        const QString added = c + QStringLiteral("/z/w/new.txt");
        writeFile(added);
        const auto drained = drainUntil(tree, added);
        QVERIFY(drained.paths.contains(pending));
        QVERIFY(drained.paths.contains(added));
        for (const QString &path : drained.paths)
            QVERIFY2(!path.startsWith(b), qPrintable(path));
    }

    void overlappingRootsKeepWhatTheyCover_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("dropOuter");
        QTest::addColumn<int>("remaining");
        // outer/{src, src/inner, src/inner/deep, build, build/inner, build/inner/deep}
        QTest::newRow("outer dropped") << "src/inner" << true << 2;
        // outer still covers src/inner and its deep directory, so four remain: outer, src,
        // src/inner and src/inner/deep.
        QTest::newRow("inner dropped") << "src/inner" << false << 4;
        // build/inner lies under a skipped name, so outer does not cover it. Dropping it leaves
        // outer's four, and deep goes unwatched.
        QTest::newRow("inner below a skipped name dropped") << "build/inner" << false << 4;
    }

    void overlappingRootsKeepWhatTheyCover()
    {
        QFETCH(QString, inner);
        QFETCH(bool, dropOuter);
        QFETCH(int, remaining);
        QTemporaryDir dir;
        const QString outer = dir.filePath(QStringLiteral("outer"));
        makeDirs(outer, { QStringLiteral("src/inner/deep"), QStringLiteral("build/inner/deep") });
        const QString innerRoot = outer + u'/' + inner;
        InotifyTree tree(skipped);
        tree.watchTrees({ outer, innerRoot });
        // As a root of its own, build/inner is armed even though outer skips build. This adds
        // build/inner and build/inner/deep to outer's four.
        QCOMPARE(tree.watchCount(), inner.startsWith(u"build") ? 6 : 4);

        tree.watchTrees({ dropOuter ? innerRoot : outer });
        QCOMPARE(tree.watchCount(), remaining);
        const QString kept = (dropOuter ? innerRoot : outer) + QStringLiteral("/sentinel.txt");
        const QString deep = innerRoot + QStringLiteral("/deep/f.txt");
        writeFile(deep);
        writeFile(kept);
        const bool deepWatched = !inner.startsWith(u"build");
        // kept is written last. By the time it arrives, deep's event would have arrived too if its
        // directory were watched.
        QCOMPARE(drainUntil(tree, kept).paths.contains(deep), deepWatched);
    }

    void lostRootsAreWatchedAgainByRearm_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("deleted and re-created") << "delete";
        QTest::newRow("moved away and re-created") << "move";
        QTest::newRow("missing at first") << "missing";
    }

    void lostRootsAreWatchedAgainByRearm()
    {
        QFETCH(QString, loss);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("repo"));
        const QStringList layout { QStringLiteral(".git/refs"), QStringLiteral("src/deep") };
        if (loss != u"missing")
            makeDirs(root, layout);
        InotifyTree tree(skipped);
        tree.watchTrees({ root });
        // A rearm with nothing lost leaves the count unchanged: five (repo, .git, .git/refs, src,
        // src/deep), or zero while the root is missing.
        tree.rearm(); // nothing lost yet
        QCOMPARE(tree.watchCount(), loss == u"missing" ? 0 : 5);

        const QString away = dir.filePath(QStringLiteral("away"));
        if (loss == u"delete")
            QVERIFY(QDir(root).removeRecursively());
        else if (loss == u"move")
            QVERIFY(QDir().rename(root, away));
        if (loss != u"missing")
            QTRY_COMPARE((tree.readChanges(), tree.watchCount()), 0);
        makeDirs(root, layout);
        // After the directories are recreated, rearm walks the root again and arms all five.
        tree.rearm();
        QCOMPARE(tree.watchCount(), 5);

        // In the move case the old tree still exists at away. A write there checks that no watch
        // survived under the root's name.
        if (loss == u"move")
            writeFile(away + QStringLiteral("/src/deep/old.txt"));
        const QString changed = root + QStringLiteral("/src/deep/new.txt");
        writeFile(changed);
        const auto drained = drainUntil(tree, changed);
        QVERIFY(drained.paths.contains(changed));
        QVERIFY(!drained.paths.contains(root + QStringLiteral("/src/deep/old.txt")));
    }

    void rootsThatComeBackAreWatchedWithoutRearm_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("moved away") << "move";
        QTest::newRow("missing at first") << "missing";
        QTest::newRow("missing with its parents") << "parents";
    }

    void rootsThatComeBackAreWatchedWithoutRearm()
    {
        QFETCH(QString, loss);
        QTemporaryDir dir;
        const QString root = loss == u"parents" ? dir.filePath(QStringLiteral("a/b/repo"))
                                                : dir.filePath(QStringLiteral("repo"));
        const QStringList layout { QStringLiteral(".git/refs"), QStringLiteral("src/deep") };
        const QString other = dir.filePath(QStringLiteral("other"));
        makeDirs(other, { QStringLiteral("x") });
        const bool existed = loss == u"delete" || loss == u"move";
        if (existed)
            makeDirs(root, layout);
        InotifyTree tree(skipped);
        tree.watchTrees({ root, other });
        // Seven when the root exists (its five plus other and other/x), otherwise two from other
        // alone.
        QCOMPARE(tree.watchCount(), existed ? 7 : 2);

        if (loss == u"delete")
            QVERIFY(QDir(root).removeRecursively());
        else if (loss == u"move")
            QVERIFY(QDir().rename(root, dir.filePath(QStringLiteral("away"))));
        if (existed)
            QTRY_COMPARE((tree.readChanges(), tree.watchCount()), 2);

        // Changes beside the missing root are not its business.
        writeFile(dir.filePath(QStringLiteral("beside.txt")));
        const QString otherChange = other + QStringLiteral("/x/file.txt");
        writeFile(otherChange);
        // other's change serves as the sentinel: by the time it arrives, a report of beside.txt,
        // written first, would have arrived too.
        QVERIFY(!drainUntil(tree, otherChange).paths.contains(dir.filePath(QStringLiteral("beside.txt"))));

        makeDirs(root, layout);
        // The root itself is reported when it appears, and its five directories are armed without
        // a rearm call.
        QVERIFY(drainUntil(tree, root).paths.contains(root));
        QCOMPARE(tree.watchCount(), 7);
        const QString changed = root + QStringLiteral("/src/deep/new.txt");
        writeFile(changed);
        QVERIFY(drainUntil(tree, changed).paths.contains(changed));
    }

    // A root this user may not read (it, or a folder above it, has no permissions) cannot be
    // watched; it is awaited like a missing one and watched, and reported, once it can be read.
    void rootsMadeReadableAreWatchedWithoutRearm_data()
    {
        QTest::addColumn<QString>("locked"); // the folder without permissions, below the temporary one
        QTest::newRow("the root itself") << "repo";
        QTest::newRow("its parent") << "locked";
    }

    void rootsMadeReadableAreWatchedWithoutRearm()
    {
        QFETCH(QString, locked);
        QTemporaryDir dir;
        // Lets other users enter and list the temporary directory, which they need in order to
        // reach root once lockedPath regains its permissions.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::permissions(dir.path()) | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString root = locked == u"repo" ? dir.filePath(QStringLiteral("repo"))
                                               : dir.filePath(QStringLiteral("locked/repo"));
        makeDirs(root, { QStringLiteral(".git/refs") });
        const QString lockedPath = dir.filePath(locked);
        // Saved so the permissions can be restored both by the test and by the scope guard if a
        // check returns early.
        const QFileDevice::Permissions permissions = QFile::permissions(lockedPath);
        QVERIFY(QFile::setPermissions(lockedPath, {}));
        // Puts the permissions back however the test ends, so the tree below can still be removed.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(lockedPath, permissions); });

        InotifyTree tree(skipped);
        // The walk runs as another user, to whom the empty permissions apply. Nothing can be
        // armed, so the count is 0.
        QVERIFY(AnotherUser::run([&] { tree.watchTrees({ root }); }));
        QCOMPARE(tree.watchCount(), 0);

        // Permissions are restored. The next drain, again run as the other user, must notice that
        // the root has become readable without any rearm.
        QVERIFY(QFile::setPermissions(lockedPath, permissions));
        Drained drained;
        QVERIFY(AnotherUser::run([&] { drained = drainUntil(tree, root); }));
        QVERIFY(drained.paths.contains(root));
        // The three watches are repo, .git and .git/refs.
        QCOMPARE(tree.watchCount(), 3);
    }

    void watchLimitLeavesEveryRootItsTopLevel()
    {
        QTemporaryDir dir;
        QStringList roots;
        for (const QString &name : { QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3") }) {
            roots.append(dir.filePath(name));
            // Each root holds seven directories (itself, .git, .git/refs, .git/refs/heads, src,
            // src/a, src/a/b), so 21 in all.
            makeDirs(roots.last(), { QStringLiteral(".git/refs/heads"), QStringLiteral("src/a/b") });
        }
        // The second argument caps the tree at six watches, far below 21.
        InotifyTree tree(skipped, 6);
        tree.watchTrees(roots);
        // The six watches go two to each root. The writes below show that each root and its .git
        // get events while src/a does not.
        QCOMPARE(tree.watchCount(), 6);
        // The flag reads true once and is cleared by taking it.
        QVERIFY(tree.takeWatchLimitReached());
        QVERIFY(!tree.takeWatchLimitReached());

        // Directories appearing at the limit or a rearm raise no second notice.
        makeDirs(roots.at(0), { QStringLiteral("late") });
        // The late directory cannot be armed at the limit. Draining lets the tree try anyway.
        drainUntil(tree, roots.at(0) + QStringLiteral("/late"));
        tree.rearm();
        QVERIFY(!tree.takeWatchLimitReached());

        QStringList expected;
        for (const QString &root : std::as_const(roots)) {
            expected << root + QStringLiteral("/top.txt") << root + QStringLiteral("/.git/HEAD");
            writeFile(expected.at(expected.size() - 2));
            writeFile(expected.last());
        }
        const QString deep = roots.at(0) + QStringLiteral("/src/a/deep.txt");
        writeFile(deep);
        const QString sentinel = roots.at(2) + QStringLiteral("/sentinel.txt");
        writeFile(sentinel);
        const auto drained = drainUntil(tree, sentinel);
        for (const QString &path : std::as_const(expected))
            QVERIFY2(drained.paths.contains(path), qPrintable(path));
        QVERIFY(!drained.paths.contains(deep));
    }

    void kernelQueueOverflowIsReportedAndTheTreesWalkedAgain()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limitFile.open(QIODevice::ReadOnly));
        // The per-instance cap on queued events.
        const int limit = limitFile.readAll().trimmed().toInt();
        // Skips when the value is not a positive number, or when it is too large to overflow
        // quickly.
        if (limit <= 0 || limit > 200000)
            QSKIP("kernel queue too large to fill quickly");

        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        tree.watchTrees({ root });
        const int armed = tree.watchCount();

        // Alternating names, because the kernel folds identical consecutive events into one.
        const QByteArray first = QFile::encodeName(root + QStringLiteral("/a/file.txt"));
        const QByteArray second = QFile::encodeName(root + QStringLiteral("/.git/refs"));
        // Each round queues two events, so limit/2 + 10 rounds queue limit + 20. For example, a
        // limit of 1000 gives 510 rounds and 1020 events, more than the queue holds.
        for (int i = 0; i < limit / 2 + 10; ++i) {
            ::chmod(first.constData(), 0644);
            ::chmod(second.constData(), 0755);
        }
        // Its creation is lost in the overflow; the walk afterwards must find it.
        makeDirs(root, { QStringLiteral("late") });

        // Stops as soon as an overflow is reported.
        const auto drained = drainUntil(tree, QString(), true);
        QVERIFY(drained.overflowed);
        // late is found by the walk that follows the overflow, which gives one watch more than
        // before.
        QCOMPARE(tree.watchCount(), armed + 1);
        const QString inLate = root + QStringLiteral("/late/x.txt");
        writeFile(inLate);
        QVERIFY(drainUntil(tree, inLate).paths.contains(inLate));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestInotifyTree)
#include "tst_inotifytree.moc"
