/*
 * Exercises CaffeinateController first with a fake launcher and fake processes, then with real
 * children started through CaffeinateProcessLauncher. The fakes log every start and terminate into
 * one list. They can end a process on a thread of its own, so a test can check that the controller
 * applies the end on the main thread. The same fakes show that it ignores ends of tools it has
 * replaced or that come after it is gone, and give exact stateChanged counts. The real tests use a
 * fixture child that writes a record file named by its pid, small shell scripts run as the inhibit
 * tool, and /proc to tell whether a child has been reaped.
 */
#include "CaffeinateCommandLine.h"
#include "CaffeinateController.h"
#include "CaffeinateProcessLauncher.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

using Assertions = QList<CaffeinateAssertion>;

namespace {

// A process that only ends when the test says so.
class FakeProcess final : public CaffeinateProcess
{
public:
    // log belongs to the launcher and must outlive the process. number is the 1-based launch order
    // and appears in the terminate log entries.
    explicit FakeProcess(QStringList *log, int number)
        : m_log(log)
        , m_number(number)
    { }

    QUuid id() const override { return m_id; }
    bool isRunning() const override { return m_running; }
    // Replaces any earlier handler. The fake never calls a handler at once for a process that has
    // already ended.
    void setTerminationHandler(TerminationHandler handler) override { m_handler = std::move(handler); }
    // Only records the request; the fake keeps running until endOnAnotherThread is called.
    void terminate() override { m_log->append(QStringLiteral("terminate %1").arg(m_number)); }

    // Ends the process as the tool would: the handler runs on a thread of its own.
    void endOnAnotherThread()
    {
        // Cleared before the handler runs, so isRunning already reads false when the end is
        // reported.
        m_running = false;
        // The handler is copied into the thread and the thread is joined. It has therefore
        // finished when the call returns, yet it ran off the calling thread, as a real waiter
        // thread would.
        std::thread([handler = m_handler] {
            if (handler)
                handler();
        }).join();
    }

private:
    QUuid m_id = QUuid::createUuid();
    std::atomic<bool> m_running { true };
    TerminationHandler m_handler;
    QStringList *m_log;
    int m_number;
};

class FakeLauncher final : public CaffeinateLaunching
{
public:
    // Logs the arguments, plus " bound <pid>" when bound. With failure set it returns only that
    // error message; otherwise it returns a new FakeProcess.
    CaffeinateLaunchResult start(const QStringList &arguments,
                                 std::optional<qint32> boundToProcessID) override
    {
        log.append(QStringLiteral("start ") + arguments.join(u' ')
                   + (boundToProcessID ? QStringLiteral(" bound %1").arg(*boundToProcessID) : QString()));
        CaffeinateLaunchResult result;
        if (!failure.isEmpty()) {
            result.errorMessage = failure;
            return result;
        }
        // Numbered by its 1-based position in processes, so the first launch shows up as
        // "terminate 1".
        auto process = std::make_shared<FakeProcess>(&log, processes.size() + 1);
        processes.append(process);
        result.process = process;
        return result;
    }

