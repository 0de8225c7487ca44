/*
 * Tests GitCommand's two ways of running git in a repository. Some runs use real git in two
 * repositories built by initTestCase, one clean and one with an uncommitted change. Others swap in
 * the child fixture through setExecutableForTesting to control output, exit, signals and timing,
 * and cleanup restores the real git after every test. runLogged counts the scan log's messages
 * before and after each run, so a test sees only the lines its run added, and it records how the
 * run was cut short in m_lastInterruption. Further tests cover ending runs on shutdown through
 * ChildProcessGroups and reading the first line of a git bookkeeping file.
 */
#include "common/ProcessProbe.h"
#include "common/ScanLogProbe.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "platform/ChildProcessGroups.h"
#include "platform/ProcessTimings.h"
#include "services/core/GitBookkeepingFile.h"
#include "services/core/GitCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <future>
#include <optional>

using Result = std::optional<QString>;
// Registers std::optional<QString> so data rows can carry an expected result that may be absent.
Q_DECLARE_METATYPE(Result)

namespace {

// Separator between the command part of a log line and the error text that follows it.
const QString Dash = QStringLiteral(" \u2014 ");

// Runs real git with -C repo to set up the fixtures. It returns true only on a normal exit with
// code 0 within 30 seconds.
bool git(const QString &repo, const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/git"), QStringList { QStringLiteral("-C"), repo } + args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

class TestGitCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clean;
    QString m_dirty;
    // Path of the fresh scan log that the code under test writes to.
    QString m_log;
    // Left at None unless the last runLogged was timed out or cancelled.
    GitCommand::Interruption m_lastInterruption = GitCommand::Interruption::None;

    // Runs `args` in `repo` and returns the result with the log lines the run wrote; how it was cut
    // short goes to m_lastInterruption.
    Result runLogged(const QString &repo, const QStringList &args, double timeout, bool allowEmpty,
                     QStringList *logLines, bool explicitForm = false)
    {
        // Messages before the run. The tail after this count is this run's own lines, as long as
        // nothing else logs meanwhile.
        const qsizetype before = ScanLogProbe::messages(m_log).size();
        const Result result = explicitForm
            ? GitCommand::runWithExplicitGitDir(repo, args, timeout, allowEmpty, &m_lastInterruption)
            : GitCommand::runInRepository(repo, args, timeout, allowEmpty, &m_lastInterruption);
        *logLines = ScanLogProbe::messages(m_log).mid(before);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fixed waits after a time-out or exit shrink to a tenth.
        ProcessTimings::setScaleForTesting(0.1);
        m_log = ScanLogProbe::useFreshLog(m_dir.filePath(QStringLiteral("log")));
        m_clean = m_dir.filePath(QStringLiteral("clean"));
        m_dirty = m_dir.filePath(QStringLiteral("dirty"));
        // Each repository gets one commit of a.txt. The commit passes a name and email with -c, so
        // it does not depend on any user git configuration.
        for (const QString &repo : { m_clean, m_dirty }) {
            QVERIFY(QDir().mkpath(repo));
            QVERIFY(git(repo, { QStringLiteral("init"), QStringLiteral("-q") }));
            QFile file(repo + QLatin1String("/a.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("one\n");
            file.close();
            QVERIFY(git(repo, { QStringLiteral("add"), QStringLiteral("a.txt") }));
            QVERIFY(git(repo,
                        { QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"),
                          QStringLiteral("user.email=t@example.com"), QStringLiteral("commit"),
                          QStringLiteral("-qm"), QStringLiteral("first") }));
        }
        // Appending a second line to the committed file leaves m_dirty with one modified file,
        // which status --porcelain reports as " M a.txt".
        QFile file(m_dirty + QLatin1String("/a.txt"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("two\n");
    }

    // Undoes any swapped executable so the next test starts with the default git.
    void cleanup() { GitCommand::setExecutableForTesting(QString()); }

    void runsRealGit_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("explicitForm");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<Result>("expected");
        QTest::addColumn<QString>("log");

        const QStringList status { QStringLiteral("status"), QStringLiteral("--porcelain") };
        QTest::newRow("answer") << false << false
                                << QStringList { QStringLiteral("rev-parse"),
                                                 QStringLiteral("--is-inside-work-tree") }
                                << false << Result(QStringLiteral("true")) << QString();
        // In an expected result, <repo> becomes the canonical path, because git prints the
        // resolved top level. In a log line it becomes the path as given.
        QTest::newRow("explicit form")
            << false << true << QStringList { QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel") }
            << false << Result(QStringLiteral("<repo>")) << QString();
        // Only line breaks are stripped, so porcelain's leading space survives.
        QTest::newRow("porcelain keeps its leading blank")
            << true << true << status << true << Result(QStringLiteral(" M a.txt")) << QString();
        QTest::newRow("empty allowed") << false << false << status << true << Result(QString()) << QString();
        // Empty output is a failure unless allowEmpty is set, and only in that case is it logged,
        // with EMPTY.
        QTest::newRow("empty not allowed")
            << false << false << status << false << Result()
            << QStringLiteral("EMPTY git status --porcelain at <repo> (exit 0 but no stdout)");
        // git exits with 128. The log gives FAIL with the code, the command and the path, then
        // git's stderr after the dash.
        QTest::newRow("failure") << false << true
                                 << QStringList { QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                  QStringLiteral("nosuchref") }
                                 << false << Result()
                                 << QStringLiteral("FAIL(128) git rev-parse --verify nosuchref at <repo>")
                + Dash + QStringLiteral("fatal: Needed a single revision");
    }

    void runsRealGit()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, explicitForm);
        QFETCH(QStringList, args);
        QFETCH(bool, allowEmpty);
        QFETCH(Result, expected);
        QFETCH(QString, log);
        const QString repo = dirty ? m_dirty : m_clean;
        // An absent expected result has nothing to substitute.
        if (expected)
            expected->replace(QLatin1String("<repo>"), QDir(repo).canonicalPath());
        log.replace(QLatin1String("<repo>"), repo);

        QStringList logLines;
        const Result result = runLogged(repo, args, 15, allowEmpty, &logLines, explicitForm);
        QCOMPARE(result, expected);
        QCOMPARE(logLines, log.isEmpty() ? QStringList() : QStringList { log });
    }

    // The same check as for runCommand, but git gets its own fixed set: no optional locks, no
    // terminal prompt, and a PATH in a different order.
    void passesExactlyTheFixedEnvironment()
    {
        qputenv("QUORVANE_LEAK_PROBE", "leaked");
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        const Result result
            = GitCommand::runInRepository(m_clean, { QStringLiteral("print-env") }, 15, false);
        qunsetenv("QUORVANE_LEAK_PROBE");
        QVERIFY(result);
        QStringList env = result->split(QLatin1Char('\n'));
        env.sort();
        // The entries are sorted above, so the child's print order does not matter.
        QCOMPARE(
            env,
            (QStringList {
                QStringLiteral("GIT_OPTIONAL_LOCKS=0"), QStringLiteral("GIT_TERMINAL_PROMPT=0"),
                QLatin1String("HOME=") + QDir::homePath(), QStringLiteral("LC_ALL=C"),
                QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/homebrew/bin") }));
    }

    void buildsBothCommandForms()
    {
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        const QStringList args { QStringLiteral("print-argv"), QStringLiteral("two words") };
        // print-argv shows the exact arguments. runInRepository puts -C and the path first, and
        // "two words" stays one argument.
        QCOMPARE(GitCommand::runInRepository(m_clean, args, 15, false),
                 Result(QStringList { QStringLiteral("-C"), m_clean, args.at(0), args.at(1) }.join(
                     QLatin1Char('\n'))));
        // runWithExplicitGitDir names path/.git as --git-dir and the path as --work-tree instead
        // of -C.
        QCOMPARE(GitCommand::runWithExplicitGitDir(m_clean, args, 15, false),
                 Result(QStringList { QStringLiteral("--git-dir"), m_clean + QLatin1String("/.git"),
                                      QStringLiteral("--work-tree"), m_clean, args.at(0), args.at(1) }
                            .join(QLatin1Char('\n'))));
    }

    void decodesOutputAndLogsFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<Result>("expected");
        QTest::addColumn<QString>("log");

        // Only the line breaks at each end go; the spaces and tab around "word" stay.
        QTest::newRow("only line breaks are stripped")
            << QStringList { QStringLiteral("out=\\r\\n  word\\t  \\n\\n") } << false
            << Result(QStringLiteral("  word\t  ")) << QString();
        QTest::newRow("only line breaks, allowed")
            << QStringList { QStringLiteral("out=\\n\\r\\n") } << true << Result(QString()) << QString();
        // Output made only of line breaks strips to empty, so without allowEmpty it fails. The log
        // quotes the arguments as passed, escapes included.
        QTest::newRow("only line breaks, not allowed")
            << QStringList { QStringLiteral("out=\\n\\r\\n") } << false << Result()
            << QStringLiteral("EMPTY git out=\\n\\r\\n at <repo> (exit 0 but no stdout)");
        // Replacement characters count as text, so this output is not treated as empty.
        QTest::newRow("invalid UTF-8 is output, not emptiness")
            << QStringList { QStringLiteral("out=a\\xff\\xfe\\n") } << false
            << Result(QStringLiteral("a\uFFFD\uFFFD")) << QString();
        // A non-zero exit gives no result even with allowEmpty, and stdout is ignored. stderr is
        // trimmed at both ends, and its inner line break is logged as a backslash and n, which
        // keeps the entry on one line.
        QTest::newRow("failure logs trimmed stderr, ignores stdout")
            << QStringList { QStringLiteral("out=text"), QStringLiteral("err= \\tboom\\nagain\\n"),
                             QStringLiteral("exit=3") }
            << true << Result()
            << QStringLiteral("FAIL(3) git out=text err= \\tboom\\nagain\\n exit=3 at <repo>") + Dash
                + QStringLiteral("boom\\nagain");
        QTest::newRow("failure with empty stderr")
            << QStringList { QStringLiteral("out=text"), QStringLiteral("exit=1") } << true << Result()
            << QStringLiteral("FAIL(1) git out=text exit=1 at <repo>") + Dash;
        // A child ended by signal 9 logs FAIL with the signal number where an exit code would go,
        // then an empty stderr part.
        QTest::newRow("ended by a signal")
            << QStringList { QStringLiteral("kill-self=9") } << true << Result()
            << QStringLiteral("FAIL(9) git kill-self=9 at <repo>") + Dash;
    }

    void decodesOutputAndLogsFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, allowEmpty);
        QFETCH(Result, expected);
        QFETCH(QString, log);
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        QStringList logLines;
        QCOMPARE(runLogged(m_clean, args, 15, allowEmpty, &logLines), expected);
        // A failure is git's answer, not an interruption.
        QCOMPARE(m_lastInterruption, GitCommand::Interruption::None);
        log.replace(QLatin1String("<repo>"), m_clean);
        QCOMPARE(logLines, log.isEmpty() ? QStringList() : QStringList { log });
    }

    // A missing executable gives no result and one EXCEPTION line with the system message.
    void logsLaunchFailure()
    {
        GitCommand::setExecutableForTesting(QStringLiteral("/nonexistent/git"));
        QStringList logLines;
        QCOMPARE(runLogged(m_clean, { QStringLiteral("status") }, 15, true, &logLines), Result());
        QCOMPARE(logLines,
                 QStringList { QStringLiteral("EXCEPTION git status at ") + m_clean + Dash
                               + QStringLiteral("No such file or directory") });
    }

    // On quitting the application ends its own git and refuses new ones: neither is a failure.
    void gitEndedOnQuittingIsNoFailure()
    {
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QStringList args { QStringLiteral("pidfile=") + pidFile, QStringLiteral("sleep=60") };
        const qsizetype before = ScanLogProbe::messages(m_log).size();
        GitCommand::Interruption endedBy = GitCommand::Interruption::None;
        // Runs git on another thread so that this one can shut the groups down while the child
        // sleeps.
        auto running = std::async(std::launch::async, [&] {
            return GitCommand::runInRepository(m_clean, args, 60, true, &endedBy);
        });
        // The pid file shows the child has started before shutdown is called.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessProbe::readPidFile(pidFile) > 0, 20000);
        // Ends the running children, waiting at most 5 s, and refuses new ones; the pending run
        // then returns with Cancelled.
        ChildProcessGroups::shutDown(std::chrono::seconds(5));
        const Result ended = running.get();
        GitCommand::Interruption refusedBy = GitCommand::Interruption::None;
        // Started after shutdown, this run is refused at once with Cancelled.
        const Result refused
            = GitCommand::runInRepository(m_clean, { QStringLiteral("status") }, 15, true, &refusedBy);
        // Reopened before the checks, so a failed comparison cannot leave later tests unable to
        // start git.
        ChildProcessGroups::reopenForTesting();

        QCOMPARE(ended, Result());
        QCOMPARE(endedBy, GitCommand::Interruption::Cancelled);
        QCOMPARE(refused, Result());
        QCOMPARE(refusedBy, GitCommand::Interruption::Cancelled);
        // Only the ended run is logged, with CANCELLED and its arguments; the refused one adds no
        // line.
        QCOMPARE(ScanLogProbe::messages(m_log).mid(before),
                 QStringList { QStringLiteral("CANCELLED git ") + args.join(QLatin1Char(' '))
                               + QStringLiteral(" at ") + m_clean });
    }

    // A failure that floods standard error costs one capped log line.
    void capsTheTextOfAFailure()
    {
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        // The fixture writes 20 MiB of 'e' to stderr and exits with 1.
        const QStringList args { QStringLiteral("bulk=20971520"), QStringLiteral("exit=1") };
        QStringList logLines;
        QCOMPARE(runLogged(m_clean, args, 60, true, &logLines), Result());
        QCOMPARE(logLines.size(), 1);
        const QString prefix = QStringLiteral("FAIL(1) git bulk=20971520 exit=1 at ") + m_clean + Dash;
        // The single log line starts with stderr's text and ends with the cut marker.
        QVERIFY(logLines.at(0).startsWith(prefix + QStringLiteral("eeee")));
        QVERIFY(logLines.at(0).endsWith(QStringLiteral(" bytes cut]")));
        // Stays under 64 KiB plus room for the prefix, although stderr held 20 MiB.
        QVERIFY(logLines.at(0).toUtf8().size() < 64 * 1024 + 100);
    }

    // A child that ignores SIGTERM, and one whose helper ignores it and holds the pipes: both are
    // killed shortly after the limit, and the run returns no result.
    void endsARunPastItsLimit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("timeout");
        // A 0.3 s limit; with the waits scaled, the kill follows well inside the 5 s the test
        // allows.
        QTest::newRow("ignores SIGTERM")
            << QStringList { QStringLiteral("ignore-term"), QStringLiteral("out=partial"),
                             QStringLiteral("sleep=60") }
            << 0.3;
        QTest::newRow("helper holds the pipes")
            << QStringList { QStringLiteral("ignore-term"), QStringLiteral("grandchild=60"),
                             QStringLiteral("default-term"), QStringLiteral("sleep=60") }
            << 0.3;
        // Zero and negative limits time out at once.
        QTest::newRow("zero limit") << QStringList { QStringLiteral("sleep=60") } << 0.0;
        QTest::newRow("negative limit") << QStringList { QStringLiteral("sleep=60") } << -1.0;
    }

    void endsARunPastItsLimit()
    {
        QFETCH(QStringList, args);
        QFETCH(double, timeout);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        args.prepend(QLatin1String("pidfile=") + pidFile);
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());

        QElapsedTimer elapsed;
        elapsed.start();
        QStringList logLines;
        QCOMPARE(runLogged(m_clean, args, timeout, true, &logLines), Result());
        // Under 5 s although the child sleeps for 60: the run waits neither for the child nor for
        // a helper holding the pipes.
        QVERIFY(elapsed.elapsed() < 5000);
        // A time-out is its own interruption and logs TIMEOUT with the arguments and path but no
        // error text.
        QCOMPARE(m_lastInterruption, GitCommand::Interruption::TimedOut);
        QCOMPARE(logLines,
                 QStringList { QLatin1String("TIMEOUT git ") + args.join(QLatin1Char(' '))
                               + QLatin1String(" at ") + m_clean });
        QVERIFY(ProcessProbe::hasEnded(ProcessProbe::readPidFile(pidFile)));
        // Only the helper row writes a .gc file holding the grandchild's pid.
        if (QFile::exists(pidFile + QLatin1String(".gc")))
            QVERIFY(ProcessProbe::hasEnded(ProcessProbe::readPidFile(pidFile + QLatin1String(".gc"))));
    }

    // git exits, but a process it started keeps the pipes open: the run still ends at its bound,
    // with everything git wrote.
    void helperHoldingThePipesAfterExitDoesNotHoldTheRun()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        GitCommand::setExecutableForTesting(ProcessProbe::childFixture());
        QElapsedTimer elapsed;
        elapsed.start();
        QStringList logLines;
        // The fixture writes its pid, starts a grandchild that sleeps for a minute, prints and
        // exits successfully; the grandchild keeps the pipes open.
        const Result result
            = runLogged(m_clean,
                        { QLatin1String("pidfile=") + pidFile, QStringLiteral("grandchild=60"),
                          QStringLiteral("out= M a.txt\\n") },
                        15, false, &logLines);
        ::kill(ProcessProbe::readPidFile(pidFile + QLatin1String(".gc")), SIGKILL);
        // Well under the 15 s limit: once git has exited, the run stops waiting for the pipes to
        // close, yet keeps " M a.txt" with its leading space.
        QVERIFY(elapsed.elapsed() < 5000);
        QCOMPARE(result, Result(QStringLiteral(" M a.txt")));
        // A run that ends like this is no failure and writes no log line.
        QCOMPARE(logLines, QStringList());
    }

