#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "platform/InotifyTree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <sys/stat.h>

using TestFiles::makeDirs;
using TestFiles::writeFile;

namespace {

// Reads changes until `path` shows up (or overflow, when asked for), for at most 10 s.
struct Drained
{
    QStringList paths;
    bool overflowed = false;
};

Drained drainUntil(InotifyTree &tree, const QString &path, bool untilOverflow = false)
{
    Drained result;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (untilOverflow ? result.overflowed : result.paths.contains(path))
            break;
        pollfd fd { tree.descriptor(), POLLIN, 0 };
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
    QSet<QString> skipped { QStringLiteral("node_modules"), QStringLiteral("build") };

    // root/{a/b, .git/refs, Build} are watched; node_modules/pkg, build and the links are not.
    QString makeTree(const QTemporaryDir &dir)
    {
        const QString root = dir.filePath(QStringLiteral("repo"));
        makeDirs(root,
                 { QStringLiteral("a/b"), QStringLiteral(".git/refs"), QStringLiteral("Build"),
                   QStringLiteral("node_modules/pkg"), QStringLiteral("build/out") });
        makeDirs(dir.path(), { QStringLiteral("outside/inner") });
        QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/link-to-a"));
        QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/a/link-out"));
        writeFile(root + QStringLiteral("/a/file.txt"));
        return root;
    }

private Q_SLOTS:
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
        if (throughLink) {
            const QString link = dir.filePath(QStringLiteral("repo-link"));
            QVERIFY(QFile::link(root, link));
            root = link;
        }
        InotifyTree tree(skipped);
        QVERIFY(tree.isValid());
        tree.watchTrees({ root, dir.filePath(QStringLiteral("missing")),
                          dir.filePath(QStringLiteral("repo/a/file.txt")) });
        // repo, a, a/b, .git, .git/refs, Build
        QCOMPARE(tree.watchCount(), 6);

        // Changes come back under the root as it was given.
        writeFile(dir.filePath(QStringLiteral("repo/a/b/new.txt")));
        const QString expected = root + QStringLiteral("/a/b/new.txt");
        QVERIFY(drainUntil(tree, expected).paths.contains(expected));
    }

    void cancelledWalkStopsEarly()
    {
        QTemporaryDir dir;
        const QString root = makeTree(dir);
        InotifyTree tree(skipped);
        int asked = 0;
        tree.watchTrees({ root }, [&] { return ++asked > 2; });
        QCOMPARE(tree.watchCount(), 2);
    }

    void reportsEachKindOfChange_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("write") << "write" << QStringList { "a/new.txt" };
        QTest::newRow("remove") << "remove" << QStringList { "a/file.txt" };
        QTest::newRow("rename") << "rename" << QStringList { "a/file.txt", "a/renamed.txt" };
        QTest::newRow("chmod") << "chmod" << QStringList { "a/file.txt" };
        QTest::newRow("skipped dir created") << "mkdir-skipped" << QStringList { "a/node_modules" };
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

        QStringList seen;
        for (const QString &relative : expected) {
            // The root itself is reported as it was given.
            const QString path = relative.isEmpty() ? given : root + u'/' + relative;
            if (!seen.contains(path))
                seen += drainUntil(tree, path).paths;
            QVERIFY2(seen.contains(path), qPrintable(path + u" not in " + seen.join(u", ")));
        }
        for (const QString &path : std::as_const(seen))
            QVERIFY2(!path.contains(u"//"), qPrintable(path));
        if (operation == u"mkdir-skipped")
            QCOMPARE(tree.watchCount(), armed);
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
        const auto created = drainUntil(tree, root + QStringLiteral("/new/deep/early.txt"));
        QVERIFY(created.paths.contains(root + QStringLiteral("/new")));
        QVERIFY(created.paths.contains(root + QStringLiteral("/new/deep/early.txt")));
        QCOMPARE(tree.watchCount(), armed + 2);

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
        drainUntil(tree, root + QStringLiteral("/c"));
        QCOMPARE(tree.watchCount(), armed);
        const QString moved = root + QStringLiteral("/c/b/f.txt");
        writeFile(moved);
        const auto afterRename = drainUntil(tree, moved);
        QVERIFY(afterRename.paths.contains(moved));
        for (const QString &path : afterRename.paths)
            QVERIFY2(!path.startsWith(root + QStringLiteral("/a/")), qPrintable(path));

        // Moved out of the tree: no longer watched.
        const QString away = dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().rename(root + QStringLiteral("/c"), away));
        drainUntil(tree, root + QStringLiteral("/c"));
        QCOMPARE(tree.watchCount(), armed - 2);
        writeFile(away + QStringLiteral("/b/g.txt"));
        const QString sentinel = root + QStringLiteral("/sentinel.txt");
        writeFile(sentinel);
        const auto afterMove = drainUntil(tree, sentinel);
        QVERIFY(afterMove.paths.contains(sentinel));
        for (const QString &path : afterMove.paths)
            QVERIFY2(!path.endsWith(QStringLiteral("g.txt")), qPrintable(path));
    }

    void kernelQueueOverflowIsReportedAndTheTreesWalkedAgain()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limitFile.open(QIODevice::ReadOnly));
        const int limit = limitFile.readAll().trimmed().toInt();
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
        for (int i = 0; i < limit / 2 + 10; ++i) {
            ::chmod(first.constData(), 0644);
            ::chmod(second.constData(), 0755);
        }
        // Its creation is lost in the overflow; the walk afterwards must find it.
        makeDirs(root, { QStringLiteral("late") });

        const auto drained = drainUntil(tree, QString(), true);
        QVERIFY(drained.overflowed);
        QCOMPARE(tree.watchCount(), armed + 1);
        const QString inLate = root + QStringLiteral("/late/x.txt");
        writeFile(inLate);
        QVERIFY(drainUntil(tree, inLate).paths.contains(inLate));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestInotifyTree)
#include "tst_inotifytree.moc"
