#include "common/NpmFixture.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/dependencies/DependencyInstallRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Phase = DependencyInstallRegistry::Phase;

DependencyEcosystemResult nodeResult(const QString &manager,
                                     const std::optional<QString> &project = std::nullopt)
{
    const QList<DependencyUpdate> updates {
        DependencyUpdate(DependencyEcosystem::Node, QStringLiteral("local-dep"), QStringLiteral("1.0.0"),
                         QStringLiteral("1.1.0"), DependencyUpdateType::Minor,
                         DependencyUpdateOrigin::Unknown),
    };
    return DependencyEcosystemResult(DependencyEcosystem::Node, project, manager,
                                     DependencyHealth::UpdatesAvailable, updates, std::nullopt);
}

// Long enough for npm on a loaded machine; the run itself has no delay to wait out.
constexpr int installWaitMs = 120000;

} // namespace

class TestDependencyInstallRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { BackgroundTasks::waitForAll(); }

    void npmInstallUpdatesTheLockFile()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));

        DependencyInstallRegistry registry;
        int refreshes = 0;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QCOMPARE(key, QStringLiteral("Node:."));
        QVERIFY(registry.requestInstall(repo.path(), result, [&refreshes] { ++refreshes; }));
        // The plan is built in the background; nothing else may start meanwhile.
        QCOMPARE(registry.projectPhase(repo.path(), key), Phase::Planning);
        QVERIFY(!registry.requestInstall(repo.path(),
                                         nodeResult(QStringLiteral("npm"), QStringLiteral("web")), {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);

        QObject presenter;
        const auto request = registry.claimConfirmation(repo.path(), &presenter);
        QVERIFY(request);
        QCOMPARE(request->title, QStringLiteral("Update Node dependencies (npm, .)"));
        QCOMPARE(request->plan.steps.size(), 1);
        QCOMPARE(request->plan.steps.first().args, QStringList({ "npm", "update", "--", "local-dep" }));
        // One presenter at a time.
        QObject other;
        QVERIFY(!registry.claimConfirmation(repo.path(), &other));

        registry.answerConfirmation(repo.path(), key, true);
        QCOMPARE(registry.phase(repo.path()), Phase::Running);
        QCOMPARE(registry.message(repo.path(), key), DependencyInstallRegistry::installingMessage());
        QVERIFY(!registry.requestInstall(repo.path(), result, {}));

        QSignalSpy finished(&registry, &DependencyInstallRegistry::installFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, installWaitMs);
        const auto run = finished.first().at(2).value<CommandResult>();
        QVERIFY2(run.terminationStatus == 0, qPrintable(run.standardError));
        QCOMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), key),
                 QStringLiteral("Install completed. Refreshing dependency scan") + QChar(0x2026));
        QCOMPARE(refreshes, 1);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.1.0"));

        // The end of the scan that followed drops the message.
        registry.clearRefreshingMessages(repo.path());
        QCOMPARE(registry.message(repo.path(), key), QString());
    }

    void failedNpmStepReportsItsLastErrorLines()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        QFile manifest(repo.filePath(QStringLiteral("package.json")));
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write("{ broken");
        manifest.close();

        DependencyInstallRegistry registry;
        int refreshes = 0;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QVERIFY(registry.requestInstall(repo.path(), result, [&refreshes] { ++refreshes; }));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), key, true);
        QSignalSpy finished(&registry, &DependencyInstallRegistry::installFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, installWaitMs);
        const auto run = finished.first().at(2).value<CommandResult>();
        QVERIFY(run.terminationStatus != 0);
        QVERIFY2(run.standardError.startsWith(QLatin1String("$ npm update -- local-dep\n")),
                 qPrintable(run.standardError));
        const QString message = registry.message(repo.path(), key);
        QVERIFY2(message.startsWith(QLatin1String("Install failed: ")), qPrintable(message));
        QCOMPARE(message, DependencyInstallRegistry::outcomeMessage(run));
        QCOMPARE(refreshes, 0);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));
    }

    void missingToolAndPlanErrorsBecomeMessages()
    {
        QTemporaryDir repo;
        DependencyInstallRegistry registry;
        // No bun on the runner's search path: env's complaint is the message.
        const DependencyEcosystemResult bun = nodeResult(QStringLiteral("bun"));
        QVERIFY(registry.requestInstall(repo.path(), bun, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), DependencyInstallRegistry::projectKey(bun), true);
        QTRY_COMPARE_WITH_TIMEOUT(registry.phase(repo.path()), Phase::Idle, installWaitMs);
        const QString message = registry.message(repo.path(), DependencyInstallRegistry::projectKey(bun));
        QVERIFY2(message.startsWith(QLatin1String("Install failed: "))
                     && message.contains(QLatin1String("bun")),
                 qPrintable(message));

        // A plan error never reaches the confirmation.
        const DependencyEcosystemResult odd = nodeResult(QStringLiteral("cargo"), QStringLiteral("tools"));
        QSignalSpy changed(&registry, &DependencyInstallRegistry::changed);
        QVERIFY(registry.requestInstall(repo.path(), odd, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), DependencyInstallRegistry::projectKey(odd)),
                 QStringLiteral("No install action is available for manager 'cargo'."));
        QObject presenter;
        QVERIFY(!registry.claimConfirmation(repo.path(), &presenter));
        QCOMPARE(changed.size(), 2);
    }

    void cancelLeavesMessagesAndAGonePresenterHandsOver()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        DependencyInstallRegistry registry;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("yarn"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QVERIFY(registry.requestInstall(repo.path(), result, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        {
            QObject presenter;
            QVERIFY(registry.claimConfirmation(repo.path(), &presenter));
        }
        // Whoever showed it went away unanswered: the next one may ask again.
        QObject next;
        QVERIFY(registry.claimConfirmation(repo.path(), &next));
        registry.answerConfirmation(repo.path(), QStringLiteral("Node:elsewhere"), true);
        QCOMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), key, false);
        QCOMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), key), QString());
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));
    }

    void registryGoneBeforeTheRunEnds()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        auto *registry = new DependencyInstallRegistry;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        QVERIFY(
            registry->requestInstall(repo.path(), result, [] { QFAIL("no refresh for a gone registry"); }));
        QTRY_COMPARE(registry->phase(repo.path()), Phase::Confirming);
        registry->answerConfirmation(repo.path(), DependencyInstallRegistry::projectKey(result), true);
        delete registry;
        BackgroundTasks::waitForAll();
        QCoreApplication::processEvents();
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.1.0"));
    }

    void outcomeMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("launchError");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("success") << 0 << "warn" << false << none
                                 << QStringLiteral("Install completed. Refreshing dependency scan")
                + QChar(0x2026);
        QTest::newRow("time-out wins") << 15 << "late" << true << none << "Install timed out.";
        QTest::newRow("launch error") << -1 << "" << false << "Failed to launch command: gone"
                                      << "Failed to launch command: gone";
        QTest::newRow("empty launch error does not count")
            << 0 << "" << false << ""
            << QStringLiteral("Install completed. Refreshing dependency scan") + QChar(0x2026);
        QTest::newRow("last two lines") << 2 << "a\n\nb\nc" << false << none << "Install failed: b | c";
        QTest::newRow("one line") << 2 << "$ npm x\n" << false << none << "Install failed: $ npm x";
        QTest::newRow("no error text") << 1 << "" << false << none << "Install failed (1).";
    }

    void outcomeMessages()
    {
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(bool, timedOut);
        QFETCH(QString, launchError);
        QFETCH(QString, message);
        CommandResult result;
        result.terminationStatus = status;
        result.standardError = err;
        result.timedOut = timedOut;
        if (launchError != QLatin1String("<none>"))
            result.launchError = launchError;
        QCOMPARE(DependencyInstallRegistry::outcomeMessage(result), message);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyInstallRegistry)
#include "tst_dependencyinstallregistry.moc"
