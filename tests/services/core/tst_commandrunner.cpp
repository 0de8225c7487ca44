/*
 * Runs runCommand against a child fixture whose words tell it what to print, how to exit and how
 * to treat signals, then checks the CommandResult: terminationStatus, the two output streams,
 * timedOut and launchError. Every run uses the temporary directory m_dir as its working directory
 * unless a row names another. initTestCase shrinks the fixed process waits to a tenth before any
 * run, so the waits around a time-out stay short. The time-out rows with a ready step install a
 * hook through setLimitStartHookForTesting that blocks until the child reports it is set up. The
 * hook is cleared right after that run, so later runs start their limits at once.
 */
#include "common/ProcessProbe.h"
#include "common/TestHome.h"
#include "platform/ProcessTimings.h"
#include "services/core/CommandRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {

// Prefix of every launchError; the launch-failure rows expect the system error text appended to
// it.
const QString LaunchFailure = QStringLiteral("Failed to launch command: ");

} // namespace

class TestCommandRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Must run before the first runCommand: with the fixed waits scaled to a tenth, the time-out
    // rows end quickly.
    void initTestCase() { ProcessTimings::setScaleForTesting(0.1); }

    // A variable set in this process must not reach the child. The child sees only the five
    // entries listed, ending with the user's .local/bin on PATH. The lines are sorted so the
    // comparison does not depend on the order the child prints them in.
    void passesExactlyTheFixedEnvironment()
    {
        qputenv("QUORVANE_LEAK_PROBE", "leaked");
        const CommandResult result
            = runCommand(ProcessProbe::childFixture(), { QStringLiteral("print-env") }, m_dir.path(), 15);
        // Unset straight after the run so the probe variable cannot reach later tests.
        qunsetenv("QUORVANE_LEAK_PROBE");
        QCOMPARE(result.terminationStatus, 0);
        QStringList env = result.standardOutput.split(QLatin1Char('\n'));
        env.sort();
        QCOMPARE(env,
                 (QStringList {
                     QStringLiteral("CI=true"), QStringLiteral("COREPACK_ENABLE_NETWORK=0"),
                     QLatin1String("HOME=") + QDir::homePath(), QStringLiteral("LC_ALL=C"),
                     QLatin1String("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:")
                         + QDir::homePath() + QLatin1String("/.local/bin") }));
    }

    void runsInTheGivenDirectoryWithTheGivenArguments()
    {
        // print-argv echoes the arguments one per line. The empty last argument adds only a
        // trailing line break, which the result drops, so the expected text ends at print-argv.
        const CommandResult result = runCommand(
            ProcessProbe::childFixture(),
            { QStringLiteral("print-cwd"), QStringLiteral("print-argv"), QString() }, m_dir.path(), 15);
        // Compared with the canonical path because the child reports the resolved working
        // directory, not the path as given.
        QCOMPARE(result.standardOutput,
                 QDir(m_dir.path()).canonicalPath() + QLatin1String("\nprint-cwd\nprint-argv"));
        QCOMPARE(result.timedOut, false);
        QVERIFY(!result.launchError);
    }

    void reportsOutputAndStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("standardError");

        // The child decodes the escapes. Standard output keeps its inner and outer spaces and
        // loses only the line breaks at each end, while standard error is trimmed of all white
        // space: "\t warn \n" becomes "warn".
        QTest::newRow("blanks stay on stdout only")
            << QStringList { QStringLiteral("out=\\n  {\"a\": 1}  \\r\\n"),
                             QStringLiteral("err=\\t warn \\n") }
            << 0 << QStringLiteral("  {\"a\": 1}  ") << QStringLiteral("warn");
        QTest::newRow("non-zero exit") << QStringList { QStringLiteral("out=x"), QStringLiteral("exit=4") }
                                       << 4 << QStringLiteral("x") << QString();
        // A child that kills itself with signal 15 reports that signal number in
        // terminationStatus, the same field a normal exit fills with its code.
        QTest::newRow("ended by a signal")
            << QStringList { QStringLiteral("err=bye"), QStringLiteral("kill-self=15") } << 15 << QString()
            << QStringLiteral("bye");
        // Each byte sequence that is not valid UTF-8 becomes U+FFFD: the lead byte with no
        // continuation before "(", and the lone 0xff.
        QTest::newRow("invalid UTF-8")
            << QStringList { QStringLiteral("out=\\xc3("), QStringLiteral("err=\\xff") } << 0
            << QStringLiteral("\uFFFD(") << QStringLiteral("\uFFFD");
    }

    void reportsOutputAndStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, standardOutput);
        QFETCH(QString, standardError);
        // Every row finishes on its own, so none may be timed out or count as a launch failure,
        // whatever its status.
        const CommandResult result = runCommand(ProcessProbe::childFixture(), args, m_dir.path(), 15);
        QCOMPARE(result.terminationStatus, status);
        QCOMPARE(result.standardOutput, standardOutput);
        QCOMPARE(result.standardError, standardError);
        QCOMPARE(result.timedOut, false);
        QVERIFY(!result.launchError);
    }

    // Each stream is drained to its end; what is kept is capped and the cut is marked.
    void drainsLargeOutputAndCapsWhatItKeeps()
    {
        // Caps of 16 MiB for stdout and 1 MiB for stderr; the child writes size bytes of 'o' to
        // stdout and of 'e' to stderr.
        constexpr int outLimit = 16 * 1024 * 1024;
        constexpr int errLimit = 1024 * 1024;
        // One KiB past the stdout cap. stdout loses exactly 1024 bytes, and stderr loses 16 MiB +
        // 1024 − 1 MiB = 15,729,664 bytes.
        constexpr int size = outLimit + 1024;
        const CommandResult result = runCommand(ProcessProbe::childFixture(),
                                                { QStringLiteral("bulk=%1").arg(size) }, m_dir.path(), 60);
        QCOMPARE(result.terminationStatus, 0);
        QCOMPARE(result.timedOut, false);
        // The marker starts on a new line after the kept text and gives the dropped count in
        // bytes.
        QCOMPARE(result.standardOutput,
                 QString(outLimit, QLatin1Char('o')) + QStringLiteral("\n[\u2026 1024 bytes cut]"));
        QCOMPARE(result.standardError,
                 QString(errLimit, QLatin1Char('e'))
                     + QStringLiteral("\n[\u2026 %1 bytes cut]").arg(size - errLimit));
    }

    void reportsLaunchFailures_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("cwd");
        // An empty cwd stands for the test's own m_dir.
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/tool") << QString();
        QTest::newRow("bad working directory")
            << ProcessProbe::childFixture() << QStringLiteral("/nonexistent");
        // Present in the working directory, which is not searched.
        QTest::newRow("bare name only in cwd")
            << QStringLiteral("fx_child") << QFileInfo(ProcessProbe::childFixture()).path();
    }

    void reportsLaunchFailures()
    {
        QFETCH(QString, executable);
        QFETCH(QString, cwd);
        const QString savedCwd = QDir::currentPath();
        // The test's current directory moves to the fixture's folder, so the bare-name row would
        // launch if the current directory were searched.
        QDir::setCurrent(QFileInfo(ProcessProbe::childFixture()).path());
        const CommandResult result
            = runCommand(executable, { QStringLiteral("out=ran") }, cwd.isEmpty() ? m_dir.path() : cwd, 15);
        // Restored before any check, so a failing comparison cannot leave the current directory
        // changed.
        QDir::setCurrent(savedCwd);
        // A launch failure gives -1, the launch error text, empty streams and no time-out. All
        // three rows expect the same system message.
        QCOMPARE(result.terminationStatus, -1);
        QCOMPARE(result.launchError,
                 std::optional<QString>(LaunchFailure + QStringLiteral("No such file or directory")));
        QCOMPARE(result.standardOutput, QString());
        QCOMPARE(result.standardError, QString());
        QCOMPARE(result.timedOut, false);
    }

    // Links the fixture into .local/bin under the home directory, the last entry of the child's
    // fixed PATH, and runs it by its bare name.
    void findsBareNamesInTheUserBinDirectory()
    {
        const QString bin = QDir::homePath() + QLatin1String("/.local/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(ProcessProbe::childFixture(), bin + QLatin1String("/quorvane-test-tool")));
        const CommandResult result = runCommand(QStringLiteral("quorvane-test-tool"),
                                                { QStringLiteral("out=found") }, m_dir.path(), 15);
        QCOMPARE(result.launchError, std::optional<QString>());
        QCOMPARE(result.standardOutput, QStringLiteral("found"));
    }

    // Past the limit the child and everything it started are ended; the output so far is kept.
    // "@" in the arguments stands for a scratch directory. A child that has a "ready" step gets
    // its limit only once it is set up, however long a busy machine takes to start it.
    void endsARunPastItsLimit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<bool>("ignoresTerm");
        // A zero or negative limit still counts as a time-out. These rows have no ready step, so
        // the child may be ended before it writes anything.
        QTest::newRow("zero limit") << QStringList { QStringLiteral("sleep=60") } << 0.0 << false;
        QTest::newRow("negative limit") << QStringList { QStringLiteral("sleep=60") } << -5.0 << false;
        // The only row whose own process ignores SIGTERM when the limit starts, so only SIGKILL
        // can end it.
        QTest::newRow("ignores SIGTERM")
            << QStringList { QStringLiteral("ignore-term"), QStringLiteral("ready=@/ready"),
                             QStringLiteral("sleep=60") }
            << 1.0 << true;
        // The child starts a grandchild while ignoring SIGTERM, then restores the default for
        // itself before ready. The child may end on SIGTERM, but the grandchild waits for the
        // SIGKILL to the group.
        QTest::newRow("helper ignores SIGTERM")
            << QStringList { QStringLiteral("ignore-term"), QStringLiteral("grandchild=60"),
                             QStringLiteral("default-term"), QStringLiteral("ready=@/ready"),
                             QStringLiteral("sleep=60") }
            << 1.0 << false;
    }

    void endsARunPastItsLimit()
    {
        QFETCH(QStringList, args);
        QFETCH(double, timeout);
        QFETCH(bool, ignoresTerm);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QString readyFile = dir.filePath(QStringLiteral("ready"));
        // "@" becomes the scratch directory, so "ready=@/ready" names readyFile exactly.
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        // A zero limit may end the child before it writes anything.
        const bool waitsForReady = args.contains(QLatin1String("ready=") + readyFile);
        // Every row first writes its pid and some partial output. The stdout text ends in a line
        // break and the stderr text has blanks around it, and both are expected to be trimmed
        // away.
        args = QStringList { QLatin1String("pidfile=") + pidFile, QStringLiteral("out=partial\\n"),
                             QStringLiteral("err=  progress ") }
            + args;

        bool ready = !waitsForReady;
        if (waitsForReady) {
            // runCommand calls the hook before it starts the limit. The hook polls for readyFile
            // every 10 ms for up to 60 s, and ready records whether the file appeared, so a hook
            // that gave up fails the QVERIFY below instead of passing as a time-out.
            setLimitStartHookForTesting([&] {
                const QDeadlineTimer deadline(60000);
                while (!(ready = QFile::exists(readyFile)) && !deadline.hasExpired())
                    QThread::msleep(10);
            });
        }
        const CommandResult result = runCommand(ProcessProbe::childFixture(), args, m_dir.path(), timeout);
        // Cleared before any check, so a failing row cannot leave the hook in place for later
        // runs.
        setLimitStartHookForTesting({});
        QVERIFY(ready);
        QCOMPARE(result.timedOut, true);
        QVERIFY(!result.launchError);
        if (ignoresTerm) {
            // Set up to ignore SIGTERM before its limit started, the child can only have been
            // ended by the SIGKILL that follows it.
            QCOMPARE(result.terminationStatus, SIGKILL);
        } else {
            // A child that does not ignore SIGTERM normally ends on it, but on a busy machine it
            // may not be gone within the grace and be killed.
            QVERIFY2(result.terminationStatus == SIGTERM || result.terminationStatus == SIGKILL,
                     qPrintable(QString::number(result.terminationStatus)));
        }
        // Only rows with a ready step are sure that the child wrote its output and pid before it
        // was ended.
        if (waitsForReady) {
            QCOMPARE(result.standardOutput, QStringLiteral("partial"));
            QCOMPARE(result.standardError, QStringLiteral("progress"));
            QVERIFY(ProcessProbe::readPidFile(pidFile) > 0);
        }
        const pid_t pid = ProcessProbe::readPidFile(pidFile);
        // With a zero or negative limit the pid file may never have been written, hence the guard.
        if (pid > 0)
            QVERIFY(ProcessProbe::hasEnded(pid));
        // The helper ignores SIGTERM and sleeps for a minute: only the SIGKILL to the group ends it.
        if (args.contains(QStringLiteral("grandchild=60"))) {
            const pid_t helper = ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"));
            QVERIFY(helper > 0);
            QVERIFY(ProcessProbe::hasEnded(helper));
        }
    }

    void helperHoldingThePipesAfterExitDoesNotHoldTheRun()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        // The child starts a grandchild that sleeps for a minute, prints, and exits with 2. The
        // run must come back with that status and no time-out, well inside its 15 s limit.
        const CommandResult result
            = runCommand(ProcessProbe::childFixture(),
                         { QLatin1String("pidfile=") + pidFile, QStringLiteral("grandchild=60"),
                           QStringLiteral("out=done"), QStringLiteral("exit=2") },
                         m_dir.path(), 15);
        const pid_t helper = ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"));
        // The run came back while the helper, asleep for a minute, still held the pipes.
        const bool helperRan = helper > 0 && !ProcessProbe::hasEnded(helper, 0);
        // Killed before the checks, so a failed QVERIFY does not leave the helper running for a
        // minute.
        if (helper > 0)
            ::kill(helper, SIGKILL);
        QVERIFY(helperRan);
        QCOMPARE(result.timedOut, false);
        QCOMPARE(result.terminationStatus, 2);
        QCOMPARE(result.standardOutput, QStringLiteral("done"));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