    // Ordered record of starts and terminates, appended to by the launcher and by every process it
    // made.
    QStringList log;
    QList<std::shared_ptr<FakeProcess>> processes;
    // While non-empty, every start fails with this text and creates no process.
    QString failure;
};

// One record file of the fixture child: the file name is the pid, the first line the probe value
// and the remaining lines the arguments it received.
struct ChildRecord
{
    qint64 pid = 0;
    QString probe;
    QStringList arguments;
};

// What the fixture children wrote to dir, oldest first.
QList<ChildRecord> childRecords(const QString &dir)
{
    QList<ChildRecord> records;
    const QFileInfoList files
        = QDir(dir).entryInfoList({ QStringLiteral("*") }, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : files) {
        if (info.suffix() == QLatin1String("tmp"))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // A trailing newline leaves an empty last item, which would otherwise be counted as an
        // argument.
        if (lines.last().isEmpty())
            lines.removeLast();
        ChildRecord record;
        // A file name that is not a number yields pid 0.
        record.pid = info.fileName().toLongLong();
        record.probe = lines.value(0);
        record.arguments = lines.mid(1);
        records.append(record);
    }
    return records;
}

bool processExists(qint64 pid)
{
    // A zombie still has its /proc entry, so absence means the child was reaped.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The fixture receives the record directory and the mode, followed by exactly what
// caffeinateArguments produces. The test can then compare the recorded arguments with the real
// ones.
std::shared_ptr<CaffeinateProcessLauncher> fixtureLauncher(const QString &recordDir, const QString &mode)
{
    return std::make_shared<CaffeinateProcessLauncher>(
        QStringLiteral(AWAKE_CHILD_FIXTURE),
        [recordDir, mode](const QStringList &flags, std::optional<qint32> pid) {
            return QStringList { recordDir, mode } + CaffeinateCommandLine::caffeinateArguments(flags, pid);
        });
}

// A stand-in for systemd-inhibit written as a small script in `dir`.
QString stubTool(const QTemporaryDir &dir, const QByteArray &body)
{
    // Returns an empty path when the file cannot be created, and callers check for that.
    const QString path = dir.filePath(QStringLiteral("systemd-inhibit"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // body follows the #! line directly, so its first line can set variables such as GATE.
    file.write("#!/bin/sh\n" + body);
    file.close();
    // The owner execute bit is needed so that posix_spawn can run the script through its #! line.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestCaffeinateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A second start with the same assertions, here the standard set that start uses by default,
    // keeps the first process and its start time. It still emits stateChanged once more.
    void startTwiceKeepsOneProcess()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, 4242);
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        controller.start();
        QVERIFY(controller.isActive());
        const QDateTime startedAt = controller.state().startedAt();
        QVERIFY(startedAt.isValid());
        controller.start(CaffeinateAssertions::standard());

        // The 4242 given to the constructor is passed on as the bound pid.
        QCOMPARE(launcher->log, QStringList({ "start -i -m -s bound 4242" }));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(controller.state(), CaffeinateState::active(startedAt, CaffeinateAssertions::standard()));
        // The active property must read the same value through the meta-object.
        QVERIFY(controller.property("active").toBool());
    }

    // Starting with a different list must stop the current tool before launching the new one.
    void startWithOtherListReplacesTheTool()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, std::nullopt);
        controller.start();
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        const Assertions display { CaffeinateAssertion::PreventDisplaySleep };
        controller.start(display);

        QCOMPARE(launcher->log, QStringList({ "start -i -m -s", "terminate 1", "start -d" }));
        QCOMPARE(changed.count(), 2); // inactive from the stop, then active
        QVERIFY(controller.isActive());
        QCOMPARE(controller.state().assertions(), display);

        // The replaced tool's end no longer counts.
        launcher->processes.first()->endOnAnotherThread();
        // Delivers any end report queued for the main thread before the state is checked.
        QCoreApplication::processEvents();
        QVERIFY(controller.isActive());
        QCOMPARE(changed.count(), 2);
    }

