/*
 * Checks small lookup helpers in DependencyScanner and DependencyInstaller. They turn a project
 * directory into a path relative to its repository, normalise Python package names, detect a pnpm
 * workspace from files at the repository root, and choose a uv executable, preferring an
 * executable copy under the test home over system locations.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/ProjectPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDependencyLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relativeProjectPath_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("expected");
        // A project equal to the repository, with or without a trailing slash, gives the path . .
        QTest::newRow("root") << "/r/app"
                              << "/r/app"
                              << ".";
        QTest::newRow("root with slash") << "/r/app/"
                                         << "/r/app"
                                         << ".";
        QTest::newRow("below") << "/r/app/web/ui"
                               << "/r/app"
                               << "web/ui";
        // Dot segments are resolved before comparing, so web/../api becomes api.
        QTest::newRow("dot segments") << "/r/app/web/../api"
                                      << "/r/app"
                                      << "api";
        // A shared text prefix is not enough: app2 is not below app, so the absolute path is
        // returned unchanged.
        QTest::newRow("sibling with same prefix") << "/r/app2/x"
                                                  << "/r/app"
                                                  << "/r/app2/x";
        QTest::newRow("outside") << "/elsewhere"
                                 << "/r/app"
                                 << "/elsewhere";
    }

    void relativeProjectPath()
    {
        QFETCH(QString, project);
        QFETCH(QString, repo);
        QFETCH(QString, expected);
        QCOMPARE(DependencyScanner::relativeProjectPath(project, repo), expected);
    }

    void normalizedPythonPackageName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("underscore") << "  Typing_Extensions\n"
                                    << "typing-extensions";
        QTest::newRow("dot") << "zope.interface"
                             << "zope-interface";
        // Names are trimmed and lowercased, and each run of -, _ and . becomes a single hyphen.
        QTest::newRow("runs of separators") << "Foo-_.Bar__baz"
                                            << "foo-bar-baz";
    }

    void normalizedPythonPackageName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(DependencyScanner::normalizedPythonPackageName(name), expected);
    }

    void pnpmWorkspaceLooksOnlyAtTheRoot_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("expected");
        QTest::newRow("workspace file") << "pnpm-workspace.yaml" << true;
        QTest::newRow("lock file only") << "pnpm-lock.yaml" << true;
        // Only files directly in the repository count; a lock file in web below it does not make
        // the repository a workspace.
        QTest::newRow("lock file in a project below") << "web/pnpm-lock.yaml" << false;
        QTest::newRow("npm lock") << "package-lock.json" << false;
    }

    void pnpmWorkspaceLooksOnlyAtTheRoot()
    {
        QFETCH(QString, file);
        QFETCH(bool, expected);
        QTemporaryDir repo;
        TestFiles::makeDirs(repo.path(), { QStringLiteral("web") });
        TestFiles::writeFile(repo.filePath(file));
        QCOMPARE(DependencyInstaller::isInsidePnpmWorkspace(repo.path()), expected);
    }

    // TestHome supplies a temporary home, so the uv under .local/bin is the home candidate and is
    // first written without an execute bit.
    void uvPrefersHomeAndSkipsFilesThatCannotRun()
    {
        TestHome home;
        const QString uv = home.filePath(QStringLiteral(".local/bin/uv"));
        QVERIFY(QDir().mkpath(QFileInfo(uv).path()));
        TestFiles::writeFile(uv, "#!/bin/sh\n");
        // The expected fallback is the first of three system paths that is executable, or none if
        // no such file exists.
        const std::optional<QString> systemUv = [] {
            for (const char *path : { "/opt/homebrew/bin/uv", "/usr/local/bin/uv", "/usr/bin/uv" })
                if (QFileInfo(QString::fromLatin1(path)).isExecutable())
                    return std::optional<QString>(QString::fromLatin1(path));
            return std::optional<QString>();
        }();
        // Not executable: passed over.
        QCOMPARE(DependencyInstaller::resolveUVExecutable(), systemUv);
        // Once the owner execute bit is added, the home copy wins over any system uv.
        QVERIFY(QFile::setPermissions(uv, QFile::permissions(uv) | QFile::ExeOwner));
        QCOMPARE(DependencyInstaller::resolveUVExecutable(), std::optional<QString>(uv));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyLookups)
#include "tst_dependencylookups.moc"
