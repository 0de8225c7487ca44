#include "common/ProcessProbe.h"
#include "common/TestHome.h"
#include "platform/ChildProcess.h"
#include "platform/ChildProcessGroups.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

namespace {

bool waitForOutput(ChildProcess &child, const QByteArray &marker)
{
    // Generous: a sanitizer-built child on a busy machine can take seconds to get going.
    const auto deadline = Clock::now() + 60s;
    while (!child.standardOutput().endsWith(marker) && Clock::now() < deadline)
        child.waitForExit(Clock::now() + 10ms);
    return child.standardOutput().endsWith(marker);
}

} // namespace

class TestChildProcessGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ChildProcessGroups::reopenForTesting(); }

    void registersEachChildWhileItLives()
    {
        QCOMPARE(ChildProcessGroups::countForTesting(), 0);
        {
            ChildProcess exiting;
            QVERIFY(exiting.start(ProcessProbe::childFixture(), { QStringLiteral("exit=0") }, {}));
            ChildProcess running;
            QVERIFY(running.start(ProcessProbe::childFixture(), { QStringLiteral("sleep=60") }, {}));
            QVERIFY(exiting.waitForFinished(Clock::now() + 10s));
            QCOMPARE(ChildProcessGroups::countForTesting(), 2);
        }
        QCOMPARE(ChildProcessGroups::countForTesting(), 0);
    }

    // A child that dies on SIGTERM, and one that ignores it with a grandchild (in its group)
    // that ignores it too: all end, and nothing starts afterwards.
    void shutDownEndsEveryGroupAndRefusesNewChildren()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcess plain;
        QVERIFY(plain.start(ProcessProbe::childFixture(),
                            { QStringLiteral("out=ready"), QStringLiteral("sleep=60") }, {}));
        ChildProcess stubborn;
        QVERIFY(stubborn.start(ProcessProbe::childFixture(),
                               { QStringLiteral("pidfile=") + pidFile, QStringLiteral("ignore-term"),
                                 QStringLiteral("grandchild=60"), QStringLiteral("out=ready"),
                                 QStringLiteral("sleep=60") },
                               {}));
        QVERIFY(waitForOutput(plain, "ready"));
        QVERIFY(waitForOutput(stubborn, "ready"));

        ChildProcessGroups::shutDown(50ms);
        QVERIFY(ChildProcessGroups::isShutDown());
        QVERIFY(plain.waitForFinished(Clock::now() + 5s));
        QVERIFY(stubborn.waitForFinished(Clock::now() + 5s));
        // SIGTERM normally; on a busy machine the child may not be gone within the grace.
        QVERIFY(plain.terminationStatus() == SIGTERM || plain.terminationStatus() == SIGKILL);
        QCOMPARE(stubborn.terminationStatus(), SIGKILL);
        QVERIFY(ProcessProbe::hasEnded(ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"))));

        ChildProcess late;
        QVERIFY(!late.start(ProcessProbe::childFixture(), { QStringLiteral("exit=0") }, {}));
        QVERIFY(!late.errorString().isEmpty());
        QVERIFY(!late.isRunning());
    }

    void shutDownWithoutChildrenReturnsAtOnce()
    {
        // No child to wait for: the hour of grace is not spent.
        ChildProcessGroups::shutDown(1h);
        QVERIFY(ChildProcessGroups::isShutDown());
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestChildProcessGroups)
#include "tst_childprocessgroups.moc"