    // stop() with nothing running still emits stateChanged once and never reaches the launcher.
    void stopWhileInactiveNotifies()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, std::nullopt);
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);
        controller.stop();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.state(), CaffeinateState::inactive());
        QVERIFY(launcher->log.isEmpty());
    }

    // toggle starts the tool when inactive and stops it, terminating the process, when active.
    void toggle()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, std::nullopt);
        controller.toggle();
        QVERIFY(controller.isActive());
        controller.toggle();
        QVERIFY(!controller.isActive());
        QCOMPARE(controller.state(), CaffeinateState::inactive());
        QCOMPARE(launcher->log, QStringList({ "start -i -m -s", "terminate 1" }));
    }

    // A launch error gives the failed state carrying the launcher's message, which is also exposed
    // as the failureMessage property.
    void launchFailureGivesFailedState()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        launcher->failure = QStringLiteral("/nowhere/tool: No such file or directory");
        CaffeinateController controller(launcher, std::nullopt);
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        controller.start();
        QCOMPARE(controller.state(), CaffeinateState::failed(launcher->failure));
        QVERIFY(!controller.isActive());
        QVERIFY(controller.isFailed());
        QCOMPARE(controller.property("failureMessage").toString(), launcher->failure);

        // A failed launch shows as off, so toggling tries again.
        launcher->failure.clear();
        controller.toggle();
        QVERIFY(controller.isActive());
        QVERIFY(!controller.isFailed());
        // Two starts are logged, and two changes are emitted: first failed, then active.
        QCOMPARE(launcher->log.size(), 2);
        QCOMPARE(changed.count(), 2);
    }

    // The end arrives on a thread other than the main one, yet stateChanged must be emitted on the
    // main thread.
    void toolEndingOnItsOwnIsHandledOnTheMainThread()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, std::nullopt);
        controller.start();
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);
        QThread *changedOn = nullptr;
        connect(&controller, &CaffeinateController::stateChanged, this,
                [&changedOn] { changedOn = QThread::currentThread(); });

        launcher->processes.first()->endOnAnotherThread();
        // Until the main thread has caught up the state still reads active, but the controls
        // already see the tool as off.
        QVERIFY(controller.state().isActive());
        QVERIFY(!controller.isActive());
        QCOMPARE(changed.count(), 0);

        // QTRY_COMPARE keeps running the event loop until the queued end has been applied.
        QTRY_COMPARE(controller.state(), CaffeinateState::inactive());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changedOn, QThread::currentThread());
        // A tool that ended by itself must not be terminated again.
        QVERIFY(launcher->log.filter(QStringLiteral("terminate")).isEmpty());
    }

    // Once the tool has ended, isActive already reads false. toggle therefore starts a second tool
    // rather than stopping, even before the end has been handled.
    void toggleAfterTheToolEndedStartsAgain()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        CaffeinateController controller(launcher, std::nullopt);
        controller.start();
        launcher->processes.first()->endOnAnotherThread();

        controller.toggle(); // before the end has been handled
        QCOMPARE(launcher->log, QStringList({ "start -i -m -s", "start -i -m -s" }));
        QCoreApplication::processEvents();
        // The late report of the first tool's end leaves the new one alone.
        QVERIFY(controller.isActive());
        QVERIFY(controller.state().isActive());
    }

    // Deleting the controller terminates its process. An end queued before the deletion and
    // another end after it must both be harmless, and nothing but that one terminate may be
    // logged.
    void destroyedControllerIgnoresLateEnd()
    {
        auto launcher = std::make_shared<FakeLauncher>();
        auto *controller = new CaffeinateController(launcher, std::nullopt);
        controller->start();
        launcher->processes.first()->endOnAnotherThread();
        delete controller; // with the end still queued
        QCoreApplication::processEvents();
        // The fake still holds the handler, so this calls it after the controller is gone.
        launcher->processes.first()->endOnAnotherThread();
        QCOMPARE(launcher->log, QStringList({ "start -i -m -s", "terminate 1" }));
    }

    // Real child processes from here on.

    void realChildStartsAndStops()
    {
        // Each test gets its own record directory, so records left by other tests never count.
        QTemporaryDir records;
        const QByteArray probe = QUuid::createUuid().toByteArray();
        // A fresh random value in the environment shows whether the child inherited this process's
        // environment.
        qputenv("QUORVANE_AWAKE_PROBE", probe);
        const qint32 ownPid = qint32(QCoreApplication::applicationPid());
        CaffeinateController controller(fixtureLauncher(records.path(), QStringLiteral("run")), ownPid);
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        controller.start();
        QVERIFY(controller.isActive());
        // The child writes its record on its own schedule, so the test waits for the record to
        // appear.
        QTRY_COMPARE(childRecords(records.path()).size(), 1);
        const ChildRecord child = childRecords(records.path()).first();
        QCOMPARE(child.probe, QString::fromLatin1(probe)); // the application's own environment
        QCOMPARE(child.arguments, QStringList({ "-w", QString::number(ownPid), "-i", "-m", "-s" }));
        QVERIFY(processExists(child.pid));

        controller.stop();
        QCOMPARE(controller.state(), CaffeinateState::inactive());
        // The /proc entry disappears only once the child has been stopped and also reaped.
        QTRY_VERIFY(!processExists(child.pid));
        controller.stop(); // safe with nothing held
        QCoreApplication::processEvents();
        // Three changes: active, inactive from the first stop, and inactive again from the stop
        // with nothing held.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(controller.state(), CaffeinateState::inactive());
    }

    // Two ways a child ends without stop: in exit mode it ends by itself at once, in run mode the
    // test kills it with SIGKILL.
    void realChildEndingOnItsOwnMakesInactive_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("killFromOutside");
        QTest::newRow("ends at once") << "exit" << false;
        QTest::newRow("killed from outside") << "run" << true;
    }
    void realChildEndingOnItsOwnMakesInactive()
    {
        QFETCH(QString, mode);
        QFETCH(bool, killFromOutside);
        QTemporaryDir records;
        CaffeinateController controller(fixtureLauncher(records.path(), mode), std::nullopt);
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        controller.start();
        QTRY_COMPARE(childRecords(records.path()).size(), 1);
        const qint64 pid = childRecords(records.path()).first().pid;
        if (killFromOutside) {
            QVERIFY(controller.isActive());
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        }

        QTRY_COMPARE(controller.state(), CaffeinateState::inactive());
        QVERIFY(!controller.isActive());
        // Only two changes: active, then inactive.
        QCOMPARE(changed.count(), 2);
        QTRY_VERIFY(!processExists(pid));

        controller.stop(); // the child is already gone
        QCOMPARE(controller.state(), CaffeinateState::inactive());
    }

    // Uses the launcher directly. The child has exited before any handler is set, so setting one
    // calls it at once and exactly once. A later handler is stored but never called, and terminate
    // sends nothing.
    void endBeforeHandlerIsSetIsStillReported()
    {
        QTemporaryDir records;
        auto launcher = fixtureLauncher(records.path(), QStringLiteral("exit"));
        CaffeinateLaunchResult launched = launcher->start({}, std::nullopt);
        QVERIFY(launched.process);
        // Waits until the waiter thread has marked the child as exited.
        QTRY_VERIFY(!launched.process->isRunning());

        int calls = 0;
        launched.process->setTerminationHandler([&calls] { ++calls; });
        QCOMPARE(calls, 1);
        launched.process->setTerminationHandler([&calls] { ++calls; });
        launched.process->terminate(); // nothing left to signal
        QCOMPARE(calls, 1);
    }

    // posix_spawn fails for a missing file, so the failure is immediate and carries the error
    // text. Toggling tries again with the same result.
    void missingExecutableFails()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no-such-tool"));
        CaffeinateController controller(
            std::make_shared<CaffeinateProcessLauncher>(missing, &CaffeinateCommandLine::caffeinateArguments),
            std::nullopt);
        controller.start();
        QVERIFY(controller.isFailed());
        QVERIFY(!controller.isActive());
        // The message is the executable path, a colon and a space, then the error text for ENOENT.
        QCOMPARE(controller.failureMessage(), missing + QStringLiteral(": ") + qt_error_string(ENOENT));
        controller.toggle();
        QVERIFY(controller.isFailed());
    }

    // systemd-inhibit launches fine but gives up when it cannot take the lock: at once, or
    // after a moment (here: when the test lets it), possibly while the command it started still
    // holds its error output open.
    void toolGivingUpIsAFailureWithItsReason_data()
    {
        // script is the body after the GATE line. gated rows wait for the gate file before
        // failing. message is the expected one-line text, in which several error lines are trimmed
        // and joined with "; ".
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("gated");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused at once")
            << QByteArray("echo 'Failed to inhibit: Access denied' >&2\nexit 1\n") << false
            << "Failed to inhibit: Access denied";
        // Waits for the gate file, so the test can first see the tool counted as active.
        QTest::newRow("no bus, after a moment")
            << QByteArray("while [ ! -e \"$GATE\" ]; do sleep 0.02; done\n"
                          "echo 'Failed to connect to bus: No such file or directory' >&2\nexit 1\n")
            << true << "Failed to connect to bus: No such file or directory";
        // The child gives up by itself after about ten seconds, should the test not get as far.
        QTest::newRow("child keeps the pipe open") << QByteArray(
            "(i=0; while [ ! -e \"$GATE\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done) "
            ">/dev/null &\n"
            "printf 'Failed to inhibit:\\n  Access denied\\n' >&2\nexit 1\n")
                                                   << false << "Failed to inhibit:; Access denied";
        // With nothing on its error output, the message falls back to the file name and the exit
        // status.
        QTest::newRow("silent failure")
            << QByteArray("exit 3\n") << false << "systemd-inhibit exited with status 3";
    }

    void toolGivingUpIsAFailureWithItsReason()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, gated);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString gate = dir.filePath(QStringLiteral("gate"));
        // The GATE line comes first, so every script can test for the gate file.
        const QString tool = stubTool(dir, "GATE='" + gate.toUtf8() + "'\n" + script);
        QVERIFY(!tool.isEmpty());
        // The scripts are given the real inhibit options and never read them.
        CaffeinateController controller(std::make_shared<CaffeinateProcessLauncher>(
                                            tool, &CaffeinateCommandLine::systemdInhibitArguments),
                                        qint32(QCoreApplication::applicationPid()));
        QSignalSpy changed(&controller, &CaffeinateController::stateChanged);

        controller.start();
        if (gated) {
            // The gated script is still waiting, so the tool counts as active and exactly one
            // change has been emitted.
            QVERIFY(controller.isActive());
            QCoreApplication::processEvents();
            QCOMPARE(changed.count(), 1);
            // Creating the gate lets the script print its error and exit with status 1.
            QFile(gate).open(QIODevice::WriteOnly);
        }
        // The failure shows only after the child has been reaped, hence the retrying check.
        QTRY_VERIFY(controller.isFailed());
        QCOMPARE(controller.failureMessage(), message);
        QVERIFY(!controller.isActive());
        // Two changes: active, then failed.
        QCOMPARE(changed.count(), 2);
        QFile(gate).open(QIODevice::WriteOnly); // lets a lingering child end

        // Trying again launches the tool again, which gives up again.
        controller.toggle();
        // The second launch adds active and failed again, four changes in all.
        QTRY_COMPARE(changed.count(), 4);
        QVERIFY(controller.isFailed());
        QCOMPARE(controller.failureMessage(), message);
    }

    // Runs only the wait command that systemd-inhibit would be given, bound to a cat process.
    // Closing cat's input ends it, tail --pid then ends, and the controller must turn inactive.
    void toolEndsWithTheBoundProcess()
    {
        // The unbound wait command is used here only to find the path of tail.
        if (!QFileInfo(CaffeinateCommandLine::boundWaitCommand(std::nullopt).first()).isExecutable())
            QSKIP("tail is not installed");
        QProcess bound;
        bound.start(QStringLiteral("/bin/cat"), {});
        QVERIFY(bound.waitForStarted());

        // What systemd-inhibit runs, without the inhibitor itself.
        const QStringList command = CaffeinateCommandLine::boundWaitCommand(qint32(bound.processId()));
        CaffeinateController controller(
            std::make_shared<CaffeinateProcessLauncher>(
                command.first(),
                [command](const QStringList &, std::optional<qint32>) { return command.mid(1); }),
            qint32(bound.processId()));
        controller.start();
        QVERIFY(controller.isActive());

        bound.closeWriteChannel();
        QVERIFY(bound.waitForFinished());
        // A timeout longer than the default leaves room for tail to notice that the bound process
        // has ended.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), CaffeinateState::inactive(), 10000);
    }

    // Needs a reachable logind. It counts inhibitors carrying the fixed who text in the
    // systemd-inhibit list and expects one more after start and the old count after stop.
    // Otherwise it checks that a failure is reported, then skips.
    void holdsARealInhibitor()
    {
        auto inhibitorCount = []() -> int {
            QProcess list;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // A wide COLUMNS value keeps the list from shortening the who column, which would
            // break the count.
            environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("1000")); // no shortened columns
            list.setProcessEnvironment(environment);
            list.start(CaffeinateCommandLine::systemdInhibitExecutable(),
                       { QStringLiteral("--list"), QStringLiteral("--no-pager") });
            // -1 means the list could not be read, which the test takes as logind being
            // unreachable.
            if (!list.waitForFinished(5000) || list.exitStatus() != QProcess::NormalExit
                || list.exitCode() != 0)
                return -1;
            return QString::fromUtf8(list.readAllStandardOutput()).count(QStringLiteral("Quorvane"));
        };

        CaffeinateController controller;
        // A default-constructed controller binds to this application's own pid.
        QCOMPARE(controller.boundProcessID(), qint32(QCoreApplication::applicationPid()));
        if (!QFileInfo(CaffeinateCommandLine::systemdInhibitExecutable()).isExecutable()) {
            controller.start();
            QVERIFY(controller.isFailed());
            QSKIP("systemd-inhibit is not installed");
        }
        const int before = inhibitorCount();
        if (before < 0) {
            // Without logind the tool gives up at once, and says why.
            controller.start();
            QTRY_VERIFY(controller.isFailed());
            QVERIFY2(controller.failureMessage().contains(QStringLiteral("Failed")),
                     qPrintable(controller.failureMessage()));
            QSKIP("systemd-inhibit cannot reach logind here");
        }

        controller.start();
        QVERIFY(controller.isActive());
        // The inhibitor appears once systemd-inhibit has taken it, which can be after start
        // returns, so the count is retried.
        QTRY_COMPARE(inhibitorCount(), before + 1);
        QVERIFY(controller.isActive());
        controller.stop();
        QTRY_COMPARE(inhibitorCount(), before);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestCaffeinateController)
#include "tst_caffeinate_controller.moc"
