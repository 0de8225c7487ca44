#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/ProjectMarkersCache.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A markers cache on a hand-set clock that counts its directory walks.
struct CountingCache
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    int walks = 0;
    ProjectMarkersCache cache { [this] { return now; },
                                [this](const QString &repoPath) {
                                    ++walks;
                                    return ProjectMarkersCache::discoverMarkers(repoPath);
                                } };
};

} // namespace

class TestProjectMarkersCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reusesMarkersForTheirLifetimeOnly()
    {
        QTemporaryDir repo;
        TestFiles::makeDirs(repo.path(), { QStringLiteral("web") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("web/package.json")));
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements.txt")));
        CountingCache counting;

        const DependencyMarkers markers = counting.cache.markers(repo.path());
        QCOMPARE(markers.nodeProjects, QStringList { repo.filePath(QStringLiteral("web")) });
        QCOMPARE(markers.pythonProjects, QStringList { repo.path() });
        // Accesses do not extend the lifetime: 299 s after the walk still a hit, at 300 s a miss.
        counting.now = counting.now.addSecs(10);
        QCOMPARE(counting.cache.markers(repo.path()), markers);
        counting.now = counting.now.addSecs(289);
        QCOMPARE(counting.cache.markers(repo.path()), markers);
        QCOMPARE(counting.walks, 1);
        counting.now = counting.now.addSecs(1);
        QCOMPARE(counting.cache.markers(repo.path()), markers);
        QCOMPARE(counting.walks, 2);
    }

    void structureChangesAndInvalidationWalkAgain()
    {
        QTemporaryDir repo;
        CountingCache counting;
        QVERIFY(counting.cache.markers(repo.path()).isEmpty());
        QVERIFY(counting.cache.markers(repo.path()).isEmpty());
        QCOMPARE(counting.walks, 1);

        TestFiles::makeDirs(repo.path(), { QStringLiteral("api") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("api/pyproject.toml")));
        QCOMPARE(counting.cache.markers(repo.path()).pythonProjects,
                 QStringList { repo.filePath(QStringLiteral("api")) });
        QCOMPARE(counting.walks, 2);

        counting.cache.invalidate(repo.path());
        counting.cache.markers(repo.path());
        QCOMPARE(counting.walks, 3);
    }

    void evictsTheLeastRecentlyUsedEntry()
    {
        QTemporaryDir root;
        CountingCache counting;
        const auto path = [&](int i) {
            return root.filePath(QStringLiteral("repo-%1").arg(i));
        };
        for (int i = 0; i < ProjectMarkersCache::capacity; ++i) {
            counting.now = counting.now.addSecs(1);
            counting.cache.markers(path(i));
        }
        counting.now = counting.now.addSecs(1);
        counting.cache.markers(path(0)); // now repo-1 is the least recently used
        counting.now = counting.now.addSecs(1);
        counting.cache.markers(path(ProjectMarkersCache::capacity));
        QCOMPARE(counting.cache.size(), ProjectMarkersCache::capacity);
        QCOMPARE(counting.walks, ProjectMarkersCache::capacity + 1);

        counting.cache.markers(path(0));
        QCOMPARE(counting.walks, ProjectMarkersCache::capacity + 1);
        counting.cache.markers(path(1));
        QCOMPARE(counting.walks, ProjectMarkersCache::capacity + 2);
    }

    void narrowsNodeProjectsToThePnpmWorkspace()
    {
        QTemporaryDir repo;
        TestFiles::makeDirs(repo.path(), { QStringLiteral("apps/web"), QStringLiteral("scratch/tool") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("package.json")));
        TestFiles::writeFile(repo.filePath(QStringLiteral("apps/web/package.json")));
        TestFiles::writeFile(repo.filePath(QStringLiteral("scratch/tool/package.json")));
        TestFiles::writeFile(repo.filePath(QStringLiteral("scratch/tool/requirements.txt")));
        TestFiles::writeFile(repo.filePath(QStringLiteral("pnpm-workspace.yaml")), "packages:\n  - apps/*\n");
        const DependencyMarkers markers = ProjectMarkersCache::discoverMarkers(repo.path());
        QCOMPARE(markers.nodeProjects,
                 QStringList({ repo.path(), repo.filePath(QStringLiteral("apps/web")) }));
        // Python projects are never narrowed.
        QCOMPARE(markers.pythonProjects, QStringList { repo.filePath(QStringLiteral("scratch/tool")) });
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestProjectMarkersCache)
#include "tst_projectmarkerscache.moc"
