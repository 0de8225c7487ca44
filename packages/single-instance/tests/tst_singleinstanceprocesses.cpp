/*
 * Tests single-instance behaviour across real processes. A fixture program started through
 * QProcess takes its configuration from flags such as --lock-dir, --id and --settings, prints
 * status lines such as RUNNING, ACTIVATED n, PENDING, REQUESTS and SET DONE, and reads commands
 * such as SET and QUIT on stdin. RunningCopy keeps a first copy alive and gathers its stdout into
 * lines that the tests wait for, while runCopy runs a later copy to its end and returns its status
 * and output. The cases cover repeated wake-ups, a deferred handler, a killed holder, lock
 * failures, the multiple-instance setting, request arguments, copies in this process and another,
 * and a holder that has the lock but is not yet listening.
 */
#include "DuplicateLaunchSignal.h"
#include "InstanceLock.h"
#include "SingleInstanceController.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Generous bounds: the copies start under sanitizers on busy machines.
constexpr int startTimeoutMs = 20000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A first copy of the fixture app that keeps running; its stdout is collected line by line.
class RunningCopy
{
public:
    explicit RunningCopy(const QStringList &arguments)
    {
        // Connected before start so no early output is missed; a partial line stays in m_buffer
        // until its newline arrives.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype newline;
            // For example, a chunk "RUNNING 42 enforcing\nACTI" adds one line and keeps "ACTI" for
            // the next chunk.
            while ((newline = m_buffer.indexOf('\n')) >= 0) {
                m_lines.append(QString::fromUtf8(m_buffer.left(newline)));
                m_buffer.remove(0, newline + 1);
            }
        });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(QUORVANE_SINGLE_INSTANCE_FIXTURE), arguments);
        m_process.waitForStarted(startTimeoutMs);
        // If the start failed, processId is 0, and runningLine then names pid 0.
        m_pid = m_process.processId();
    }

    // A running copy is ended by closing its stdin and killed only if it has not finished within
    // the timeout; the second wait reaps the killed process.
    ~RunningCopy()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // end of stdin ends the copy
        if (!m_process.waitForFinished(startTimeoutMs))
            m_process.kill();
        m_process.waitForFinished(startTimeoutMs);
    }

    QProcess &process() { return m_process; }
    const QStringList &lines() const { return m_lines; }
    bool has(const QString &line) const { return m_lines.contains(line); }
    // Counts lines by prefix, for example every ACTIVATED n line regardless of n.
    int countStartingWith(const QString &prefix) const
    {
        return int(std::count_if(m_lines.begin(), m_lines.end(),
                                 [&](const QString &l) { return l.startsWith(prefix); }));
    }
    qint64 pid() const { return m_pid; }
    // Keyed by this copy's pid, so a RUNNING line printed by another copy cannot match.
    QString runningLine() const { return QStringLiteral("RUNNING %1 enforcing").arg(m_pid); }
    // Each command is one line on the copy's stdin.
    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    // Asks the copy to end and collects what it still prints.
    bool quit()
    {
        send("QUIT");
        const bool finished = m_process.waitForFinished(startTimeoutMs);
        // Reads output that was not handed out before the exit, including a last line without a
        // line feed.
        m_buffer += m_process.readAllStandardOutput();
        for (const QByteArray &line : m_buffer.split('\n'))
            if (!line.isEmpty())
                m_lines.append(QString::fromUtf8(line));
        m_buffer.clear();
        // Success means the copy finished in time with a normal exit and code 0.
        return finished && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    qint64 m_pid = 0;
    QByteArray m_buffer;
    QStringList m_lines;
};

// Outcome of a later copy; `finished` is false on a timeout or a crash, and exitCode keeps -1
// until set.
struct FinishedCopy
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a later copy of the fixture app to its end.
FinishedCopy runCopy(const QStringList &arguments)
{
    QProcess process;
    // stdout and stderr stay on separate channels, the QProcess default, so each can be checked
    // for silence.
    process.start(QStringLiteral(QUORVANE_SINGLE_INSTANCE_FIXTURE), arguments);
    FinishedCopy result;
    result.finished = process.waitForFinished(startTimeoutMs) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A copy still running after the timeout is killed so it does not outlive the test.
    if (!result.finished)
        process.kill();
    return result;
}

// The do/while(false) wrapper makes the macro one statement; its checks return from the calling
// test on failure. A quiet exit is code 0 with nothing on stdout or stderr.
#define QVERIFY_QUIET_EXIT(copy)                                                                             \
    do {                                                                                                     \
        const FinishedCopy &c = (copy);                                                                      \
        QVERIFY2(c.finished, "later copy did not end");                                                      \
        QCOMPARE(c.exitCode, 0);                                                                             \
        QCOMPARE(c.out, QByteArray());                                                                       \
        QCOMPARE(c.err, QByteArray());                                                                       \
    } while (false)

