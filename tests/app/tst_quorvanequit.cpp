/*
 * Runs the real application on the offscreen platform, with a private home, against one git
 * repository whose core.fsmonitor hook writes its own pid and its parent git's pid into record
 * files and then sleeps for ten minutes, so the app's first scan hangs. launchUntilHung starts the
 * app and polls the hook directory for those records. The tests then send a quit signal or SIGKILL
 * to the app and use ProcessProbe to check that the hook and git processes have ended. init clears
 * the records before each run so only the current run's files are seen, and cleanupTestCase kills
 * any sleeping hook left behind.
 */
#include "common/GitFixture.h"
#include "common/ProcessProbe.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Generous: the app starts under sanitizers on busy machines.
constexpr int StartTimeoutMs = 60000;
// How long a quit may take with a git child that would otherwise run for ten minutes.
constexpr int QuitBoundMs = 5000;

// The hook.<pid> and git.<pid> files that the hook script writes, where <pid> is the hook's own
// pid.
const QStringList RecordPatterns { QStringLiteral("hook.*"), QStringLiteral("git.*") };

// An empty result covers a file that is missing, unreadable or not yet written, and callers treat
// all three as "not yet".
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Runs the real application against one repository whose `git status` hangs in an fsmonitor hook.
class TestQuorvaneQuit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_home;
    QString m_hookDir;
    std::unique_ptr<GitFixture> m_repo;

    // Every XDG directory lies under m_home, so the app reads the config.json written in
    // initTestCase and puts its lock there. The offscreen platform needs no display.
    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    void launch(QProcess &app)
    {
        app.setProcessEnvironment(appEnvironment());
        // The app's stderr goes to the test's own stderr for diagnosis. Its stdout is discarded,
        // so no unread pipe can fill up.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.start(QStringLiteral(QUORVANE_APP_EXECUTABLE), { QStringLiteral("--app-mode=regular") });
        // QVERIFY2 in a void helper records the failure and returns from launch only, so the
        // caller carries on and fails its own checks.
        QVERIFY2(app.waitForStarted(StartTimeoutMs), qPrintable(app.errorString()));
    }

    QString lockFile() const
    {
        // The lock file holds the owning pid followed by a newline, which the second launch
        // compares against.
        return m_home + QStringLiteral("/.local/share/com.local.Quorvane/com.local.Quorvane.lock");
    }

    // Both ids stay zero when the app did not hang in time.
    struct HungRun
    {
        pid_t hook = 0;
        pid_t git = 0;
    };

    // Launches the app and waits until its first scan's git hangs in the hook; zero ids when it
    // did not in time.
    HungRun launchUntilHung(QProcess &app)
    {
        launch(app);
        QString suffix;
        // The hook writes its own record before git's, so the first hook.* file is followed until
        // git.<same suffix> has content. For example, "hook.4242" gives the suffix "4242" (mid(5)
        // drops "hook."), and the test then waits for git.4242.
        const bool hung = QTest::qWaitFor(
            [&] {
                const QStringList hooks = QDir(m_hookDir).entryList({ QStringLiteral("hook.*") });
                if (hooks.isEmpty())
                    return false;
                suffix = hooks.constFirst().mid(5);
                return !readAll(m_hookDir + QStringLiteral("/git.") + suffix).isEmpty();
            },
            StartTimeoutMs);
        if (!hung)
            return {};
        return { ProcessProbe::readPidFile(m_hookDir + QStringLiteral("/hook.") + suffix),
                 ProcessProbe::readPidFile(m_hookDir + QStringLiteral("/git.") + suffix) };
    }

    // Does nothing for an app that has already ended. Otherwise it sends SIGKILL and reaps the
    // process, which leaves the exit status as CrashExit.
    static void stop(QProcess &app)
    {
        if (app.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
        app.waitForFinished(StartTimeoutMs);
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so the first hook.* file that
    // launchUntilHung finds belongs to the current run.
    void init()
    {
        // Records of an earlier test's run.
        for (const QString &name : QDir(m_hookDir).entryList(RecordPatterns, QDir::Files))
            QFile::remove(m_hookDir + QLatin1Char('/') + name);
    }

    void initTestCase()
    {
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_hookDir = m_dir.filePath(QStringLiteral("hook"));
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.config/quorvane")));
        QVERIFY(QDir().mkpath(m_hookDir));
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/run")));
        // The runtime directory is limited to its owner, as XDG_RUNTIME_DIR must be.
        QVERIFY(QFile::setPermissions(m_home + QStringLiteral("/run"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        m_repo
            = std::make_unique<GitFixture>(QStringLiteral("hung"), m_dir.filePath(QStringLiteral("repos")));
        const QString hook = m_hookDir + QStringLiteral("/fsmonitor.sh");
        {
            QFile file(hook);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each run records itself and its git (the parent), then hangs.
            file.write("#!/bin/sh\n"
                       "echo $$ > \""
                       + QFile::encodeName(m_hookDir)
                       + "/hook.$$\"\n"
                         "echo $PPID > \""
                       + QFile::encodeName(m_hookDir)
                       + "/git.$$\"\n"
                         "exec sleep 600\n");
        }
        QVERIFY(QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // With core.fsmonitor pointing at the script, git status in this repository runs it and
        // blocks.
        m_repo->git({ QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });

        QFile config(m_home + QStringLiteral("/.config/quorvane/config.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"repoPaths": [")" + QFile::encodeName(m_repo->path())
                     + R"("], "showIssues": false, "showRunnerMonitoring": false,)"
                       R"( "gitHubBridgeMonitoringEnabled": false, "keepAwakeOnLaunch": false})");
    }

    void quitSignalEndsTheHungGitAndFreesTheLock_data()
    {
        QTest::addColumn<int>("signalNumber");
        // Each of the three signals is expected to end the app the same way.
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void quitSignalEndsTheHungGitAndFreesTheLock()
    {
        QFETCH(int, signalNumber);
        QProcess first;
        const auto [hook, git] = launchUntilHung(first);
        QVERIFY(hook > 0 && git > 0);

        ::kill(static_cast<pid_t>(first.processId()), signalNumber);
        const bool ended = first.waitForFinished(QuitBoundMs);
        if (!ended)
            stop(first);
        QVERIFY2(ended, "still running after the quit signal");
        // A Quit, not death by the signal.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(ProcessProbe::hasEnded(hook));
        QVERIFY(ProcessProbe::hasEnded(git));

        // The next launch takes the lock and stays, rather than handing over to a quitting copy.
        QProcess second;
        // The hook is still configured, so this run's scan hangs in it too. The lock file must
        // come to read this run's pid plus a newline, for example "12345\n"; if the app exits
        // first, the state check below fails.
        launch(second);
        const QByteArray secondPid = QByteArray::number(second.processId()) + '\n';
        QTRY_VERIFY_WITH_TIMEOUT(readAll(lockFile()) == secondPid || second.state() == QProcess::NotRunning,
                                 StartTimeoutMs);
        QCOMPARE(second.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        const bool secondEnded = second.waitForFinished(StartTimeoutMs);
        stop(second);
        QVERIFY(secondEnded);
    }

    // Killed outright, the app cannot end its children's groups; its guard does, so the hook's
    // sleep (the app's grandchild) does not run on.
    void killedAppLeavesNoHookRunning()
    {
        QProcess app;
        const pid_t hook = launchUntilHung(app).hook;
        QVERIFY(hook > 0);

        stop(app);
        // CrashExit confirms that the app died by SIGKILL and so had no chance to end its
        // children.
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        // hasEnded is given a longer bound here than in the quit test.
        QVERIFY(ProcessProbe::hasEnded(hook, 10.0));
    }

    void cleanupTestCase()
    {
        // Hooks a failed run left behind.
        for (const QString &name : QDir(m_hookDir).entryList({ QStringLiteral("hook.*") }, QDir::Files)) {
            const pid_t pid = ProcessProbe::readPidFile(m_hookDir + QLatin1Char('/') + name);
            // Only a pid whose comm reads "sleep" is killed, so a recorded pid that has since been
            // reused by another process is left alone.
            if (pid > 0 && readAll(QStringLiteral("/proc/%1/comm").arg(pid)) == "sleep\n")
                ::kill(pid, SIGKILL);
        }
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestQuorvaneQuit)
#include "tst_quorvanequit.moc"
