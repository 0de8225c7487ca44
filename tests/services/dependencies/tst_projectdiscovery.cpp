#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "services/dependencies/ProjectDiscovery.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace DependencyScanner;

namespace {

void writeAt(const QString &root, const QString &relative, const QByteArray &content = "{}")
{
    const QString path = root + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    TestFiles::writeFile(path, content);
}

QStringList under(const QString &root, const QStringList &relative)
{
    QStringList paths;
    for (const QString &path : relative)
        paths.append(path == QLatin1String(".") ? root : root + QLatin1Char('/') + path);
    return paths;
}

qint64 milliseconds(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

} // namespace

class TestProjectDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsNestedProjectsAndSkipsExcludedDirectoriesAndLinks()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("package.json"));
        writeAt(root, QStringLiteral("packages/b/package.json"));
        writeAt(root, QStringLiteral("packages/a/package.json"));
        writeAt(root, QStringLiteral("node_modules/left-pad/package.json"));
        writeAt(root, QStringLiteral("packages/a/node_modules/x/package.json"));
        writeAt(root, QStringLiteral("svc/.venv/lib/package.json"));
        writeAt(root, QStringLiteral("build/package.json"));
        writeAt(root, QStringLiteral(".github/tools/requirements.txt"));
        writeAt(root, QStringLiteral("api/pyproject.toml"));
        writeAt(root, QStringLiteral("api/uv.lock"));
        writeAt(root, QStringLiteral("api/.venv/pyvenv.cfg"));
        writeAt(root, QStringLiteral("api/.venv/lib/site/pyproject.toml"));
        // A directory named like a manifest below the root is no manifest.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/odd/package.json")));
        // A link named like a manifest counts; links to directories are never entered, so
        // neither the loop back to the root nor the second way into packages is walked.
        writeAt(root, QStringLiteral("shared.toml"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/linked")));
        QVERIFY(QFile::link(root + QStringLiteral("/shared.toml"),
                            root + QStringLiteral("/linked/pyproject.toml")));
        QVERIFY(QFile::link(root, root + QStringLiteral("/packages/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/packages"), root + QStringLiteral("/alias")));

        QCOMPARE(
            discoverProjects(root, nodeManifestNames()),
            under(root, { QStringLiteral("."), QStringLiteral("packages/a"), QStringLiteral("packages/b") }));
        QCOMPARE(discoverProjects(root, pythonManifestNames()),
                 under(root,
                       { QStringLiteral(".github/tools"), QStringLiteral("api"), QStringLiteral("linked") }));
        // The repository path may be given unclean; the results are standardised.
        QCOMPARE(discoverProjects(root + QStringLiteral("/packages/../"), pythonManifestNames()).size(), 3);
    }

    void rootChecksAcceptAnyEntryAndTheRootMayBearAnExcludedName()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("build"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/package.json")));
        writeAt(root, QStringLiteral("web/package.json"));
        QCOMPARE(discoverProjects(root, nodeManifestNames()),
                 under(root, { QStringLiteral("."), QStringLiteral("web") }));

        const QString missing = dir.filePath(QStringLiteral("gone"));
        QVERIFY(discoverProjects(missing, nodeManifestNames()).isEmpty());
        QCOMPARE(structureFingerprint(missing), QStringLiteral("root:0"));
    }

    void workspacePatternsAndFilter()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("pnpm-workspace.yaml"),
                "packages:\r\n  - 'apps/*'\n  - \"packages/**\"\n    # legacy below\n\n  - !packages/legacy\n"
                "catalog:\n  - tools/*\n");
        QCOMPARE(pnpmWorkspacePackagePatterns(root),
                 QStringList({ QStringLiteral("apps/*"), QStringLiteral("packages/**"),
                               QStringLiteral("!packages/legacy") }));

        const QStringList projects
            = under(root,
                    { QStringLiteral("."), QStringLiteral("apps/web"), QStringLiteral("packages/legacy"),
                      QStringLiteral("packages/ui/button"), QStringLiteral("tools/cli") });
        QCOMPARE(
            filterNodeProjectsToWorkspacePackages(projects, root),
            under(root,
                  { QStringLiteral("."), QStringLiteral("apps/web"), QStringLiteral("packages/ui/button") }));

        // The last matching pattern decides.
        QFile::remove(root + QStringLiteral("/pnpm-workspace.yaml"));
        writeAt(root, QStringLiteral("pnpm-workspace.yaml"),
                "packages:\n  - '!packages/*'\n  - packages/keep\n");
        QCOMPARE(filterNodeProjectsToWorkspacePackages(
                     under(root, { QStringLiteral("packages/keep"), QStringLiteral("packages/drop") }), root),
                 under(root, { QStringLiteral("packages/keep") }));
    }

    void workspaceFilterKeepsEverythingWithoutPatterns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no workspace file") << "pnpm-lock.yaml" << QByteArray("lockfileVersion: 9\n");
        QTest::newRow("no packages line") << "pnpm-workspace.yaml" << QByteArray("catalog:\n  - apps/*\n");
        QTest::newRow("flow list") << "pnpm-workspace.yaml" << QByteArray("packages: ['apps/*']\n");
        QTest::newRow("not UTF-8") << "pnpm-workspace.yaml" << QByteArray("packages:\n  - \xff\xfe\n");
    }

    void workspaceFilterKeepsEverythingWithoutPatterns()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeAt(dir.path(), file, content);
        const QStringList projects = under(dir.path(), { QStringLiteral("."), QStringLiteral("tools/cli") });
        QCOMPARE(filterNodeProjectsToWorkspacePackages(projects, dir.path()), projects);
    }

    void filesThatAreNotRegular_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "device";
    }

    void filesThatAreNotRegular()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("package.json"));
        TestFiles::makeNonRegular(root + QStringLiteral("/pnpm-workspace.yaml"), kind);
        QVERIFY(QDir(root).mkpath(QStringLiteral("apps/web")));
        TestFiles::makeNonRegular(root + QStringLiteral("/apps/web/package.json"), kind);

        // A manifest that is no regular file still makes a project, whose check says what it is;
        // a workspace file that cannot be read lists no patterns.
        const auto projects = Watchdog::runWithin(
            [root] {
                return filterNodeProjectsToWorkspacePackages(discoverProjects(root, nodeManifestNames()),
                                                             root);
            },
            30000);
        QVERIFY2(projects, "the discovery did not end");
        QCOMPARE(*projects, under(root, { QStringLiteral("."), QStringLiteral("apps/web") }));
    }

    void globMatch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("expected");
        QTest::newRow("star one level") << "packages/a"
                                        << "packages/*" << true;
        QTest::newRow("star not zero levels") << "packages"
                                              << "packages/*" << false;
        QTest::newRow("star not two levels") << "packages/a/b"
                                             << "packages/*" << false;
        QTest::newRow("globstar zero") << "packages"
                                       << "packages/**" << true;
        QTest::newRow("globstar one") << "packages/a"
                                      << "packages/**" << true;
        QTest::newRow("globstar two") << "packages/a/b"
                                      << "packages/**" << true;
        QTest::newRow("globstar alone") << "x/y/z"
                                        << "**" << true;
        QTest::newRow("globstar middle") << "apps/a/b/web"
                                         << "apps/**/web" << true;
        QTest::newRow("star inside segment") << "ui-button"
                                             << "ui-*" << true;
        QTest::newRow("double star inside segment") << "ui-button"
                                                    << "u**n" << true;
        QTest::newRow("question mark literal") << "a"
                                               << "?" << false;
        QTest::newRow("case-sensitive") << "Apps/web"
                                        << "apps/*" << false;
        QTest::newRow("leading dot segment") << "apps/web"
                                             << "./apps/*" << false;
        QTest::newRow("trailing slash") << "apps/web"
                                        << "apps/*/" << false;
    }

    void globMatch()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, expected);
        QCOMPARE(DependencyScanner::globMatch(path, pattern), expected);
    }

    void structureFingerprintListsVisibleFirstLevelDirectories()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        TestFiles::makeDirs(root,
                            { QStringLiteral("packages/a"), QStringLiteral("apps"), QStringLiteral(".hidden"),
                              QStringLiteral("node_modules"), QStringLiteral("dist"),
                              QStringLiteral(".git") });
        writeAt(root, QStringLiteral("file.txt"));
        QVERIFY(QFile::link(root + QStringLiteral("/apps"), root + QStringLiteral("/link")));
        const QString expected = QStringLiteral("root:%1|apps:%2|packages:%3")
                                     .arg(milliseconds(root))
                                     .arg(milliseconds(root + QStringLiteral("/apps")))
                                     .arg(milliseconds(root + QStringLiteral("/packages")));
        QCOMPARE(structureFingerprint(root), expected);
        QCOMPARE(structureFingerprint(root + QStringLiteral("/")), expected);

        // A new first-level directory shows; a change deeper down does not.
        writeAt(root, QStringLiteral("packages/a/deep/package.json"));
        QCOMPARE(structureFingerprint(root), expected);
        QVERIFY(QDir(root).mkdir(QStringLiteral("zeta")));
        QVERIFY(structureFingerprint(root).endsWith(
            QStringLiteral("|zeta:%1").arg(milliseconds(root + QStringLiteral("/zeta")))));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestProjectDiscovery)
#include "tst_projectdiscovery.moc"