QByteArray pidLine(qint64 pid)
{
    // Expected lock file content for a given process id.
    return QByteArray::number(pid) + '\n';
}

} // namespace

class TestSingleInstanceProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterLaunchesWakeTheRunningCopyOnceEach();
    void launchBeforeTheHandlerIsSetIsHandledOnce();
    void killedCopyLeavesNothingInTheWay();
    void lockFailureEndsWithNonZeroStatus_data();
    void lockFailureEndsWithNonZeroStatus();
    void allowMultipleInstancesRunsEveryCopyWithoutLock();
    void requestArgumentsReachTheRunningCopy();
    void copiesInThisProcessAndAnother();
    void holderNotYetListening();
};

void TestSingleInstanceProcesses::laterLaunchesWakeTheRunningCopyOnceEach()
{
    // The application's own configuration, under the temporary HOME.
    const QString appFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/com.local.Quorvane");
    const QString lockPath = appFolder + QStringLiteral("/com.local.Quorvane.lock");

    // With no arguments the fixture uses the application's own configuration.
    RunningCopy first({});
    QTRY_VERIFY_WITH_TIMEOUT(first.has(first.runningLine()), startTimeoutMs);
    // The lock file holds the first copy's pid.
    QCOMPARE(readAll(lockPath), pidLine(first.pid()));

    // Each later copy exits quietly and causes exactly one activation, numbered in turn by the
    // running copy.
    QVERIFY_QUIET_EXIT(runCopy({}));
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("ACTIVATED 1")), startTimeoutMs);
    QVERIFY_QUIET_EXIT(runCopy({}));
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("ACTIVATED 2")), startTimeoutMs);

    QVERIFY(first.quit());
    // The count is taken after quit, so lines printed at exit are included and no late third
    // activation slipped through.
    QCOMPARE(first.countStartingWith(QStringLiteral("ACTIVATED")), 2);
    // Empty requests travel as the signal only; the lock file outlives its holder.
    QVERIFY(!QFileInfo::exists(appFolder + QStringLiteral("/DuplicateLaunchRequests")));
    QCOMPARE(readAll(lockPath), pidLine(first.pid()));
}

void TestSingleInstanceProcesses::launchBeforeTheHandlerIsSetIsHandledOnce()
{
    QTemporaryDir dir;
    const QStringList where { QStringLiteral("--lock-dir"), dir.path(), QStringLiteral("--id"),
                              QStringLiteral("fx.defer") };

    // --defer-handler keeps the first copy from setting its activation handler until it receives
    // SET.
    RunningCopy first(where + QStringList { QStringLiteral("--defer-handler") });
    QTRY_VERIFY_WITH_TIMEOUT(first.has(first.runningLine()), startTimeoutMs);
    QVERIFY_QUIET_EXIT(runCopy(where));
    // PENDING shows the signal arrived while no handler was set, and no activation ran yet.
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("PENDING")), startTimeoutMs);
    QCOMPARE(first.countStartingWith(QStringLiteral("ACTIVATED")), 0);

    first.send("SET");
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("SET DONE")), startTimeoutMs);
    // Delivered right while the handler is set, and only once.
    const QStringList expected { first.runningLine(), QStringLiteral("PENDING"),
                                 QStringLiteral("ACTIVATED 1"), QStringLiteral("SET DONE") };
    // The whole output in order proves ACTIVATED 1 came while SET ran, before SET DONE, and
    // exactly once.
    QCOMPARE(first.lines(), expected);

    QVERIFY_QUIET_EXIT(runCopy(where));
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("ACTIVATED 2")), startTimeoutMs);
    QVERIFY(first.quit());
    QCOMPARE(first.countStartingWith(QStringLiteral("ACTIVATED")), 2);
}

void TestSingleInstanceProcesses::killedCopyLeavesNothingInTheWay()
{
    QTemporaryDir dir;
    const QStringList where { QStringLiteral("--lock-dir"), dir.path(), QStringLiteral("--id"),
                              QStringLiteral("fx.killed") };
    const QString lockPath = dir.path() + QStringLiteral("/fx.killed/fx.killed.lock");
    // The socket path comes from the signal name, which here is the default: the id plus
    // .single-instance.activate.
    const QString socketPath
        = DuplicateLaunchSignal::socketPath(QStringLiteral("fx.killed.single-instance.activate"));

    {
        RunningCopy crashed(where);
        QTRY_VERIFY_WITH_TIMEOUT(crashed.has(crashed.runningLine()), startTimeoutMs);
        // QProcess::kill sends SIGKILL, so the copy gets no chance to clean up.
        crashed.process().kill();
        QVERIFY(crashed.process().waitForFinished(startTimeoutMs));
    }
    // Its lock file and socket file remain, but nobody holds or listens on them.
    QVERIFY(QFileInfo::exists(lockPath));
    QVERIFY(QFileInfo::exists(socketPath));

    // The new copy still takes the lock, since a flock ends with the process that held it, and
    // listens despite the stale socket file.
    RunningCopy next(where);
    QTRY_VERIFY_WITH_TIMEOUT(next.has(next.runningLine()), startTimeoutMs);
    // The new holder rewrites the lock file with its own pid.
    QCOMPARE(readAll(lockPath), pidLine(next.pid()));
    QVERIFY_QUIET_EXIT(runCopy(where));
    QTRY_VERIFY_WITH_TIMEOUT(next.has(QStringLiteral("ACTIVATED 1")), startTimeoutMs);
    QVERIFY(next.quit());
    QCOMPARE(next.countStartingWith(QStringLiteral("ACTIVATED")), 1);
}

