/*
 * Tests ChildProcess end to end by launching helper fixtures, whose argument words select actions,
 * then checking what comes back. The actions include printing argv, ids or signal state, writing
 * bulk output, ignoring SIGTERM and spawning a grandchild. The checks cover captured output, the
 * cut counters, termination status and whether processes are gone. Each test waits with absolute
 * Clock deadlines: waitForExit returns once the child has exited, and waitForFinished also needs
 * its pipes to close. Grandchild pids come back through pid files in a temporary directory and are
 * checked with ProcessProbe::hasEnded. Some tests change process-wide state (stdin, signal mask,
 * working directory, the pidfd switch) and restore it before their assertions, because a failing
 * QVERIFY returns early.
 */
#include "common/ProcessProbe.h"
#include "common/TestHome.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

namespace {

// Splits captured output into lines, dropping empty ones, so a trailing newline adds no empty last
// entry; "a\n\nb\n" gives ["a", "b"].
QStringList lines(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs the fixture to its end and returns it for inspection.
void runToEnd(ChildProcess &child, const QStringList &args, const QStringList &env = {})
{
    QVERIFY2(child.start(ProcessProbe::childFixture(), args, env), qPrintable(child.errorString()));
    QVERIFY(child.waitForFinished(Clock::now() + 30s));
}

// Lets the child run until its output ends with `marker`.
bool waitForOutput(ChildProcess &child, const QByteArray &marker)
{
    // Generous: a sanitizer-built child on a busy machine can take seconds to get going.
    const auto deadline = Clock::now() + 60s;
    // Each short waitForExit call gives the child time to write, and the output is checked again
    // after it; the loop stops at the marker or after 60 s.
    while (!child.standardOutput().endsWith(marker) && Clock::now() < deadline)
        child.waitForExit(Clock::now() + 10ms);
    // Checked once more, so reaching the deadline without the marker returns false.
    return child.standardOutput().endsWith(marker);
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestChildProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The output is compared as one raw string rather than through lines(), because lines() would
    // drop the empty argument's empty line.
    void passesExactlyTheGivenArgumentsAndEnvironment()
    {
        // Set in this test process only; the expected output lists just A=1 and B=x y, so any
        // trace of this variable in the child fails the comparison.
        qputenv("QUORVANE_LEAK_PROBE", "leaked");
        ChildProcess child;
        runToEnd(child,
                 { QStringLiteral("print-argv"), QStringLiteral("two words"), QString(),
                   QStringLiteral("print-env") },
                 { QStringLiteral("A=1"), QStringLiteral("B=x y") });
        const QStringList expected {
            QStringLiteral("print-argv"), QStringLiteral("two words"), QString(),
            QStringLiteral("print-env"),  QStringLiteral("A=1"),       QStringLiteral("B=x y")
        };
        QCOMPARE(QString::fromUtf8(child.standardOutput()),
                 expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        qunsetenv("QUORVANE_LEAK_PROBE");
    }

    // The child must not see our standard input, signal dispositions or mask, and must lead a
    // process group of its own.
    void isolatesStdinSignalsAndProcessGroup()
    {
        // Our stdin becomes the read end of a pipe whose write end stays open, so a child that
        // inherited it would block in read-stdin forever.
        int stdinPipe[2];
        QVERIFY(::pipe(stdinPipe) == 0);
        const int savedStdin = ::dup(STDIN_FILENO);
        ::dup2(stdinPipe[0], STDIN_FILENO);
        // SIGUSR1 is ignored and SIGUSR2 blocked here; the child must report neither.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        ::sigaction(SIGUSR1, &ignore, &previous);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &block, nullptr);

        ChildProcess child;
        // An inherited stdin would never reach end of file: our write end stays open.
        const bool started = child.start(
            ProcessProbe::childFixture(),
            { QStringLiteral("read-stdin"), QStringLiteral("print-ids"), QStringLiteral("print-signals") },
            {});
        // waitForFinished runs only if the launch succeeded.
        const bool finished = started && child.waitForFinished(Clock::now() + 10s);

        ::pthread_sigmask(SIG_UNBLOCK, &block, nullptr);
        ::sigaction(SIGUSR1, &previous, nullptr);
        ::dup2(savedStdin, STDIN_FILENO);
        for (int fd : { savedStdin, stdinPipe[0], stdinPipe[1] })
            ::close(fd);

        QVERIFY(finished);
        const QStringList output = lines(child.standardOutput());
        QCOMPARE(output.size(), 3);
        // read-stdin could only report this after its stdin ended, which an inherited pipe never
        // would.
        QCOMPARE(output.at(0), QStringLiteral("stdin=0"));
        const QStringList ids = output.at(1).split(QLatin1Char(' '));
        // The first field's value is the child's pid, as leavesNoZombies also reads it; equality
        // with the second value means the child leads its own group.
        QCOMPARE(ids.at(0).mid(4), ids.at(1).mid(5));
        // Both lists must be empty: neither the ignored SIGUSR1 nor the blocked SIGUSR2 carried
        // over.
        QCOMPARE(output.at(2), QStringLiteral("ignored= blocked="));
    }

    void runsInTheGivenWorkingDirectory()
    {
        QTemporaryDir dir;
        ChildProcess child;
        QVERIFY(
            child.start(ProcessProbe::childFixture(), { QStringLiteral("print-cwd") }, {}, {}, dir.path()));
        QVERIFY(child.waitForFinished(Clock::now() + 10s));
        // Compared with the canonical path, so a temporary directory reached through a symlink
        // still matches what the child reports.
        QCOMPARE(lines(child.standardOutput()), QStringList { QDir(dir.path()).canonicalPath() });
    }

    void looksUpBareNamesOnlyInTheSearchPath()
    {
        const QString fixtureDir = QFileInfo(ProcessProbe::childFixture()).path();
        {
            ChildProcess child;
            // The fourth argument is the search path, tried in order: /nonexistent is passed over
            // and fx_child is found in fixtureDir, so exit=3 gives status 3.
            QVERIFY(child.start(QStringLiteral("fx_child"), { QStringLiteral("exit=3") }, {},
                                { QStringLiteral("/nonexistent"), fixtureDir }));
            QVERIFY(child.waitForExit(Clock::now() + 10s));
            QCOMPARE(child.terminationStatus(), 3);
        }
        // Present in the working directory, but that is never searched.
        const QString saved = QDir::currentPath();
        // The fixture now sits in the working directory, but with only /nonexistent in the search
        // path the launch must fail with ENOENT.
        QVERIFY(QDir::setCurrent(fixtureDir));
        ChildProcess child;
        const bool started
            = child.start(QStringLiteral("fx_child"), {}, {}, { QStringLiteral("/nonexistent") });
        // Restored before asserting, so a failure does not leave later tests in the fixture
        // directory.
        QDir::setCurrent(saved);
        QVERIFY(!started);
        QCOMPARE(child.errorString(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    void reportsLaunchFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("workingDirectory");
        QTest::addColumn<int>("error");
        // Bare names and absolute paths fail alike; a missing working directory fails with ENOENT
        // even though the program exists, and an empty program name also yields ENOENT.
        QTest::newRow("missing") << QStringLiteral("/nonexistent/tool") << QString() << ENOENT;
        // A placeholder that the test replaces with a real file lacking execute permission.
        QTest::newRow("not executable") << QStringLiteral("notexec") << QString() << EACCES;
        QTest::newRow("bad working directory")
            << ProcessProbe::childFixture() << QStringLiteral("/nonexistent") << ENOENT;
        QTest::newRow("empty") << QString() << QString() << ENOENT;
    }

    void reportsLaunchFailures()
    {
        QFETCH(QString, program);
        QFETCH(QString, workingDirectory);
        QFETCH(int, error);
        QTemporaryDir dir;
        // QFile creates the file without execute permission, so exec fails with EACCES; the file
        // closes when it goes out of scope at the end of this block.
        if (program == QLatin1String("notexec")) {
            program = dir.filePath(program);
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        ChildProcess child;
        QVERIFY(!child.start(program, {}, {}, {}, workingDirectory));
        QCOMPARE(child.errorString(), QString::fromLocal8Bit(std::strerror(error)));
        // After a failed launch nothing is running, and a deadline of now still reports finished
        // at once, since there is nothing to wait for.
        QVERIFY(!child.isRunning());
        QVERIFY(child.waitForFinished(Clock::now()));
    }

    void reportsExitStatusOrSignal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("exit 0") << QStringLiteral("exit=0") << 0 << false;
        QTest::newRow("exit 7") << QStringLiteral("exit=7") << 7 << false;
        // kill-self=N makes the child signal itself; terminationStatus then holds the signal
        // number, and exitedBySignal tells it apart from an exit code of the same value.
        QTest::newRow("SIGKILL") << QStringLiteral("kill-self=9") << 9 << true;
        QTest::newRow("SIGTERM") << QStringLiteral("kill-self=15") << 15 << true;
    }

    void reportsExitStatusOrSignal()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(bool, bySignal);
        ChildProcess child;
        runToEnd(child, { action });
        QCOMPARE(child.terminationStatus(), status);
        QCOMPARE(child.exitedBySignal(), bySignal);
    }

    // 8 MiB on each pipe is far more than a pipe holds: both must be drained while waiting.
    void drainsLargeOutputOnBothPipes()
    {
        constexpr int size = 8 * 1024 * 1024;
        ChildProcess child;
        // Both limits are raised to the full size so nothing is cut and every byte must be read.
        child.setCaptureLimits(size, size);
        QVERIFY(child.start(ProcessProbe::childFixture(), { QStringLiteral("bulk=%1").arg(size) }, {}));
        // Exit comes first; waitForFinished then collects whatever is still in the pipes.
        QVERIFY(child.waitForExit(Clock::now() + 60s));
        QVERIFY(child.waitForFinished(Clock::now() + 10s));
        QCOMPARE(child.terminationStatus(), 0);
        QCOMPARE(child.standardOutputCut(), 0);
        QCOMPARE(child.standardErrorCut(), 0);
        QCOMPARE(child.standardOutput().size(), size);
        QCOMPARE(child.standardError().size(), size);
        // bulk writes 'o' to stdout and 'e' to stderr; the counts show no byte was lost or
        // changed.
        QCOMPARE(child.standardOutput().count('o'), size);
        QCOMPARE(child.standardError().count('e'), size);
    }

    // Past its limit a stream is still read to its end (the child is never blocked) but only
    // counted; the head is kept.
    void keepsTheHeadOfEachStreamUpToItsLimit()
    {
        // Worked numbers: stdout gets size bytes of bulk plus the 3 bytes of "end", so the cut is
        // size + 3 - limit; stderr gets only the bulk, so its cut is size - limit.
        constexpr qint64 size = ChildProcess::DefaultStandardOutputLimit + 3 * 1024 * 1024;
        ChildProcess child;
        QVERIFY(child.start(ProcessProbe::childFixture(),
                            { QStringLiteral("bulk=%1").arg(size), QStringLiteral("out=end") }, {}));
        QVERIFY(child.waitForFinished(Clock::now() + 60s));
        QCOMPARE(child.terminationStatus(), 0);
        QCOMPARE(child.standardOutput().size(), ChildProcess::DefaultStandardOutputLimit);
        // The kept bytes are all 'o', so the head was kept and the trailing "end" was counted, not
        // stored.
        QCOMPARE(child.standardOutput().count('o'), ChildProcess::DefaultStandardOutputLimit);
        QCOMPARE(child.standardOutputCut(), size + 3 - ChildProcess::DefaultStandardOutputLimit);
        QCOMPARE(child.standardError().size(), ChildProcess::DefaultStandardErrorLimit);
        QCOMPARE(child.standardErrorCut(), size - ChildProcess::DefaultStandardErrorLimit);

        ChildProcess small;
        // A limit of 4 on the 10 bytes "0123456789" keeps "0123" and counts 6; a limit of 0 keeps
        // nothing of "abc" and counts 3.
        small.setCaptureLimits(4, 0);
        runToEnd(small, { QStringLiteral("out=0123456789"), QStringLiteral("err=abc") });
        QCOMPARE(small.standardOutput(), QByteArray("0123"));
        QCOMPARE(small.standardOutputCut(), 6);
        QCOMPARE(small.standardError(), QByteArray());
        QCOMPARE(small.standardErrorCut(), 3);
    }

    void killsAChildThatIgnoresTerm()
    {
        ChildProcess child;
        QVERIFY(child.start(
            ProcessProbe::childFixture(),
            { QStringLiteral("ignore-term"), QStringLiteral("out=ready"), QStringLiteral("sleep=60") }, {}));
        // Waiting for "ready" makes sure SIGTERM is already ignored before terminate sends it.
        QVERIFY(waitForOutput(child, "ready"));
        QVERIFY(child.isRunning());
        // The 50 ms grace passes with SIGTERM ignored, so the child can only end by SIGKILL.
        QVERIFY(child.terminate(50ms));
        QVERIFY(child.waitForFinished(Clock::now() + 5s));
        QCOMPARE(child.terminationStatus(), SIGKILL);
        QVERIFY(child.exitedBySignal());
        QCOMPARE(child.standardOutput(), QByteArray("ready"));
    }

    // The child ends on SIGTERM, but a grandchild that ignores it still holds the pipes: it is in
    // the child's group, so the SIGKILL reaches it.
    void terminationReachesGrandchildren()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcess child;
        // ignore-term comes before grandchild so the grandchild inherits the ignored SIGTERM, and
        // default-term then restores it for the child alone.
        QVERIFY(child.start(ProcessProbe::childFixture(),
                            { QStringLiteral("pidfile=") + pidFile, QStringLiteral("ignore-term"),
                              QStringLiteral("grandchild=60"), QStringLiteral("default-term"),
                              QStringLiteral("out=ready"), QStringLiteral("sleep=60") },
                            {}));
        QVERIFY(waitForOutput(child, "ready"));
        QVERIFY(child.terminate(50ms));
        // Finishing needs every writer of the pipes gone, so this succeeds only once the
        // grandchild has been killed too.
        QVERIFY(child.waitForFinished(Clock::now() + 5s));
        // SIGTERM normally; on a busy machine the child may not be gone within the grace.
        QVERIFY(child.terminationStatus() == SIGTERM || child.terminationStatus() == SIGKILL);
        const pid_t grandchild = ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"));
        QVERIFY(grandchild > 0);
        QVERIFY(ProcessProbe::hasEnded(grandchild));
    }

    // Killed outright, the parent gets no chance to end its child's group; the kernel does it.
    void childEndsWhenItsParentIsKilled()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcess parent;
        // The spawner is given the child fixture's path and arguments; the child writes its pid to
        // pidFile.
        QVERIFY(parent.start(ProcessProbe::spawnerFixture(),
                             { ProcessProbe::childFixture(), QStringLiteral("pidfile=") + pidFile,
                               QStringLiteral("out=ready"), QStringLiteral("sleep=60") },
                             {}));
        QVERIFY(waitForOutput(parent, "ready"));
        const pid_t child = ProcessProbe::readPidFile(pidFile);
        QVERIFY(child > 0);
        // A wait of 0: the child must still be alive before the parent is killed.
        QVERIFY(!ProcessProbe::hasEnded(child, 0));

        // The whole spawner group gets SIGKILL, so the spawner cannot clean up after itself.
        parent.signalGroup(SIGKILL);
        QVERIFY(parent.waitForExit(Clock::now() + 5s));
        QVERIFY(ProcessProbe::hasEnded(child));
    }

    void grandchildEndsWhenTheApplicationIsKilled_data()
    {
        QTest::addColumn<QStringList>("grandchildSetup");
        QTest::newRow("ends on SIGTERM") << QStringList {};
        // The second row needs the guard's SIGKILL after the grace time; the first ends on SIGTERM
        // alone.
        QTest::newRow("ignores SIGTERM") << QStringList { QStringLiteral("ignore-term") };
    }

    // The kernel ends only the direct child of a killed application; the guard ends the rest of
    // the child's group, with SIGKILL after a grace time if need be.
    void grandchildEndsWhenTheApplicationIsKilled()
    {
        QFETCH(QStringList, grandchildSetup);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcess parent;
        const QStringList arguments
            = QStringList { ProcessProbe::childFixture(), QStringLiteral("pidfile=") + pidFile }
            + grandchildSetup
            + QStringList { QStringLiteral("grandchild=60"), QStringLiteral("default-term"),
                            QStringLiteral("out=ready"), QStringLiteral("sleep=60") };
        QVERIFY(parent.start(ProcessProbe::spawnerFixture(), arguments, {}));
        QVERIFY(waitForOutput(parent, "ready"));
        const pid_t child = ProcessProbe::readPidFile(pidFile);
        const pid_t grandchild = ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"));
        QVERIFY(child > 0 && grandchild > 0);
        QVERIFY(!ProcessProbe::hasEnded(grandchild, 0));

        parent.signalGroup(SIGKILL);
        QVERIFY(parent.waitForExit(Clock::now() + 5s));
        QVERIFY(ProcessProbe::hasEnded(child));
        // Allows up to 10 s. If the grandchild survives, it is killed here before the assertion,
        // so it does not sleep on for 60 s after the test.
        const bool ended = ProcessProbe::hasEnded(grandchild, 10.0);
        if (!ended)
            ::kill(grandchild, SIGKILL);
        QVERIFY(ended);
    }

    // The guard learns of each child without being woken, so children start and end at full
    // speed while it sleeps; even a guard that does not run at all holds up no launch.
    void launchesDoNotWaitForTheGuard()
    {
        // 300 launches of /bin/true run while the spawner keeps its guard stopped; the 120 s
        // deadline is what a launch blocked on the guard would hit.
        constexpr int Runs = 300;
        ChildProcess spawner;
        QVERIFY(spawner.start(
            ProcessProbe::spawnerFixture(),
            { QStringLiteral("runs-with-stopped-guard=%1").arg(Runs), QStringLiteral("/bin/true") }, {}));
        const bool finished = spawner.waitForFinished(Clock::now() + 120s);
        const QStringList output = lines(spawner.standardOutput());
        // The first line has the form "guard <pid>"; mid(6) skips that 6-character prefix. A
        // missing line yields -1.
        const pid_t guard
            = output.value(0).startsWith(QLatin1String("guard ")) ? output.value(0).mid(6).toInt() : -1;
        // The guard is resumed before any assertion so a failure never leaves it stopped.
        if (guard > 0)
            ::kill(guard, SIGCONT);
        QVERIFY(guard > 0);
        QVERIFY2(finished, "a launch waited for the stopped guard");
        QCOMPARE(spawner.terminationStatus(), 0);
        // The second line confirms that every run completed.
        QCOMPARE(output.value(1), QStringLiteral("ran %1").arg(Runs));
    }

    void grandchildHoldingThePipeEndsTheWaitAtItsDeadline()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ChildProcess child;
        // The grandchild keeps stdout open after the child exits; the child's argument carries a
        // backslash-n that shows up as a newline in the expected output.
        QVERIFY(child.start(ProcessProbe::childFixture(),
                            { QStringLiteral("pidfile=") + pidFile, QStringLiteral("grandchild=60"),
                              QStringLiteral("out=done\\n") },
                            {}));
        QVERIFY(child.waitForExit(Clock::now() + 10s));
        // The wait gives up at its 200 ms deadline, yet the exit status and the output already
        // read stay available.
        QVERIFY(!child.waitForFinished(Clock::now() + 200ms));
        QCOMPARE(child.terminationStatus(), 0);
        QCOMPARE(child.standardOutput(), QByteArray("done\n"));
        ::kill(ProcessProbe::readPidFile(pidFile + QLatin1String(".gc")), SIGKILL);
    }

    void zeroDeadlineChecksWithoutWaiting()
    {
        ChildProcess child;
        QVERIFY(child.start(ProcessProbe::childFixture(), { QStringLiteral("sleep=60") }, {}));
        // A deadline of now or in the past checks once and returns false at once while the child
        // still runs.
        QVERIFY(!child.waitForExit(Clock::now()));
        QVERIFY(!child.waitForExit(Clock::now() - 1s));
        QVERIFY(child.isRunning());
    }

    // Without pidfds (older kernels) exit is found by polling; the behaviour is the same.
    void worksWithoutPidfd()
    {
        // A process-wide switch; it is turned back on before the assertions, so a failure cannot
        // leave later tests polling.
        ChildProcess::setPidfdEnabledForTesting(false);
        ChildProcess exiting;
        // 1 MiB of output plus exit 5 checks that draining and exit status still work when exit is
        // found by polling.
        runToEnd(exiting, { QStringLiteral("bulk=1048576"), QStringLiteral("exit=5") });
        ChildProcess stubborn;
        QVERIFY(stubborn.start(
            ProcessProbe::childFixture(),
            { QStringLiteral("ignore-term"), QStringLiteral("out=ready"), QStringLiteral("sleep=60") }, {}));
        const bool ready = waitForOutput(stubborn, "ready");
        const bool killed = stubborn.terminate(50ms);
        const bool finished = stubborn.waitForFinished(Clock::now() + 5s);
        ChildProcess::setPidfdEnabledForTesting(true);

        QCOMPARE(exiting.terminationStatus(), 5);
        QCOMPARE(exiting.standardOutput().size(), 1048576);
        QVERIFY(ready && killed && finished);
        QCOMPARE(stubborn.terminationStatus(), SIGKILL);
    }

    void leavesNoZombies()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        pid_t exited = -1;
        {
            ChildProcess child;
            runToEnd(child, { QStringLiteral("print-ids") });
            // The child's pid is the value of the first field of the print-ids line.
            exited = lines(child.standardOutput()).value(0).section(QLatin1Char(' '), 0, 0).mid(4).toInt();
        }
        QVERIFY(exited > 0);
        // With the ChildProcess destroyed, waitpid failing with ECHILD shows the child was already
        // reaped and left no zombie.
        QCOMPARE(::waitpid(exited, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);

        // Destroyed while running: killed and reaped, if need be in the background.
        {
            // ignore-term makes destruction fall back to SIGKILL; the object is destroyed at the
            // end of this block while the child still runs.
            ChildProcess child;
            QVERIFY(child.start(ProcessProbe::childFixture(),
                                { QStringLiteral("pidfile=") + pidFile, QStringLiteral("ignore-term"),
                                  QStringLiteral("out=ready"), QStringLiteral("sleep=60") },
                                {}));
            QVERIFY(waitForOutput(child, "ready"));
        }
        const pid_t running = ProcessProbe::readPidFile(pidFile);
        QVERIFY(running > 0);
        // A zombie keeps its /proc entry: the entry goes only once the child is reaped.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(running)), 5000);
    }
};

// The test class is declared with Q_OBJECT in this source file, so its moc output is included just
// below.
QUORVANE_TEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
