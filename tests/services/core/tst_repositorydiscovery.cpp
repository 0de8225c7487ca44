#include "common/AnotherUser.h"
#include "common/TestHome.h"
#include "services/core/AppConfiguration.h"
#include "services/core/RepositoryDiscovery.h"
#include "services/core/RepositoryIdentities.h"
#include "services/core/WatchExcludes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using OptionalList = std::optional<QStringList>;
Q_DECLARE_METATYPE(OptionalList)

class TestRepositoryDiscovery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QString m_savedCurrent;

    QString root() const { return m_root.path(); }

    void makeDir(const QString &relative) { QVERIFY(QDir().mkpath(root() + QLatin1Char('/') + relative)); }

    void makeRepo(const QString &relative) { makeDir(relative + QStringLiteral("/.git")); }

    void makeFile(const QString &relative, const QByteArray &content)
    {
        QFile file(root() + QLatin1Char('/') + relative);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void makeLink(const QString &target, const QString &relative)
    {
        QVERIFY(QFile::link(target, root() + QLatin1Char('/') + relative));
    }

    // Everything ~/projects holds that discovery must report, in code-point order.
    static QStringList allProjects()
    {
        return {
            QStringLiteral("projects/.hidden-repo"),
            QStringLiteral("projects/Build/inner"),
            QStringLiteral("projects/Zeta"),
            QStringLiteral("projects/alpha"),
            QStringLiteral("projects/archive-2024/old"),
            QStringLiteral("projects/archive/old"),
            QStringLiteral("projects/build"),
            QStringLiteral("projects/group/deep/nested"),
            QStringLiteral("projects/worktree"),
            QStringLiteral("projects/éclair"),
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Found.
        makeRepo(QStringLiteral("projects/alpha"));
        makeRepo(QStringLiteral("projects/Zeta"));
        makeRepo(QStringLiteral("projects/éclair"));
        makeRepo(QStringLiteral("projects/group/deep/nested"));
        makeDir(QStringLiteral("projects/worktree"));
        makeFile(QStringLiteral("projects/worktree/.git"), "gitdir: /elsewhere/.git/worktrees/w\n");
        makeRepo(QStringLiteral("projects/.hidden-repo"));
        makeRepo(QStringLiteral("projects/build")); // excluded name, but a repository itself
        makeRepo(QStringLiteral("projects/Build/inner")); // names compare case-sensitively
        makeRepo(QStringLiteral("projects/archive/old"));
        makeRepo(QStringLiteral("projects/archive-2024/old"));
        // Not found: inside a repository, below hidden or excluded directories, behind links.
        makeRepo(QStringLiteral("projects/alpha/vendor/sub"));
        makeRepo(QStringLiteral("projects/.hidden/inner"));
        makeRepo(QStringLiteral("projects/node_modules/pkg"));
        makeRepo(QStringLiteral("projects/dist/inner"));
        makeRepo(QStringLiteral("projects/group/.venv/lib"));
        makeRepo(QStringLiteral("outside/r"));
        makeLink(root() + QStringLiteral("/outside"), QStringLiteral("projects/link-to-dir"));
        makeLink(root() + QStringLiteral("/outside/r"), QStringLiteral("projects/link-to-repo"));
        makeFile(QStringLiteral("projects/notes.txt"), "plain file");
        // A scan directory that is itself a repository.
        makeRepo(QStringLiteral("selfrepo"));
        makeRepo(QStringLiteral("selfrepo/child"));
        // A scan directory reached through a link.
        makeLink(root() + QStringLiteral("/projects"), QStringLiteral("projects-link"));

        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root()));
        m_savedCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root()));
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(m_savedCurrent);
        qputenv("HOME", m_savedHome);
    }

    void excludes()
    {
        const QSet<QString> &names = RepositoryDiscovery::discoveryTraversalExcludes();
        QCOMPARE(names.size(), 29);
        QVERIFY(names.contains(QStringLiteral(".git")));
        for (const QString &name : WatchExcludes::defaultExcludes())
            QVERIFY(names.contains(name));
    }

    void normalizePath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "@" stands for the home / current directory
        QTest::newRow("tilde") << QStringLiteral("~") << QStringLiteral("@");
        QTest::newRow("tilde path") << QStringLiteral("~/a/./b/../c/") << QStringLiteral("@/a/c");
        QTest::newRow("relative") << QStringLiteral("x//y/") << QStringLiteral("@/x/y");
        QTest::newRow("empty") << QString() << QStringLiteral("@");
        QTest::newRow("absolute") << QStringLiteral("/usr//lib/../bin") << QStringLiteral("/usr/bin");
        QTest::newRow("above root") << QStringLiteral("/../../etc") << QStringLiteral("/etc");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
        QTest::newRow("root user") << QStringLiteral("~root/x") << QStringLiteral("/root/x");
    }

    void normalizePath()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // HOME and the current directory are the same here.
        expected.replace(QLatin1Char('@'), root());
        QCOMPARE(RepositoryDiscovery::normalizePath(input), expected);
    }

    void discover_data()
    {
        QTest::addColumn<OptionalList>("scanDirectories");
        QTest::addColumn<OptionalList>("ignorePaths");
        QTest::addColumn<QStringList>("expected"); // relative to the tree's root

        const auto list = [](std::initializer_list<const char *> items) {
            QStringList result;
            for (const char *item : items)
                result.append(QString::fromUtf8(item));
            return OptionalList(result);
        };

        QTest::newRow("default arguments") << OptionalList() << OptionalList() << allProjects();
        QTest::newRow("nested scan directories reported once")
            << list({ "~/projects/group", "~/projects", "projects/" }) << OptionalList() << allProjects();
        QTest::newRow("relative and unclean scan directory")
            << list({ "./projects//alpha/../group/" }) << list({})
            << QStringList { "projects/group/deep/nested" };
        QTest::newRow("scan directory is a repository")
            << list({ "~/selfrepo" }) << list({}) << QStringList { "selfrepo/child" };
        QTest::newRow("missing scan directory")
            << list({ "~/nope", "/nonexistent/quorvane", "~/projects/group" }) << list({})
            << QStringList { "projects/group/deep/nested" };
        QTest::newRow("scan directory is a plain file")
            << list({ "~/projects/notes.txt" }) << list({}) << QStringList();
        QTest::newRow("scan directory reached through a link")
            << list({ "~/projects-link/group" }) << list({})
            << QStringList { "projects-link/group/deep/nested" };
        QTest::newRow("no scan directories") << list({}) << list({}) << QStringList();

        // One folder given through a link and by its real path: each repository once, by the
        // path it was found under first.
        QStringList throughLink = allProjects();
        for (QString &path : throughLink)
            path.replace(QStringLiteral("projects/"), QStringLiteral("projects-link/"));
        QTest::newRow("root through a link, then by its real path")
            << list({ "~/projects-link", "~/projects" }) << list({}) << throughLink;
        QTest::newRow("root by its real path, then through a link with a trailing slash")
            << list({ "~/projects", "~/projects-link/" }) << list({}) << allProjects();
        QTest::newRow("part of the root through a link")
            << list({ "~/projects", "~/projects-link/group/" }) << list({}) << allProjects();

        QStringList withoutArchive = allProjects();
        withoutArchive.removeAll(QStringLiteral("projects/archive/old"));
        QTest::newRow("ignore path spares its sibling")
            << list({ "~/projects" }) << list({ "~/projects/archive" }) << withoutArchive;
        QTest::newRow("ignore path relative with trailing slash")
            << list({ "~/projects" }) << list({ "projects/archive/" }) << withoutArchive;
        QTest::newRow("ignore path naming a repository")
            << list({ "~/projects" }) << list({ "~/projects/archive/old" }) << withoutArchive;
        QTest::newRow("ignore path is a name prefix only")
            << list({ "~/projects" }) << list({ "~/projects/arch", "~/projects/alp" }) << allProjects();
        QTest::newRow("scan directory equals an ignore path")
            << list({ "~/projects" }) << list({ "~/projects" }) << QStringList();
        QTest::newRow("scan directory below an ignore path")
            << list({ "~/projects/group", "~/selfrepo" }) << list({ "~/projects" })
            << QStringList { "selfrepo/child" };
        QTest::newRow("root ignored") << list({ "~/projects" }) << list({ "/" }) << QStringList();
    }

    void discover()
    {
        QFETCH(OptionalList, scanDirectories);
        QFETCH(OptionalList, ignorePaths);
        QFETCH(QStringList, expected);

        for (QString &path : expected)
            path = root() + QLatin1Char('/') + path;
        // Exact order too: Zeta before alpha, ASCII before "é".
        QCOMPARE(AppConfiguration::discoverRepos(scanDirectories, ignorePaths), expected);
    }

    void identity_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("link and real path") << "~/projects-link/alpha"
                                            << "~/projects/alpha" << true;
        QTest::newRow("trailing slash") << "~/projects/alpha/"
                                        << "~/projects/alpha" << true;
        QTest::newRow("link to the repository itself") << "~/projects/link-to-repo"
                                                       << "~/outside/r/" << true;
        QTest::newRow("missing, spelled two ways") << "~/gone//x/"
                                                   << "~/gone/y/../x" << true;
        QTest::newRow("missing below a link") << "~/projects-link/gone"
                                              << "~/projects/gone" << false;
        QTest::newRow("names differing in case") << "~/projects/build"
                                                 << "~/projects/Build" << false;
    }

    void identity()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(RepositoryIdentities::key(first) == RepositoryIdentities::key(second), same);

        RepositoryIdentities identities({ first });
        QCOMPARE(identities.insert(second), !same);
        QCOMPARE(identities.find(second), std::optional<QString>(same ? first : second));
        const QStringList unique = same ? QStringList { first } : QStringList { first, second };
        QCOMPARE(RepositoryIdentities::firstOfEach({ first, second, first }), unique);
    }

    // A repository reached through a bind mount has no link to resolve, yet it is the same
    // folder: one repository, kept under its first path.
    void bindMountedRepositoryIsOneRepository()
    {
        makeRepo(QStringLiteral("bound/source/repo"));
        makeDir(QStringLiteral("bound/mounted"));
        const QString source = root() + QStringLiteral("/bound/source");
        const QString mounted = root() + QStringLiteral("/bound/mounted");
        QProcess mount;
        mount.start(QStringLiteral("mount"), { QStringLiteral("--bind"), source, mounted });
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("a bind mount needs root here");
        const auto unmount
            = qScopeGuard([mounted] { QProcess::execute(QStringLiteral("umount"), { mounted }); });
        const QString viaMount = mounted + QStringLiteral("/repo");
        const QString real = source + QStringLiteral("/repo/");
        QVERIFY(QFileInfo(viaMount + QStringLiteral("/.git")).isDir());

        QCOMPARE(RepositoryIdentities::firstOfEach({ viaMount, real, viaMount }), QStringList { viaMount });
        const RepositoryIdentities identities({ real });
        QCOMPARE(identities.find(viaMount), std::optional<QString>(real));
        // Another folder on the same mount is another repository.
        makeRepo(QStringLiteral("bound/source/other"));
        QVERIFY(!identities.contains(mounted + QStringLiteral("/other")));
    }

    // Folders closed to this user are named, unless the walk would not have entered them anyway;
    // a scan directory behind one is unreadable, not missing.
    void unreadableDirectoriesAreNamed_data()
    {
        QTest::addColumn<QStringList>("scanDirectories"); // relative to "closed/"
        QTest::addColumn<QStringList>("ignorePaths");
        QTest::addColumn<QStringList>("repositories");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("below a scan directory")
            << QStringList { QStringLiteral("scan") } << QStringList()
            << QStringList { QStringLiteral("scan/open/repo") }
            << QStringList { QStringLiteral("scan/locked"), QStringLiteral("scan/open/locked") };
        QTest::newRow("ignored") << QStringList { QStringLiteral("scan") }
                                 << QStringList { QStringLiteral("scan/locked"),
                                                  QStringLiteral("scan/open/locked") }
                                 << QStringList { QStringLiteral("scan/open/repo") } << QStringList();
        QTest::newRow("the scan directory itself")
            << QStringList { QStringLiteral("scan/locked"), QStringLiteral("scan/open") } << QStringList()
            << QStringList { QStringLiteral("scan/open/repo") }
            << QStringList { QStringLiteral("scan/locked"), QStringLiteral("scan/open/locked") };
        QTest::newRow("behind a closed folder")
            << QStringList { QStringLiteral("scan/locked/inner") } << QStringList() << QStringList()
            << QStringList { QStringLiteral("scan/locked/inner") };
    }

    void unreadableDirectoriesAreNamed()
    {
        QFETCH(QStringList, scanDirectories);
        QFETCH(QStringList, ignorePaths);
        QFETCH(QStringList, repositories);
        QFETCH(QStringList, unreadable);
        const QString base = root() + QStringLiteral("/closed/");
        makeRepo(QStringLiteral("closed/scan/open/repo"));
        makeRepo(QStringLiteral("closed/scan/locked/inner/repo"));
        makeRepo(QStringLiteral("closed/scan/open/locked/repo"));
        makeDir(QStringLiteral("closed/scan/.hidden"));
        makeDir(QStringLiteral("closed/scan/node_modules"));
        // The other user walks from the tree's root down.
        for (const QString &open :
             QStringList { root(), base, base + QStringLiteral("scan"), base + QStringLiteral("scan/open") })
            QVERIFY(QFile::setPermissions(
                open, QFile::permissions(open) | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QStringList closed { base + QStringLiteral("scan/locked"),
                                   base + QStringLiteral("scan/open/locked"),
                                   base + QStringLiteral("scan/.hidden"),
                                   base + QStringLiteral("scan/node_modules") };
        for (const QString &path : closed)
            QVERIFY(QFile::setPermissions(path, {}));
        const auto reopen = qScopeGuard([&] {
            for (const QString &path : closed)
                QFile::setPermissions(
                    path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        for (QStringList *list : { &scanDirectories, &ignorePaths, &repositories, &unreadable }) {
            for (QString &path : *list)
                path.prepend(base);
        }

        RepositoryDiscovery::Discovery found;
        QStringList missing;
        QVERIFY(AnotherUser::run([&] {
            found = RepositoryDiscovery::discover(scanDirectories, ignorePaths);
            missing = RepositoryDiscovery::missingDirectories(scanDirectories);
        }));
        QCOMPARE(found.repositories, repositories);
        QCOMPARE(found.unreadableDirectories, unreadable);
        QCOMPARE(missing, QStringList());
        QCOMPARE(RepositoryDiscovery::unreadableDirectoryText(base + QStringLiteral("scan/locked")),
                 QStringLiteral("Permission denied: ~/closed/scan/locked cannot be read"));
    }

    void missingDirectories_data()
    {
        QTest::addColumn<QStringList>("scanDirectories");
        QTest::addColumn<QStringList>("expected"); // relative to the root
        QTest::newRow("existing") << QStringList { QStringLiteral("~/projects"),
                                                   QStringLiteral("~/projects-link") }
                                  << QStringList();
        QTest::newRow("mistyped, once")
            << QStringList { QStringLiteral("~/projcts"), QStringLiteral("~/projects"),
                             QStringLiteral("projcts/") }
            << QStringList { QStringLiteral("projcts") };
        QTest::newRow("a file") << QStringList { QStringLiteral("~/projects/notes.txt") }
                                << QStringList { QStringLiteral("projects/notes.txt") };
    }

    void missingDirectories()
    {
        QFETCH(QStringList, scanDirectories);
        QFETCH(QStringList, expected);
        for (QString &path : expected)
            path = root() + QLatin1Char('/') + path;
        QCOMPARE(RepositoryDiscovery::missingDirectories(scanDirectories), expected);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRepositoryDiscovery)
#include "tst_repositorydiscovery.moc"