void TestSingleInstanceProcesses::lockFailureEndsWithNonZeroStatus_data()
{
    QTest::addColumn<bool>("lockFileIsDirectory"); // else a plain file stands where the folder goes
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("directory at the lock file's path")
        << true << QStringLiteral("openFailed(%1)").arg(EISDIR);
    QTest::newRow("plain file at the lock folder's path")
        << false
        << QStringLiteral("Could not create the folder \"%DIR%/fx.fail\": ")
            + QString::fromLocal8Bit(std::strerror(EEXIST));
}

void TestSingleInstanceProcesses::lockFailureEndsWithNonZeroStatus()
{
    QFETCH(bool, lockFileIsDirectory);
    QFETCH(QString, expectedError);
    // Two separate base folders: the first copy locks under `running`, the failing copy under
    // `broken`; sharing the id, they share the signal name.
    QTemporaryDir running;
    QTemporaryDir broken;
    expectedError.replace(QStringLiteral("%DIR%"), broken.path());
    if (lockFileIsDirectory) {
        QVERIFY(QDir().mkpath(broken.path() + QStringLiteral("/fx.fail/fx.fail.lock")));
    } else {
        // Opening for writing creates an empty file at the lock folder's path.
        QFile blocker(broken.path() + QStringLiteral("/fx.fail"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    // A copy with a working lock elsewhere under the same identifier listens for the signal.
    const QStringList id { QStringLiteral("--id"), QStringLiteral("fx.fail") };
    RunningCopy first(id + QStringList { QStringLiteral("--lock-dir"), running.path() });
    QTRY_VERIFY_WITH_TIMEOUT(first.has(first.runningLine()), startTimeoutMs);

    const FinishedCopy failed = runCopy(id + QStringList { QStringLiteral("--lock-dir"), broken.path() });
    QVERIFY(failed.finished);
    // Any non-zero status counts as the failure exit.
    QVERIFY(failed.exitCode != 0);
    QCOMPARE(failed.out, QByteArray());
    const QString message
        = QStringLiteral("Quorvane failed to acquire the single-instance lock: ") + expectedError;
    const QString err = QString::fromUtf8(failed.err);
    // The failure message ends stderr, and the newline count shows it is the only line.
    QVERIFY2(err.trimmed().endsWith(message), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);

    // Even so it woke the running copy.
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("ACTIVATED 1")), startTimeoutMs);
}

void TestSingleInstanceProcesses::allowMultipleInstancesRunsEveryCopyWithoutLock()
{
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("allowMultipleInstances"), true);
    }
    const QString lockDir = dir.filePath(QStringLiteral("locks"));
    const QStringList arguments { QStringLiteral("--lock-dir"), lockDir,
                                  QStringLiteral("--id"),       QStringLiteral("fx.multi"),
                                  QStringLiteral("--settings"), settingsPath };

    // Both copies start and run at once, since neither takes a lock.
    RunningCopy first(arguments);
    RunningCopy second(arguments);
    const auto multipleLine = [](RunningCopy &copy) {
        // With the switch on, the fixture prints multiple instead of enforcing.
        return QStringLiteral("RUNNING %1 multiple").arg(copy.pid());
    };
    QTRY_VERIFY_WITH_TIMEOUT(first.has(multipleLine(first)), startTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(second.has(multipleLine(second)), startTimeoutMs);
    // Not even the lock base folder is created.
    QVERIFY(!QFileInfo::exists(lockDir));
    QVERIFY(first.quit());
    QVERIFY(second.quit());
}

