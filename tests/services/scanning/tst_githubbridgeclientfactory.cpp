/*
 * Checks that the scanner, given the client built by GitHubBridgeClientFactory, logs a start
 * followed by missing credentials, and that refreshing issue monitoring logs a stop and then the
 * same start sequence again. Only log lines beginning with BRIDGE are compared, in the order they
 * were written. The session bus address points at a socket path that does not exist, so the client
 * cannot reach a session bus on any machine the test runs on.
 */
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "services/scanning/GitHubBridgeClientFactory.h"
#include "services/scanning/RepositoryScanner.h"

#include <QTemporaryDir>
#include <QtTest>

// The client the app installs in the scanner, with the real keyring, logind and network
// monitors. There is no keyring here, so it finds no credentials and waits.
class TestGitHubBridgeClientFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once before any test slot runs, so that every client created afterwards sees the same
    // unreachable bus and ends up reporting missing credentials.
    void initTestCase() { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus"); }

    void scannerRunsTheRealClient()
    {
        QTemporaryDir logDir;
        // The returned log path is read back at the end, so the comparison only covers messages
        // written to this temporary directory.
        const QString log = ScanLogProbe::useFreshLog(logDir.path());
        AppConfiguration configuration;
        configuration.repoPaths = {};
        configuration.showIssues = true;
        configuration.gitHubBridgeMonitoringEnabled = true;
        // The repository loader and the issue scanner are stubs that return no repository and a
        // skipped result, and repoPaths is empty, so the scanner has no repositories to act on.
        RepositoryScanner scanner(
            configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0,
            300.0, RepositoryScanner::Timing {});
        scanner.setPersistsConfiguration(false);
        scanner.setBridgeClientFactory(GitHubBridgeClientFactory::create());
        scanner.startBridgeMonitoringIfEnabled();
        QVERIFY(scanner.hasBridgeClient());
        // The pause gives the first client time to log missing credentials before the refresh;
        // without it, the first missing-credentials line may not appear before the stop.
        QTest::qWait(50);
        scanner.refreshIssueMonitoring(); // stops and drops the client, then starts a new one
        QVERIFY(scanner.hasBridgeClient());

        QStringList bridge = ScanLogProbe::messages(log);
        // Keeps only lines starting with BRIDGE, so any other message in the log does not affect
        // the comparison.
        bridge.removeIf([](const QString &line) { return !line.startsWith(QLatin1String("BRIDGE")); });
        QCOMPARE(bridge,
                 (QStringList { QStringLiteral("BRIDGE client start"),
                                QStringLiteral("BRIDGE client missing credentials"),
                                QStringLiteral("BRIDGE client stop"), QStringLiteral("BRIDGE client start"),
                                QStringLiteral("BRIDGE client missing credentials") }));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubBridgeClientFactory)
#include "tst_githubbridgeclientfactory.moc"