    // `content` null: no file; "fifo": a named pipe nothing writes to.
    void firstLineOfBookkeepingFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        const QString gitdir = QStringLiteral("gitdir: ../main/.git/worktrees/side");
        // The line break, and a carriage return before it, are left out of the line.
        QTest::newRow("line feed") << QByteArray("gitdir: ../main/.git/worktrees/side\n") << gitdir;
        QTest::newRow("no final line feed") << QByteArray("gitdir: ../main/.git/worktrees/side") << gitdir;
        QTest::newRow("carriage return and line feed")
            << QByteArray("gitdir: ../main/.git/worktrees/side\r\n") << gitdir;
        // Only the first line is read.
        QTest::newRow("later lines left") << QByteArray("3\n4\n") << QStringLiteral("3");
        // Blanks at both ends of the line are trimmed.
        QTest::newRow("blanks around") << QByteArray(" \t../..  \n") << QStringLiteral("../..");
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("only a line feed") << QByteArray("\n") << QString();
        QTest::newRow("UTF-8") << QByteArray("refs/heads/f\xC3\xBCr")
                               << QStringLiteral("refs/heads/f\u00FCr");
        // The line is cut to its first 4096 bytes.
        QTest::newRow("line cut after 4096 bytes")
            << QByteArray(5000, 'x') << QString(4096, QLatin1Char('x'));
        // A file over 64 KiB gives nothing at all, though its first line is "1".
        QTest::newRow("larger than 64 KiB") << QByteArray("1\n") + QByteArray(64 * 1024, 'x') << QString();
        QTest::newRow("missing") << QByteArray() << QString();
        // A named pipe gives an empty line. The watchdog below turns a read that blocks on it into
        // a failure instead of a hang.
        QTest::newRow("FIFO") << QByteArray("fifo") << QString();
    }

    void firstLineOfBookkeepingFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("commondir"));
        // "fifo" marks a named pipe here, not text for a file.
        if (content == "fifo")
            TestFiles::makeNonRegular(path, QStringLiteral("fifo"));
        else if (!content.isNull())
            TestFiles::writeFile(path, content);
        // Stops if a setup helper has already failed a check.
        if (QTest::currentTestFailed())
            return;
        // The read runs under a 20 s watchdog; an absent optional means it never returned.
        const std::optional<QString> read
            = Watchdog::runWithin([path] { return GitBookkeepingFile::firstLine(path); }, 20000);
        QVERIFY2(read, "the read did not end");
        QCOMPARE(*read, line);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitCommand)
#include "tst_gitcommand.moc"
