/*
 * Tests how the repository slugs whose runners get checked are gathered. Configured slugs are
 * trimmed, deduplicated and sorted, and when any is non-blank they are used alone. Otherwise three
 * sources are merged: .runner files under ~/actions-runners, repo: lines of a runner inventory
 * found under a brackenfold directory, and the GitHub remotes of monitored repositories. Sources
 * can be injected, as CountingSources does, or the real ones run over files the tests write into
 * the home directory.
 */
#include "common/GitFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "models/HomePath.h"
#include "services/runners/RunnerRepositoryDiscovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes any missing parent directories, then replaces the file's content. A failing QVERIFY here
// returns only from this helper, so callers that must stop check QTest::currentTestFailed
// afterwards.
void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// Inventory location relative to a directory named brackenfold; only directories with that name
// are searched, as the other/ case shows.
const QString InventoryPath = QStringLiteral("services/github-actions-runner/macos/runners.yml");

// Sources that only count how often they are asked.
struct CountingSources
{
    int calls = 0;
    // Each source bumps calls, so a count of zero proves that none was consulted. ownerRepo maps a
    // path to owner/ plus its last path component.
    RunnerRepositoryDiscovery::Sources sources()
    {
        RunnerRepositoryDiscovery::Sources s;
        s.localRunnerSlugs = [this] {
            ++calls;
            return QStringList { QStringLiteral("local/runner") };
        };
        s.inventorySlugs = [this](const AppConfiguration &) {
            ++calls;
            return QStringList { QStringLiteral("ops/inventory") };
        };
        s.ownerRepo = [this](const QString &path) -> std::optional<QString> {
            ++calls;
            return QLatin1String("owner/") + QFileInfo(path).fileName();
        };
        return s;
    }
};

} // namespace

class TestRunnerRepositoryDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configuredSlugsWin()
    {
        AppConfiguration configuration;
        configuration.repoPaths = { QStringLiteral("/tmp/a") };
        configuration.runnerRepoSlugs = { QStringLiteral("  acme/web \n"), QStringLiteral(""),
                                          QStringLiteral("acme/web"), QStringLiteral("acme/api") };
        CountingSources counting;
        // Both spellings of acme/web collapse into one after trimming, and the empty entry is
        // dropped.
        QCOMPARE(RunnerRepositoryDiscovery::resolveRepoSlugs(configuration, counting.sources()).slugs,
                 QStringList({ "acme/api", "acme/web" }));
        // A non-blank configured slug means no derived source is asked.
        QCOMPARE(counting.calls, 0);

        // Only blanks configured: the derived sources are used, merged and sorted.
        configuration.runnerRepoSlugs = { QStringLiteral("  "), QStringLiteral("\n") };
        configuration.repoPaths = { QStringLiteral("/tmp/zeta"), QStringLiteral("/tmp/alpha") };
        // owner/alpha sorts before owner/zeta even though the paths were given in the other order.
        QCOMPARE(RunnerRepositoryDiscovery::resolveRepoSlugs(configuration, counting.sources()).slugs,
                 QStringList({ "local/runner", "ops/inventory", "owner/alpha", "owner/zeta" }));
    }

    void parsesInventoryLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("slugs");
        // The rows pin the line format: a lowercase repo: key at the start of a line after
        // optional indentation, with single or double quotes stripped and a # comment cut off. An
        // empty value is skipped, and a list item's - repo: is not matched.
        QTest::newRow("quoted with comment")
            << "repo: 'acme/web'  # main runner" << QStringList { "acme/web" };
        QTest::newRow("double quoted") << "  repo: \"acme/api\"\r\n" << QStringList { "acme/api" };
        QTest::newRow("empty value") << "repo:" << QStringList {};
        QTest::newRow("only a comment") << "repo: # none" << QStringList {};
        QTest::newRow("wrong case") << "Repo: acme/web" << QStringList {};
        QTest::newRow("list item") << "- repo: acme/web" << QStringList {};
        // A lone \r ends a line just like \n, the repeated b/two appears once, and the result is
        // sorted.
        QTest::newRow("several, repeated, sorted")
            << "runners:\n  repo: b/two\n\n  repo: a/one\r  repo: b/two\nname: x"
            << QStringList { "a/one", "b/two" };
    }

    void parsesInventoryLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, slugs);
        QCOMPARE(RunnerRepositoryDiscovery::parseRunnerInventoryRepoSlugs(text), slugs);
    }

    // The real sources over a home with runner files, an inventory and monitored repositories.
    void derivesSlugsFromHomeInventoryAndRepositories()
    {
        const QString home = QDir::homePath();
        const QString runners = home + QLatin1String("/actions-runners");
        // A UTF-8 byte order mark before the JSON is tolerated.
        writeFile(runners + QLatin1String("/bom/.runner"),
                  "\xEF\xBB\xBF{\"agentName\":\"bom\",\"gitHubUrl\":\"https://github.com/acme/bom-runner\"}");
        writeFile(runners + QLatin1String("/plain/.runner"),
                  "{\"gitHubUrl\":\"https://github.com/acme/plain\"}");
        // None of these add a slug: an owner-only URL, a non-string gitHubUrl, broken JSON, the
        // hidden directory, a file lying directly under actions-runners, or the empty directory.
        writeFile(runners + QLatin1String("/org/.runner"), "{\"gitHubUrl\":\"https://github.com/acme\"}");
        writeFile(runners + QLatin1String("/wrongtype/.runner"), "{\"gitHubUrl\":42}");
        writeFile(runners + QLatin1String("/broken/.runner"), "{not json");
        writeFile(runners + QLatin1String("/.hidden/.runner"),
                  "{\"gitHubUrl\":\"https://github.com/acme/hidden\"}");
        writeFile(runners + QLatin1String("/a-file"), "{\"gitHubUrl\":\"https://github.com/acme/file\"}");
        QVERIFY(QDir().mkpath(runners + QLatin1String("/empty")));
        // Files that are read but say nothing usable are no problem of reading.
        QCOMPARE(RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs().slugs,
                 QStringList({ "acme/bom-runner", "acme/plain" }));
        QCOMPARE(RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs().problems, QStringList());

        QTemporaryDir scanRoot;
        QTemporaryDir elsewhere;
        QTemporaryDir noOps;
        writeFile(scanRoot.filePath(QLatin1String("brackenfold/") + InventoryPath),
                  "repo: ops/from-scan-dir\n");
        // A monitored "brackenfold" outside every scan directory is read too.
        writeFile(elsewhere.filePath(QLatin1String("brackenfold/") + InventoryPath),
                  "repo: ops/from-repo # x\n");
        // This one holds an inventory but is not named brackenfold, so it is never read even
        // though it is monitored.
        writeFile(elsewhere.filePath(QLatin1String("other/") + InventoryPath),
                  "repo: ops/not-named-brackenfold\n");

        GitFixture web(QStringLiteral("web"));
        web.git({ "remote", "set-url", "origin", "https://github.com/acme/web.git" });
        GitFixture webCopy(QStringLiteral("web-copy"));
        webCopy.git({ "remote", "set-url", "origin", "git@github.com:acme/web.git" });
        GitFixture local(QStringLiteral("local"));
        // A non-GitHub remote yields no slug, while the HTTPS and SSH remotes above both yield
        // acme/web, which appears once.
        local.git({ "remote", "set-url", "origin", "https://gitlab.com/acme/local.git" });

        AppConfiguration configuration;
        // A blank configured slug counts as none, so resolveRepoSlugs below falls back to the
        // derived sources.
        configuration.runnerRepoSlugs = { QStringLiteral(" ") };
        // The x/../brackenfold path still counts as a brackenfold directory, so the path is
        // cleaned before its name is checked.
        configuration.repoPaths = { web.path(), webCopy.path(), local.path(),
                                    elsewhere.filePath(QStringLiteral("x/../brackenfold")),
                                    elsewhere.filePath(QStringLiteral("other")) };
        // scanRoot is listed twice, once with /./, yet still yields ops/from-scan-dir only once;
        // noOps holds no inventory.
        configuration.scanDirectories
            = { scanRoot.path(), noOps.path(), scanRoot.path() + QLatin1String("/./") };
        QCOMPARE(RunnerRepositoryDiscovery::discoverRunnerInventoryRepoSlugs(configuration).slugs,
                 QStringList({ "ops/from-repo", "ops/from-scan-dir" }));
        QCOMPARE(RunnerRepositoryDiscovery::resolveRepoSlugs(configuration).slugs,
                 QStringList(
                     { "acme/bom-runner", "acme/plain", "acme/web", "ops/from-repo", "ops/from-scan-dir" }));

        // Once the runners directory is removed, the local source yields no slugs.
        QVERIFY(QDir(runners).removeRecursively());
        QCOMPARE(RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs().slugs, QStringList());
    }

    void runnerFilesThatAreNotFilesAddNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("is not a regular file (a FIFO)");
        QTest::newRow("link to /dev/zero")
            << QStringLiteral("devzero")
            << QStringLiteral("is not a regular file (a link to a character device)");
    }

    // A FIFO or a device in place of a ".runner" file or the inventory neither holds the discovery
    // for good nor feeds it without end; the files beside it still count, and each such file is
    // named with why it was not read.
    void runnerFilesThatAreNotFilesAddNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString runners = QDir::homePath() + QLatin1String("/actions-runners");
        writeFile(runners + QLatin1String("/plain/.runner"),
                  "{\"gitHubUrl\":\"https://github.com/acme/plain\"}");
        QVERIFY(QDir().mkpath(runners + QLatin1String("/odd")));
        TestFiles::makeNonRegular(runners + QLatin1String("/odd/.runner"), kind);
        QTemporaryDir root;
        const QString inventory = root.filePath(QLatin1String("brackenfold/") + InventoryPath);
        QVERIFY(QDir().mkpath(QFileInfo(inventory).absolutePath()));
        TestFiles::makeNonRegular(inventory, kind);
        // writeFile and makeNonRegular fail only themselves, so stop here instead of running
        // discovery over a half-built setup.
        if (QTest::currentTestFailed())
            return;
        AppConfiguration configuration;
        configuration.scanDirectories = { root.path() };

        const std::optional<RunnerRepositoryDiscovery::Found> found = Watchdog::runWithin(
            [configuration] { return RunnerRepositoryDiscovery::resolveRepoSlugs(configuration); }, 20000);
        // Cleanup comes before the checks because a failing QVERIFY returns at once and would
        // otherwise leave the odd .runner in the home directory.
        QVERIFY(QDir(runners).removeRecursively());
        QVERIFY2(found, "the discovery did not end");
        QCOMPARE(found->slugs, QStringList({ "acme/plain" }));
        // Problems list the runner file, abbreviated with ~, before the inventory, and each is
        // followed by the reason that fits its kind.
        QCOMPARE(found->problems,
                 QStringList({ QLatin1String("~/actions-runners/odd/.runner ") + reason,
                               HomePath::abbreviate(inventory) + QLatin1Char(' ') + reason }));
    }

    void unreadableInventoryAddsNothing()
    {
        QTemporaryDir root;
        // The a/b line before the bytes that are not valid UTF-8 is not used either, because the
        // whole inventory is dropped.
        writeFile(root.filePath(QLatin1String("brackenfold/") + InventoryPath), "repo: a/b\n\xFF\xFE");
        AppConfiguration configuration;
        configuration.scanDirectories = { root.path() };
        QCOMPARE(RunnerRepositoryDiscovery::discoverRunnerInventoryRepoSlugs(configuration).slugs,
                 QStringList());
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerRepositoryDiscovery)

#include "tst_runnerrepositorydiscovery.moc"
