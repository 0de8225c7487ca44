/*
 * Tests detectNodeManager and nodeOutdatedInvocation against temporary directories. The detect
 * rows write an optional package.json plus empty lock files or directories. They expect a
 * packageManager field of the form "name@version" with a known lower-case name to win over any
 * lock file. Otherwise lock files are checked in a fixed order, with npm as the fallback. The
 * invocation rows place a workspace or lock file at a repository root and expect pnpm to run from
 * that root, filtered to the member's relative path, while other cases run in the project
 * directory.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/NodeManagerDetection.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace DependencyScanner;

class TestNodeManagerDetection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detect_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("expected");
        // No manifest and no lock file falls back to npm.
        QTest::newRow("nothing") << QByteArray() << QStringList() << "npm";
        QTest::newRow("field wins over every lock file") << QByteArray(R"({"packageManager": "yarn@4.1.0"})")
                                                         << QStringList { "pnpm-lock.yaml" } << "yarn";
        QTest::newRow("pnpm field") << QByteArray(R"({"packageManager": "pnpm@9.0.0"})") << QStringList()
                                    << "pnpm";
        QTest::newRow("bun field") << QByteArray(R"({"packageManager": "bun@1"})") << QStringList() << "bun";
        QTest::newRow("npm field") << QByteArray(R"({"packageManager": "npm@10"})")
                                   << QStringList { "yarn.lock" } << "npm";
        // A field without "@version" or with an upper-case name is ignored, and with no lock file
        // the result is npm.
        QTest::newRow("field without version")
            << QByteArray(R"({"packageManager": "pnpm"})") << QStringList() << "npm";
        QTest::newRow("field in capitals")
            << QByteArray(R"({"packageManager": "PNPM@9"})") << QStringList() << "npm";
        // A non-string field is ignored, so the bun.lock file decides.
        QTest::newRow("field not a text")
            << QByteArray(R"({"packageManager": 3})") << QStringList { "bun.lock" } << "bun";
        // Unparsable JSON or a top-level array counts as no manifest, leaving yarn.lock to decide.
        QTest::newRow("broken manifest") << QByteArray("{") << QStringList { "yarn.lock" } << "yarn";
        QTest::newRow("array manifest")
            << QByteArray(R"([{"packageManager": "pnpm@9"}])") << QStringList { "yarn.lock" } << "yarn";
        // With several lock files the order is pnpm, then npm (package-lock.json or
        // npm-shrinkwrap.json), then yarn; npm-shrinkwrap.json also wins over bun.lockb.
        QTest::newRow("npm before yarn")
            << QByteArray() << QStringList { "package-lock.json", "yarn.lock" } << "npm";
        QTest::newRow("pnpm before npm")
            << QByteArray() << QStringList { "pnpm-lock.yaml", "package-lock.json" } << "pnpm";
        QTest::newRow("shrinkwrap") << QByteArray() << QStringList { "npm-shrinkwrap.json", "bun.lockb" }
                                    << "npm";
        QTest::newRow("bun lock") << QByteArray() << QStringList { "bun.lock" } << "bun";
        // The trailing slash makes a directory named yarn.lock, and the row expects its existence
        // alone to count.
        QTest::newRow("a directory counts") << QByteArray() << QStringList { "yarn.lock/" } << "yarn";
    }

    void detect()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, entries);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!manifest.isEmpty())
            TestFiles::writeFile(dir.filePath(QStringLiteral("package.json")), manifest);
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                TestFiles::makeDirs(dir.path(), { entry });
            else
                TestFiles::writeFile(dir.filePath(entry));
        }
        QCOMPARE(detectNodeManager(dir.path()), expected);
    }

    // A lock file at the repository root does not reach a member: detection looks only in the
    // given directory, so web falls back to npm.
    void memberIsDetectedFromItsOwnDirectory()
    {
        QTemporaryDir repo;
        TestFiles::makeDirs(repo.path(), { QStringLiteral("web") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("pnpm-lock.yaml")));
        QCOMPARE(detectNodeManager(repo.filePath(QStringLiteral("web"))), QStringLiteral("npm"));
    }

    void invocation_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("rootFile");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("runsAtRoot");
        // The base pnpm arguments that every pnpm row shares.
        const QStringList pnpm { "pnpm", "outdated", "--json" };
        // The member's relative path gets "./" before it and "..." after it in the --filter
        // argument, and the command runs at the repository root.
        QTest::newRow("workspace member")
            << "pnpm"
            << "pnpm-workspace.yaml"
            << "packages/web" << (pnpm + QStringList { "--filter", "./packages/web..." }) << true;
        QTest::newRow("lock file root") << "pnpm"
                                        << "pnpm-lock.yaml"
                                        << "web" << (pnpm + QStringList { "--filter", "./web..." }) << true;
        // A project of "." is the root itself, so no filter is added even though the command still
        // runs at the root.
        QTest::newRow("workspace root itself") << "pnpm"
                                               << "pnpm-workspace.yaml"
                                               << "." << pnpm << true;
        // With no workspace or lock file at the root, pnpm runs in the project directory without a
        // filter.
        QTest::newRow("pnpm without workspace") << "pnpm" << QString() << "web" << pnpm << false;
        // A pnpm workspace file does not change npm's command or working directory.
        QTest::newRow("npm in a workspace") << "npm"
                                            << "pnpm-workspace.yaml"
                                            << "web" << QStringList { "npm", "outdated", "--json" } << false;
    }

    void invocation()
    {
        QFETCH(QString, manager);
        QFETCH(QString, rootFile);
        QFETCH(QString, project);
        QFETCH(QStringList, args);
        QFETCH(bool, runsAtRoot);
        QTemporaryDir repo;
        if (!rootFile.isEmpty())
            TestFiles::writeFile(repo.filePath(rootFile));
        // "." maps to the repository path itself rather than a subdirectory of it.
        const QString projectPath = project == QLatin1String(".") ? repo.path() : repo.filePath(project);
        // The fourth argument is the relative path that goes into the filter; the third is where
        // the command runs when it does not run at the root.
        const NodeOutdatedInvocation invocation
            = nodeOutdatedInvocation(manager, repo.path(), projectPath, project);
        QCOMPARE(invocation.args, args);
        QCOMPARE(invocation.cwd, runsAtRoot ? repo.path() : projectPath);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestNodeManagerDetection)
#include "tst_nodemanagerdetection.moc"