void TestSingleInstanceProcesses::requestArgumentsReachTheRunningCopy()
{
    QTemporaryDir dir;
    const QStringList where { QStringLiteral("--lock-dir"), dir.path(), QStringLiteral("--id"),
                              QStringLiteral("fx.req") };
    // --requests makes the first copy print the arguments of each request it receives on one
    // REQUESTS line.
    RunningCopy first(where + QStringList { QStringLiteral("--requests") });
    QTRY_VERIFY_WITH_TIMEOUT(first.has(first.runningLine()), startTimeoutMs);

    // Each --request-arg value becomes one argument of the later copy's request, including one
    // that holds a space.
    QVERIFY_QUIET_EXIT(
        runCopy(where
                + QStringList { QStringLiteral("--request-arg"), QStringLiteral("--open"),
                                QStringLiteral("--request-arg"), QStringLiteral("/tmp/x y") }));
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("REQUESTS --open /tmp/x y")), startTimeoutMs);
    // Once delivered, the request file is gone from the folder.
    QVERIFY(QDir(dir.path() + QStringLiteral("/fx.req/DuplicateLaunchRequests"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
    QVERIFY(first.quit());
}

void TestSingleInstanceProcesses::copiesInThisProcessAndAnother()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config(
        QStringLiteral("fx.mixed"), SingleInstancePolicy::alwaysSingle(),
        SingleInstanceLockLocation::directory(QUrl::fromLocalFile(dir.path())));
    const QStringList where { QStringLiteral("--lock-dir"), dir.path(), QStringLiteral("--id"),
                              QStringLiteral("fx.mixed") };
    // An empty request, so this process only signals and never writes a request file.
    const DuplicateLaunchRequest empty({}, {}, QDateTime::currentDateTimeUtc());

    {
        // This process first: a later copy in another process wakes it once.
        SingleInstanceStartupResult result = SingleInstanceController::start(config, empty);
        QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::Run);
        int activations = 0;
        result.controller->setActivationHandler([&] { ++activations; });
        // The later copy exits quietly after signalling this process.
        QVERIFY_QUIET_EXIT(runCopy(where));
        QTRY_COMPARE_WITH_TIMEOUT(activations, 1, startTimeoutMs);
    }

    // Another process first: this one finds the lock held and wakes it.
    RunningCopy first(where);
    // The in-process controller was destroyed at the end of its scope, freeing the lock for the
    // fixture copy.
    QTRY_VERIFY_WITH_TIMEOUT(first.has(first.runningLine()), startTimeoutMs);
    const SingleInstanceStartupResult result = SingleInstanceController::start(config, empty);
    // This process now loses to the fixture copy and wakes it instead of running.
    QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::AlreadyRunning);
    QTRY_VERIFY_WITH_TIMEOUT(first.has(QStringLiteral("ACTIVATED 1")), startTimeoutMs);
    QVERIFY(first.quit());
    QCOMPARE(first.countStartingWith(QStringLiteral("ACTIVATED")), 1);
}

void TestSingleInstanceProcesses::holderNotYetListening()
{
    // The moment between a first copy's flock() and its listen(): a later copy that arrives
    // then still reaches it, and one whose holder never listens still ends.
    QTemporaryDir dir;
    const SingleInstanceConfiguration config(
        QStringLiteral("fx.early"), SingleInstancePolicy::alwaysSingle(),
        SingleInstanceLockLocation::directory(QUrl::fromLocalFile(dir.path())));
    const QStringList where { QStringLiteral("--lock-dir"), dir.path(), QStringLiteral("--id"),
                              QStringLiteral("fx.early") };
    // The lock is taken directly with InstanceLock and no listener, so a later copy finds it held
    // but nobody listening.
    std::optional<InstanceLockError> error;
    const auto lock = InstanceLock::acquire(config.lockUrl(), &error);
    QVERIFY(lock);

    // The request file is written right before the first attempt to signal, so once it shows,
    // that attempt has (almost surely) found nobody listening.
    QProcess later;
    // The later copy carries an argument, so it writes a request file as well as signalling.
    later.start(QStringLiteral(QUORVANE_SINGLE_INSTANCE_FIXTURE),
                where + QStringList { QStringLiteral("--request-arg"), QStringLiteral("x") });
    const QDir requests(config.duplicateLaunchRequestsUrl().toLocalFile());
    QTRY_VERIFY_WITH_TIMEOUT(!requests.entryList(QDir::Files).isEmpty(), startTimeoutMs);
    int received = 0;
    // The listener appears only after the first attempt found nobody.
    auto observation = DuplicateLaunchSignal::observe(config.activationSignalName(), [&] { ++received; });
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, startTimeoutMs);
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    // The signal is received once, so the later copy's signal reached a listener that appeared
    // after its first try.
    QTRY_COMPARE_WITH_TIMEOUT(received, 1, startTimeoutMs);

    // Dropping the listener while `lock` still holds the lock sets up a holder that never listens.
    observation.reset();
    QVERIFY_QUIET_EXIT(runCopy(where));
}

// Test entry point without a GUI; the moc include supplies the meta-object for the Q_OBJECT class
// defined in this source file.
QUORVANE_TEST_GUILESS_MAIN(TestSingleInstanceProcesses)
#include "tst_singleinstanceprocesses.moc"
