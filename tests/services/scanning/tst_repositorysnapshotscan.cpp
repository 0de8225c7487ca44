/*
 * Tests RepositorySnapshotScan against real git repositories built by GitFixture, and also tests
 * its parsers for remote listings. Every scan goes through the scan helper, which runs
 * scanRepositoryImpl on a thread of its own and records each retry delay the scan asks for. Each
 * test then checks the returned GitRepository and the scan-log lines written to a log file of its
 * own. When installGitWrapper is active, tests also check the exact git command lines the scan
 * ran. The wrapper is a shell script used in place of the git executable: it logs every argument
 * list and can fail, replace or hang chosen commands, which drives the retry, timeout and failure
 * paths. init and cleanup give each test a fresh scratch folder and log file and put back the real
 * git, so wrapper and log state do not carry over into the next test.
 */
#include "common/GitFixture.h"
#include "common/GitModelDescriptions.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "models/HomePath.h"
#include "platform/ChildProcessGroups.h"
#include "services/core/GitCommand.h"
#include "services/core/ScanLog.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/scanning/GitOperationReader.h"
#include "services/scanning/RepositorySnapshotScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace std::chrono_literals;

// The history shape that syncStatus builds before it scans. The switch in syncStatus turns each
// value into fixture steps, and syncStatus_data pairs each value with the GitSyncStatus the scan
// must report.
enum class SyncSetup { UpToDate, Ahead, Behind, Diverged, NoUpstream, UpstreamGone };

// Registers SyncSetup with Qt's metatype system, so QTest::addColumn and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(SyncSetup)

namespace {

// The separator the scan log puts between a finding and its retry note: an em dash with a space on
// each side. The expected log lines in noBranchesListed and retryPoints are built with it.
const QString kDash = QStringLiteral(" \u2014 ");

// Resolves symbolic links and relative parts, so paths reported by git can be compared with paths
// the fixture made. QFileInfo gives an empty string for a path that does not exist.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The abbreviated hash of HEAD, as a detached HEAD is named.
QString shortHead(GitFixture &repo)
{
    return repo.git({ QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD") });
}

} // namespace

// Runs every scan on a worker thread, as the engine does. Tests that look at the command lines
// or need failures put a wrapper around git that records each command line and can make
// chosen commands fail.
class TestRepositorySnapshotScan : public QObject
{
    Q_OBJECT

private:
    // What one scan hands back: the snapshot, which is empty when the scan gave up or found no
    // repository, and every delay the scan asked for between attempts, in order.
    struct ScanResult
    {
        std::optional<GitRepository> repository;
        // The callback passed in by the scan helper only appends each delay it is given, so a
        // retry test can compare the exact delays.
        QList<std::chrono::milliseconds> delays;
    };

    // A per-test scratch folder made in init and removed in cleanup. It holds the wrapper script,
    // the wrapper's command log and fail counter, and the scan log.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A clean repository on main for tests that only read it.
    std::unique_ptr<GitFixture> m_cleanRepo;

    // Starts scanRepositoryImpl with std::async and blocks on get() until it returns, so the scan
    // runs off the test thread. The delay callback appends through a pointer to result.delays.
    // That pointer stays valid because get() waits for the thread to finish before result is
    // returned. Timeout tests pass a smaller gitTimeout than the default.
    ScanResult scan(const QString &path, double gitTimeout = RepositorySnapshotScan::DefaultGitTimeout)
    {
        ScanResult result;
        auto *delays = &result.delays;
        result.repository
            = std::async(std::launch::async, [&] {
                  return RepositorySnapshotScan::scanRepositoryImpl(
                      path, 0, [delays](std::chrono::milliseconds d) { delays->append(d); }, gitTimeout);
              }).get();
        return result;
    }

    // Matching command lines fail (exit 1, "injected failure") from the (skip+1)-th match on,
    // `times` times, or instead print `replacement` and succeed, or hang when `hang` is set;
    // every other call goes to the real git.
    void installGitWrapper(const QStringList &patterns = {}, int times = 0, int skip = 0,
                           const QString &replacement = {}, bool hang = false)
    {
        // A matched command either writes an error to stderr and exits 1, or prints the
        // replacement text with printf and exits 0. A null replacement, which is the default,
        // selects failure. A non-null string such as "\t" selects the printing path.
        QString action = replacement.isNull() ? QStringLiteral("echo 'injected failure' >&2; exit 1")
                                              : QStringLiteral("printf '%1\\n'; exit 0").arg(replacement);
        // Hanging overrides both actions. exec turns the shell into sleep, so the scan is left
        // waiting on a process that does not end by itself.
        if (hang)
            action = QStringLiteral("exec sleep 60");
        QStringList cases;
        // Each pattern becomes a shell glob that matches it anywhere in the joined arguments. The
        // single quotes keep the blanks in a pattern literal, as in 'branch --format'.
        for (const QString &p : patterns)
            cases << QStringLiteral("*'%1'*").arg(p);
        // The counter is kept in a file because each git run is a new shell process. It counts
        // matches across the whole test, which is what lets skip and times select the n-th
        // matching run.
        const QString counter = m_dir->filePath(QStringLiteral("fail-count"));
        // Every run first appends its arguments to the command log. On a match it increments the
        // counter n and applies the action only when skip < n <= skip + times; in every other case
        // it execs /usr/bin/git with the original arguments. For example, skip 2 with times 1 acts
        // on the third match only. With no patterns the case label is '', which matches only an
        // empty argument list, so the wrapper then only records.
        const QString script
            = QStringLiteral("#!/bin/sh\n"
                             "printf '%s\\n' \"$*\" >> '%1'\n"
                             "case \"$*\" in\n"
                             "  %2)\n"
                             "    n=$(( $(cat '%3' 2>/dev/null || echo 0) + 1 ))\n"
                             "    echo $n > '%3'\n"
                             "    if [ $n -gt %4 ] && [ $n -le %5 ]; then %6; fi;;\n"
                             "esac\n"
                             "exec /usr/bin/git \"$@\"\n")
                  .arg(commandLogPath(),
                       cases.isEmpty() ? QStringLiteral("''") : cases.join(QLatin1Char('|')), counter)
                  .arg(skip)
                  .arg(skip + times)
                  .arg(action);
        const QString wrapper = m_dir->filePath(QStringLiteral("git-wrapper"));
        QFile file(wrapper);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script.toUtf8());
        file.close();
        // Owner-only read, write and execute permissions. Without the execute bit the scan could
        // not start the wrapper.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // From here on, GitCommand launches this script instead of git. cleanup puts the default
        // back by passing an empty path.
        GitCommand::setExecutableForTesting(wrapper);
    }

    // Holds one line per git run, in the order the runs started. The wrapper appends to it.
    QString commandLogPath() const { return m_dir->filePath(QStringLiteral("commands.log")); }

    // Returns an empty list when nothing ran, because the wrapper creates the log file only on its
    // first run. Blank lines are dropped, so a run with an empty argument list leaves no entry.
    QStringList commands() const
    {
        QFile file(commandLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Scan-log messages of this test, without their time stamps.
    QStringList logLines() const
    {
        // Flushes buffered log writes first, so the lines from a scan that just ended are already
        // in the file.
        ScanLog::flush();
        QFile file(m_dir->filePath(QStringLiteral("scan.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // Keeps the text after the first "] ", which closes the time stamp, so expected lines can
        // be compared without the time.
        for (const QString &line :
             QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QLatin1String("] ")) + 2);
        return lines;
    }

private Q_SLOTS:
    // A single clean repository, built once for the whole run and shared by the test functions
    // that only read it. retryPoints scans it, and unbornHead uses it only to run git.
    void initTestCase() { m_cleanRepo = std::make_unique<GitFixture>(); }

    void cleanupTestCase() { m_cleanRepo.reset(); }

    // Runs before each test function and before each of its data rows. It gives each one a new
    // scratch folder and a scan log of its own, so logLines sees only that test's messages.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ScanLog::setLogFilePathForTesting(m_dir->filePath(QStringLiteral("scan.log")));
    }

    // The order matters. The real git comes back first, then pending log lines are flushed into
    // this test's file before the log path is cleared, and the folder holding the wrapper and the
    // log goes last.
    void cleanup()
    {
        GitCommand::setExecutableForTesting(QString());
        ScanLog::flush();
        ScanLog::setLogFilePathForTesting(QString());
        m_dir.reset();
    }

    // Each row gives a setup, the branch HEAD is on afterwards, and the sync status the scan must
    // report. The counts in each status equal the commits the setup adds on each side.
    void syncStatus_data()
    {
        QTest::addColumn<SyncSetup>("setup");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<GitSyncStatus>("expected");
        const QString main = QStringLiteral("main");
        const QString topic = QStringLiteral("topic");
        const QString originMain = QStringLiteral("origin/main");
        QTest::newRow("up to date") << SyncSetup::UpToDate << main << GitSyncStatus::upToDate(originMain);
        QTest::newRow("ahead") << SyncSetup::Ahead << main << GitSyncStatus::ahead(originMain, 2);
        QTest::newRow("behind") << SyncSetup::Behind << main << GitSyncStatus::behind(originMain, 3);
        QTest::newRow("diverged") << SyncSetup::Diverged << main << GitSyncStatus::diverged(originMain, 1, 2);
        QTest::newRow("no upstream") << SyncSetup::NoUpstream << topic << GitSyncStatus::noUpstream();
        QTest::newRow("upstream gone") << SyncSetup::UpstreamGone << topic
                                       << GitSyncStatus::upstreamGone(QStringLiteral("origin/topic"));
    }

    void syncStatus()
    {
        QFETCH(SyncSetup, setup);
        QFETCH(QString, branch);
        QFETCH(GitSyncStatus, expected);
        GitFixture repo;
        switch (setup) {
        case SyncSetup::UpToDate:
            break;
        case SyncSetup::Ahead:
            repo.addCommits(2);
            break;
        // Three commits land on origin's main from another clone, matching the count of 3 in the
        // expected behind status.
        case SyncSetup::Behind:
            repo.pushFromOtherClone(QStringLiteral("main"), 3);
            break;
        // Two commits arrive from the other clone and one is made locally, matching the 1 and 2 of
        // the expected diverged status.
        case SyncSetup::Diverged:
            repo.pushFromOtherClone(QStringLiteral("main"), 2);
            repo.addCommits(1);
            break;
        // topic is made locally without an upstream, so the scan must report noUpstream rather
        // than any comparison.
        case SyncSetup::NoUpstream:
            repo.createBranch(QStringLiteral("topic"));
            repo.checkout(QStringLiteral("topic"));
            break;
        case SyncSetup::UpstreamGone:
            // topic is made with the flag on which the expected origin/topic upstream depends,
            // checked out, and then its remote branch is deleted.
            repo.createBranch(QStringLiteral("topic"), true);
            repo.checkout(QStringLiteral("topic"));
            repo.deleteRemoteBranch(QStringLiteral("topic"));
            break;
        }
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QCOMPARE(result.repository->syncStatus(), expected);
        QCOMPARE(result.repository->currentBranch(), std::optional<QString>(branch));
        QVERIFY(!result.repository->isDetachedHead());
        // No sync state, not even a gone upstream, counts as a finding, so the scan writes nothing
        // to its log.
        QVERIFY(logLines().isEmpty());
        // Only the branch whose upstream was deleted says so; main's still exists.
        for (const GitBranch &b : result.repository->branches())
            QCOMPARE(b.isUpstreamGone(),
                     setup == SyncSetup::UpstreamGone && b.name() == QLatin1String("topic"));
        // Only the row that deletes the remote branch puts the upstream gone label into
        // summaryParts.
        QCOMPARE(result.repository->summaryParts().contains(QStringLiteral("upstream gone")),
                 setup == SyncSetup::UpstreamGone);
    }

    // The both helper adds every operation twice, once in the main worktree and once in a linked
    // worktree. Only the last row, added directly, rewrites the linked worktree's .git file.
    void operationInProgress_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("inLinkedWorktree");
        // The linked worktree's ".git" file rewritten without its final line feed.
        QTest::addColumn<bool>("unterminatedGitFile");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("description");
        const auto both = [](const char *name, const QString &operation, const QStringList &labels,
                             const QString &description) {
            QTest::addRow("%s", name) << operation << false << false << labels << description;
            QTest::addRow("%s in a linked worktree", name)
                << operation << true << false << labels << description;
        };
        both("merge resolved to HEAD", QStringLiteral("merge"), { QStringLiteral("merging") },
             QStringLiteral("Merge in progress"));
        both("cherry-pick resolved to HEAD", QStringLiteral("cherry-pick"),
             { QStringLiteral("cherry-picking") }, QStringLiteral("Cherry-pick in progress"));
        both("revert resolved to HEAD", QStringLiteral("revert"), { QStringLiteral("reverting") },
             QStringLiteral("Revert in progress"));
        both("bisect", QStringLiteral("bisect"), { QStringLiteral("bisecting") },
             QStringLiteral("Bisect in progress"));
        // Rebase rows expect 2/3 because the second of topic's three commits is the one that
        // changes a.txt, and that commit is where the rebase stops.
        both("rebase stopped at its second commit", QStringLiteral("rebase"),
             { QStringLiteral("rebasing 2/3") }, QStringLiteral("Rebase of topic in progress (2/3)"));
        both("apply-based rebase stopped at its second commit", QStringLiteral("rebase --apply"),
             { QStringLiteral("rebasing 2/3") }, QStringLiteral("Rebase of topic in progress (2/3)"));
        QTest::newRow("rebase in a linked worktree whose .git file ends without a line feed")
            << QStringLiteral("rebase") << true << true << QStringList { QStringLiteral("rebasing 2/3") }
            << QStringLiteral("Rebase of topic in progress (2/3)");
    }

    // Each state made with real git; the operation is read from the marker files, so the
    // scan runs as many git commands as for a repository at rest.
    void operationInProgress()
    {
        QFETCH(QString, operation);
        QFETCH(bool, inLinkedWorktree);
        QFETCH(bool, unterminatedGitFile);
        QFETCH(QStringList, labels);
        QFETCH(QString, description);
        GitFixture repo;
        // In the linked rows, every commit and conflict happens in the linked folder, while the
        // scan still starts from the main repository path.
        const QString dir = inLinkedWorktree ? repo.addWorktree(QStringLiteral("side")) : repo.path();
        // base is the branch the chosen worktree sits on. The linked worktree is created on a
        // branch named side.
        const QString base = inLinkedWorktree ? QStringLiteral("side") : QStringLiteral("main");
        const QString a = QStringLiteral("a.txt");
        const auto git = [&](const QStringList &args) {
            return repo.git(args, dir);
        };
        // "other" and "topic" change a.txt unlike the base branch does, so bringing one of their
        // commits over stops on a conflict.
        repo.commitFile(a, "base\n", dir);
        git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
              QStringLiteral("other") });
        repo.commitFile(a, "theirs\n", dir);
        git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("topic"),
              base });
        repo.commitFile(QStringLiteral("t1.txt"), "1\n", dir);
        repo.commitFile(a, "topic\n", dir);
        repo.commitFile(QStringLiteral("t3.txt"), "3\n", dir);
        git({ QStringLiteral("checkout"), QStringLiteral("-q"), base });
        // The base branch changes a.txt twice more and ends with the content later, which is
        // exactly what resolveToHead writes back.
        repo.commitFile(a, "ours\n", dir);
        repo.commitFile(QStringLiteral("later.txt"), "later\n", dir);
        repo.commitFile(a, "later\n", dir);

        // Each operation must stop on its conflict, so tryGit has to report failure. The message
        // names the command that went through instead.
        const auto stopsOnConflict = [&](const QStringList &args) {
            QVERIFY2(!repo.tryGit(args, dir), qPrintable(args.join(QLatin1Char(' '))));
        };
        // Resolved to HEAD's content and staged, nothing differs from HEAD any more.
        const auto resolveToHead = [&] {
            repo.writeFile(a, "later\n", dir);
            git({ QStringLiteral("add"), a });
            // This check proves status shows nothing, so only the marker files can tell the scan
            // that an operation is still running.
            QCOMPARE(git({ QStringLiteral("status"), QStringLiteral("--porcelain") }), QString());
        };
        if (operation == QLatin1String("merge")) {
            stopsOnConflict({ QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other") });
            resolveToHead();
        } else if (operation == QLatin1String("cherry-pick")) {
            stopsOnConflict({ QStringLiteral("cherry-pick"), QStringLiteral("other") });
            resolveToHead();
        } else if (operation == QLatin1String("revert")) {
            // HEAD~2 is the commit that set a.txt to ours. Reverting it conflicts with the later
            // change that HEAD made to the same file.
            stopsOnConflict(
                { QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("HEAD~2") });
            resolveToHead();
        } else if (operation == QLatin1String("bisect")) {
            // Bisect needs no conflict: starting it is enough to leave its state in the git
            // directory.
            git({ QStringLiteral("bisect"), QStringLiteral("start") });
        } else {
            // Rebases topic onto base, once with the default backend and once with --apply. Both
            // backends are expected to report the same step count and description.
            git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("topic") });
            QStringList args { QStringLiteral("rebase") };
            if (operation.endsWith(QLatin1String("--apply")))
                args << QStringLiteral("--apply");
            stopsOnConflict(args << base);
        }
        // Drops only the final line feed of the one-line gitdir file. git status must still see
        // the rebase, so the scan has to read this form of the file too.
        if (unterminatedGitFile) {
            const QString dotGit = dir + QStringLiteral("/.git");
            QByteArray line = TestFiles::readAll(dotGit);
            QVERIFY2(line.startsWith("gitdir: ") && line.endsWith('\n'), line.constData());
            line.chop(1);
            QFile file(dotGit);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(line), line.size());
            file.close();
            QVERIFY(git({ QStringLiteral("status") }).contains(QLatin1String("rebase in progress")));
        }
        // A failed check inside one of the lambdas only left that lambda, so the test stops here
        // instead of scanning a wrong state.
        if (QTest::currentTestFailed())
            return;

        // Installed only after setup, so the log holds the scan's runs and can be counted below.
        installGitWrapper(); // records the command lines only
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        // A scan of the main path lists the linked worktree second. Its operations are read from
        // index 1, and the repository's own list must then stay empty.
        QCOMPARE(r.worktrees().size(), inLinkedWorktree ? 2 : 1);
        const QList<GitOperation> operations
            = inLinkedWorktree ? r.worktrees().at(1).operationsInProgress() : r.operationsInProgress();
        QStringList shown;
        for (const GitOperation &op : operations)
            shown << op.label();
        QCOMPARE(shown, labels);
        // The label comparison above already proved that exactly one entry exists before its
        // description is read.
        QCOMPARE(operations.constFirst().description(), description);
        // An operation in progress makes the repository count as not clean, even though status
        // shows no changes.
        QVERIFY(!r.isClean());
        if (!inLinkedWorktree) {
            // For the main worktree, the operation's label leads the summary.
            QCOMPARE(r.summaryParts().constFirst(), labels.constFirst());
            QVERIFY(r.worktrees().at(0).operationsInProgress().isEmpty());
        } else {
            QVERIFY(r.operationsInProgress().isEmpty());
        }
        // As at rest: one run more for a linked worktree, and one for a detached HEAD's hash.
        QCOMPARE(commands().size(), 12 + (inLinkedWorktree ? 1 : 0) + (r.isDetachedHead() ? 1 : 0));
    }

    // Two kinds of marker that are not regular files: a FIFO, whose read blocks while no writer is
    // present, and a link to /dev/zero, which never reaches end of file.
    void operationMarkersThatAreNotFilesHoldNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("link to /dev/zero") << QStringLiteral("devzero");
    }

    // The marker files sit in a folder anyone with the repository may write to; a FIFO there must
    // neither hold the read for good nor a device feed it without end.
    void operationMarkersThatAreNotFilesHoldNothing()
    {
        QFETCH(QString, kind);
        // The git directory here is a plain temporary folder holding only rebase-merge with its
        // three marker names. GitOperationReader::read takes the directory alone, so no repository
        // is needed.
        QTemporaryDir gitDir;
        const QString state = gitDir.filePath(QStringLiteral("rebase-merge"));
        QVERIFY(QDir().mkpath(state));
        for (const char *name : { "head-name", "msgnum", "end" }) {
            TestFiles::makeNonRegular(state + u'/' + QLatin1String(name), kind);
            // Stops at the first marker that could not be made, so the read never runs against a
            // partly built folder.
            if (QTest::currentTestFailed())
                return;
        }
        const std::optional<QList<GitOperation>> operations
            = Watchdog::runWithin([dir = gitDir.path()] { return GitOperationReader::read(dir); }, 20000);
        QVERIFY2(operations, "the read of the marker files did not end");
        // The rebase folder alone still yields one rebase. Its description is the plain one,
        // without branch or step count, because the markers supply neither.
        QCOMPARE(operations->size(), 1);
        QCOMPARE(operations->constFirst().description(), QStringLiteral("Rebase in progress"));
    }

    void missingLinkedWorktree()
    {
        GitFixture repo;
        const QString gone = repo.addWorktree(QStringLiteral("gone"));
        const QString kept = repo.addWorktree(QStringLiteral("kept"));
        // The folder is deleted without git worktree remove, so git keeps its record of the
        // worktree and still lists it.
        QVERIFY(QDir(gone).removeRecursively());
        installGitWrapper(); // records the command lines only
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const QList<GitWorktree> &worktrees = result.repository->worktrees();
        QCOMPARE(worktrees.size(), 3);
        QVERIFY(!worktrees.at(0).isMissing());
        // git lists linked worktrees in the order of its administrative folders.
        for (const GitWorktree &linked : worktrees.mid(1)) {
            // The branch tells the linked entries apart, because each worktree was added on a
            // branch with its own name.
            const bool isGone = linked.branch() == QStringLiteral("gone");
            QCOMPARE(linked.isMissing(), isGone);
            if (!isGone)
                QCOMPARE(canonical(linked.path()), canonical(kept));
        }
        // A folder that is gone is not asked for its changes.
        QCOMPARE(commands().filter(QStringLiteral(" status --porcelain -uall")).size(), 2);
        // A worktree whose folder is gone is reported on the worktree itself and is not written to
        // the log as a failure.
        QVERIFY(logLines().isEmpty());
    }

    void fullSnapshot()
    {
        installGitWrapper(); // records the command lines only
        GitFixture repo;
        // feature/a is made with the flag that gives it origin/feature/a, topic stays local, and
        // remote-only exists on origin alone. The local list also gains wt-branch from the
        // worktree added below.
        repo.createBranch(QStringLiteral("feature/a"), true);
        repo.createBranch(QStringLiteral("topic"));
        repo.createRemoteOnlyBranch(QStringLiteral("remote-only"));
        // Setting origin/HEAD makes git list a symbolic origin/HEAD entry, and the expected
        // remoteBranches leave that entry out.
        repo.git({ QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"),
                   QStringLiteral("main") });
        // Three more remotes: the same GitHub repository in SSH form and in HTTPS form with
        // different case, plus one on another host. gitHubOwnerRepos must fold the first two into
        // one lower-case entry and drop the third.
        repo.git({ QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("gh"),
                   QStringLiteral("git@github.com:Acme/Widget.git") });
        repo.git({ QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("fork"),
                   QStringLiteral("https://github.com/acme/widget") });
        repo.git({ QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("lab"),
                   QStringLiteral("https://gitlab.com/acme/other.git") });

        // Tags are created out of date order, and the scan must list them newest first.
        repo.tag(QStringLiteral("v1-old"), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
        repo.tag(QStringLiteral("v3-new"), QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
        repo.tag(QStringLiteral("v2-mid"), QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC));

        // Two stashes. The scan lists them newest first, so the second stash becomes stash@{0}.
        repo.stash(QStringLiteral("first"));
        repo.stash(QStringLiteral("second"));

        // The linked worktree gets changes of its own. They must appear in that worktree's list
        // and not in the repository's list.
        const QString worktree = repo.addWorktree(QStringLiteral("wt-branch"));
        repo.writeFile(QStringLiteral("README.md"), "changed in worktree\n", worktree);
        repo.writeFile(QStringLiteral("dir/new.txt"), "new\n", worktree);

        repo.writeFile(QStringLiteral("README.md"), "changed\n");
        // With -uall, an untracked file is listed under its own path rather than as its folder.
        repo.writeFile(QStringLiteral("sub/untracked.txt"));

        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        QCOMPARE(r.path(), repo.path());
        QCOMPARE(r.name(), QStringLiteral("repo"));
        QCOMPARE(r.currentBranch(), std::optional<QString>(QStringLiteral("main")));
        QVERIFY(!r.isDetachedHead());
        // describe marks the checked-out branch with a leading star, and the list is sorted by
        // name.
        QCOMPARE(describe(r.branches()),
                 (QStringList { QStringLiteral("feature/a"), QStringLiteral("*main"), QStringLiteral("topic"),
                                QStringLiteral("wt-branch") }));
        QCOMPARE(r.remoteBranches(),
                 (QStringList { QStringLiteral("origin/feature/a"), QStringLiteral("origin/main"),
                                QStringLiteral("origin/remote-only") }));
        QCOMPARE(r.gitHubOwnerRepos(), QSet<QString> { QStringLiteral("acme/widget") });
        QCOMPARE(
            r.tags(),
            (QStringList { QStringLiteral("v3-new"), QStringLiteral("v2-mid"), QStringLiteral("v1-old") }));
        QCOMPARE(r.stashCount(), 2);
        QCOMPARE(r.stashes().size(), 2);
        QCOMPARE(r.stashes().at(0), GitStash(QStringLiteral("stash@{0}"), QStringLiteral("On main: second")));
        QCOMPARE(r.stashes().at(1), GitStash(QStringLiteral("stash@{1}"), QStringLiteral("On main: first")));
        QCOMPARE(describe(r.uncommittedChanges()),
                 (QStringList { QStringLiteral("M|README.md"), QStringLiteral("??|sub/untracked.txt") }));
        QCOMPARE(r.syncStatus(), GitSyncStatus::upToDate(QStringLiteral("origin/main")));
        QVERIFY(!r.gitConfigurationIssue());
        // No dependency scan has run yet, so the summary is the initial one DependencyScanner
        // gives for this path.
        QCOMPARE(r.dependencySummary(), DependencyScanner::initialSummary(repo.path()));
        QVERIFY(r.issues().isEmpty());
        QVERIFY(r.pullRequests().isEmpty());
        QVERIFY(!r.isClean());

        QCOMPARE(r.worktrees().size(), 2);
        const GitWorktree &main = r.worktrees().at(0);
        QCOMPARE(canonical(main.path()), canonical(repo.path()));
        QCOMPARE(main.branch(), std::optional<QString>(QStringLiteral("main")));
        QVERIFY(main.isMainWorktree());
        // The main worktree entry's own list stays empty, because the repository's
        // uncommittedChanges carries those changes.
        QVERIFY(main.changes().isEmpty());
        const GitWorktree &linked = r.worktrees().at(1);
        QCOMPARE(canonical(linked.path()), canonical(worktree));
        QCOMPARE(linked.branch(), std::optional<QString>(QStringLiteral("wt-branch")));
        QVERIFY(!linked.isMainWorktree() && !linked.isBare() && !linked.isDetached());
        // The hash is stored in full, 40 characters, not in abbreviated form.
        QCOMPARE(linked.commitHash()->size(), 40);
        QCOMPARE(describe(linked.changes()),
                 (QStringList { QStringLiteral("M|README.md"), QStringLiteral("??|dir/new.txt") }));

        // Twelve git runs for a .git directory, one more per linked worktree, which is asked
        // in its own directory.
        const QStringList runs = commands();
        QCOMPARE(runs.size(), 13);
        QCOMPARE(
            runs.filter(QStringLiteral("-C ") + linked.path() + QStringLiteral(" status --porcelain -uall"))
                .size(),
            1);
        // Eleven runs use -C at the repository path. Adding the linked worktree's status and the
        // one --git-dir run gives 11 + 1 + 1 = 13.
        QCOMPARE(runs.filter(QStringLiteral("-C ") + repo.path() + QLatin1Char(' ')).size(), 11);
        QCOMPARE(runs.filter(QStringLiteral("--git-dir ")).size(), 1);
        QVERIFY(logLines().isEmpty());
    }

    void detachedHead_data()
    {
        QTest::addColumn<bool>("keepMain");
        QTest::addColumn<QStringList>("branches");
        QTest::newRow("with a local branch") << true << QStringList { QStringLiteral("main") };
        // git still lists the detached HEAD as its own entry, so the listing is consistent and
        // the scan neither retries nor warns, although the card shows no branch.
        QTest::newRow("without local branches") << false << QStringList();
    }

    void detachedHead()
    {
        QFETCH(bool, keepMain);
        QFETCH(QStringList, branches);
        installGitWrapper(); // records the command lines only
        GitFixture repo;
        // detachHead leaves HEAD on a commit. In the second row, deleting main then leaves no
        // local branch at all.
        repo.detachHead();
        if (!keepMain)
            repo.git({ QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("main") });
        const QString shortHash = shortHead(repo);
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QVERIFY(result.repository->isDetachedHead());
        // For a detached HEAD, currentBranch holds the abbreviated hash instead of a branch name.
        QCOMPARE(result.repository->currentBranch(), std::optional<QString>(shortHash));
        // git lists the detached HEAD itself as a pseudo-entry; it is not a branch.
        QCOMPARE(describe(result.repository->branches()), branches);
        QCOMPARE(result.repository->summaryParts(), (QStringList { QStringLiteral("detached HEAD") }));
        QCOMPARE(result.repository->syncStatus(), GitSyncStatus::noUpstream());
        // A detached HEAD alone makes the repository count as not clean.
        QVERIFY(!result.repository->isClean());
        QCOMPARE(logLines(), QStringList());
        QVERIFY(result.delays.isEmpty());
        // One run more than the twelve of a repository at rest, for the short hash.
        QCOMPARE(commands().size(), 13);
    }

    void noBranchesListed_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::newRow("detached: retried once") << true;
        QTest::newRow("on a branch: warning only") << false;
    }

    void noBranchesListed()
    {
        // git always lists a detached HEAD as an entry of its own, so only a listing that holds
        // nothing readable leaves the branch list empty.
        QFETCH(bool, detached);
        GitFixture repo;
        if (detached)
            repo.detachHead();
        const QString current = detached ? shortHead(repo) : QStringLiteral("main");
        // Every branch listing, up to 99 matching runs, prints only a tab and succeeds. That
        // output holds no readable entry.
        installGitWrapper({ QStringLiteral("branch --format") }, 99, 0, QStringLiteral("\t"));
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QVERIFY(result.repository->branches().isEmpty());
        QCOMPARE(result.repository->isDetachedHead(), detached);
        QCOMPARE(result.repository->currentBranch(), std::optional<QString>(current));
        QStringList expected;
        if (detached) {
            // Only the detached case counts as inconsistent and is retried once, after 500ms. Both
            // cases end with a warning that names the state.
            expected << QStringLiteral("INCONSISTENT repo: detached HEAD but 0 branches") + kDash
                    + QStringLiteral("retrying in 500ms (attempt 1)");
        }
        expected << QStringLiteral("WARNING repo: 0 branches, isDetached=%1, currentBranch=")
                        .arg(detached ? QStringLiteral("true") : QStringLiteral("false"))
                + current;
        QCOMPARE(logLines(), expected);
        QCOMPARE(result.delays,
                 detached ? QList<std::chrono::milliseconds> { 500ms } : QList<std::chrono::milliseconds>());
        // In the detached case, each pass is the twelve runs at rest plus the short-hash query,
        // and the retry makes two passes: 13 x 2 = 26. On a branch there is a single pass of 12.
        QCOMPARE(commands().size(), detached ? 26 : 12);
    }

    void coreBareMisconfiguration()
    {
        installGitWrapper(); // records the command lines only
        GitFixture repo;
        const QString worktree = repo.addWorktree(QStringLiteral("wt"));
        repo.writeFile(QStringLiteral("linked.txt"), "x\n", worktree);
        repo.writeFile(QStringLiteral("dirty.txt"));
        // core.bare set to true in a repository that has a work tree is the mismatch the scan must
        // report, while it still reads the work tree's branch, changes and sync state.
        repo.setCoreBare(true);

        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        QCOMPARE(r.gitConfigurationIssue(), std::optional(GitConfigurationIssue::CoreBareWorktreeMismatch));
        QCOMPARE(r.currentBranch(), std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(describe(r.uncommittedChanges()), QStringList { QStringLiteral("??|dirty.txt") });
        QCOMPARE(r.syncStatus(), GitSyncStatus::upToDate(QStringLiteral("origin/main")));
        QVERIFY(!r.isClean());
        QCOMPARE(r.worktrees().size(), 2);
        QCOMPARE(describe(r.worktrees().at(1).changes()), QStringList { QStringLiteral("??|linked.txt") });

        // Only the first bare test and the linked worktree's status use -C; the rest name the
        // git directory and the work tree.
        const QStringList runs = commands();
        QCOMPARE(runs.size(), 13);
        // Eleven runs name both the .git folder and the work tree, for example "--git-dir R/.git
        // --work-tree R status". Adding the first -C bare test and the linked worktree's status
        // gives 13.
        const QString explicitPrefix = QStringLiteral("--git-dir ") + repo.path()
            + QStringLiteral("/.git --work-tree ") + repo.path() + QLatin1Char(' ');
        // The scan's very first run is the -C bare test, and here its answer switches the rest of
        // the scan to the explicit form.
        QCOMPARE(runs.at(0),
                 QStringLiteral("-C ") + repo.path() + QStringLiteral(" rev-parse --is-bare-repository"));
        QCOMPARE(runs.filter(explicitPrefix).size(), 11);
        QCOMPARE(runs.filter(QStringLiteral("-C ") + r.worktrees().at(1).path() + QStringLiteral(" status"))
                     .size(),
                 1);
    }

    void bareAnswerSkipsWorkingTreeQueries()
    {
        installGitWrapper(); // records the command lines only
        // A folder whose .git file points at a bare repository: git calls it bare.
        GitFixture repo;
        repo.tag(QStringLiteral("v1"), QDateTime(QDate(2022, 5, 1), QTime(0, 0), Qt::UTC));
        // The tag is pushed so that origin's bare repository has a tag for tags() to list.
        repo.git(
            { QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("v1") });
        const QString folder = m_dir->filePath(QStringLiteral("gitfile"));
        // The folder lies in the scratch folder, outside the fixture, and holds nothing but the
        // .git file.
        repo.writeFile(QStringLiteral(".git"), "gitdir: " + QFile::encodeName(repo.originPath()) + "\n",
                       folder);

        const ScanResult result = scan(folder);
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        // With no work tree, the sync status is unknown rather than noUpstream, and none of the
        // working-tree lists are filled.
        QCOMPARE(r.syncStatus(), GitSyncStatus::unknown());
        QVERIFY(r.uncommittedChanges().isEmpty());
        QVERIFY(r.stashes().isEmpty());
        QCOMPARE(describe(r.branches()), QStringList { QStringLiteral("*main") });
        QCOMPARE(r.tags(), QStringList { QStringLiteral("v1") });
        QCOMPARE(r.worktrees().size(), 1);
        QVERIFY(r.worktrees().at(0).isBare());
        QVERIFY(!r.gitConfigurationIssue());
        // No explicit-form test for a .git file, and no status, stash or sync query.
        QCOMPARE(commands().size(), 8);
    }

    void linkedWorktreeIsScannedInRepositoryForm()
    {
        installGitWrapper(); // records the command lines only
        GitFixture repo;
        const QString worktree = repo.addWorktree(QStringLiteral("side"));
        repo.writeFile(QStringLiteral("side.txt"), "x\n", worktree);
        const ScanResult result = scan(worktree);
        QVERIFY(result.repository);
        QCOMPARE(result.repository->currentBranch(), std::optional<QString>(QStringLiteral("side")));
        QCOMPARE(describe(result.repository->uncommittedChanges()),
                 QStringList { QStringLiteral("??|side.txt") });
        const QStringList runs = commands();
        // A linked worktree scanned directly needs the same twelve runs as a main worktree, and
        // all of them use -C.
        QCOMPARE(runs.size(), 12);
        QVERIFY(runs.filter(QStringLiteral("--git-dir")).isEmpty());
    }

    void worktreePathWithLineFeedStaysOneWorktree()
    {
        GitFixture repo;
        // A second repository whose path follows a line feed inside the worktree path. Its
        // untracked file would show up as changes if it were wrongly taken for a worktree.
        GitFixture decoy(QStringLiteral("decoy"));
        decoy.writeFile(QStringLiteral("decoy.txt"));
        // Read line by line, the second line of this path would name the decoy as a worktree.
        const QString worktree
            = QDir(repo.path()).filePath(QStringLiteral("../side\nworktree ")) + decoy.path();
        repo.git({ QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                   QStringLiteral("-b"), QStringLiteral("side"), worktree });
        repo.writeFile(QStringLiteral("side.txt"), "x\n", worktree);

        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const QList<GitWorktree> &worktrees = result.repository->worktrees();
        // Exactly two entries: the main worktree and the one linked worktree, whose path keeps its
        // line feed.
        QCOMPARE(worktrees.size(), 2);
        QCOMPARE(canonical(worktrees.at(0).path()), canonical(repo.path()));
        const GitWorktree &linked = worktrees.at(1);
        QCOMPARE(canonical(linked.path()), canonical(worktree));
        QVERIFY(linked.path().contains(QLatin1Char('\n')));
        QCOMPARE(linked.branch(), std::optional<QString>(QStringLiteral("side")));
        QCOMPARE(linked.commitHash()->size(), 40);
        QCOMPARE(describe(linked.changes()), QStringList { QStringLiteral("??|side.txt") });
    }

    void fileNamesAreGitsOwn()
    {
        GitFixture repo;
        repo.writeFile(QStringLiteral("a b.txt"));
        repo.writeFile(QStringLiteral("q\"x.txt"));
        repo.writeFile(QStringLiteral("\"quoted\""));
        repo.writeFile(QStringLiteral("\u00e9.txt"));
        // This name contains a byte that is not valid UTF-8. The expected list shows it with the
        // replacement character U+FFFD.
        repo.writeRawNamedFile("bad\xe9.txt");
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        // Names appear unquoted and unescaped, in byte order, so the quote character sorts before
        // the letters and the accented name comes last.
        QCOMPARE(describe(result.repository->uncommittedChanges()),
                 (QStringList { QStringLiteral("??|\"quoted\""), QStringLiteral("??|a b.txt"),
                                QStringLiteral("??|bad\ufffd.txt"), QStringLiteral("??|q\"x.txt"),
                                QStringLiteral("??|\u00e9.txt") }));
    }

    // The first row uses names that git quotes. The third row's new name contains " -> ", which
    // must stay part of the name and not split it into two paths.
    void renamesNameTheNewPathAndKeepTheOld_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("names git quotes")
            << QStringLiteral("\u00fcn\u00efcode.txt") << QStringLiteral("renamed \u00fc.txt");
        QTest::newRow("plain names") << QStringLiteral("Readme.md") << QStringLiteral("README-renamed.md");
        QTest::newRow("into a folder") << QStringLiteral("a.txt") << QStringLiteral("docs/b -> c.txt");
    }

    void renamesNameTheNewPathAndKeepTheOld()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        GitFixture repo;
        repo.commitFile(from, "contents that stay the same\n");
        // QFileInfo::path gives "." for a bare name, so a folder is made only for the row with
        // docs/.
        const QString folder = QFileInfo(to).path();
        if (folder != QLatin1String("."))
            QVERIFY(QDir(repo.path()).mkpath(folder));
        repo.git({ QStringLiteral("mv"), from, to });

        // The same rename in a fresh linked worktree. value(1) gives a default GitWorktree when
        // the scan returned nothing or listed no second worktree.
        const GitWorktree linked = [&] {
            const QString worktree = repo.addWorktree(QStringLiteral("side"));
            // A new worktree has no docs folder until it is made here, because the folder holds no
            // committed file.
            if (folder != QLatin1String("."))
                QDir(worktree).mkpath(folder);
            repo.git({ QStringLiteral("mv"), from, to }, worktree);
            const ScanResult result = scan(repo.path());
            return result.repository ? result.repository->worktrees().value(1) : GitWorktree();
        }();
        // describe writes a rename as R, then the new path, then the old path.
        const QStringList expected { QStringLiteral("R|") + to + QLatin1Char('|') + from };
        QCOMPARE(describe(linked.changes()), expected);

        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QCOMPARE(describe(result.repository->uncommittedChanges()), expected);
        const FileChange &change = result.repository->uncommittedChanges().at(0);
        QCOMPARE(change.filePath(), to);
        QCOMPARE(change.originalPath(), from);
        QVERIFY(!change.canDiscard());
    }

    void rawNonUtf8NameStillCountsAsChange()
    {
        // Unquoted output carries the raw bytes; they must not turn the listing into nothing.
        GitFixture repo;
        // With core.quotePath off, git prints the raw bytes of the name instead of octal escapes.
        repo.git({ QStringLiteral("config"), QStringLiteral("core.quotePath"), QStringLiteral("false") });
        repo.writeRawNamedFile("bad\xe9.txt");
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QCOMPARE(result.repository->uncommittedChanges().size(), 1);
        QCOMPARE(result.repository->uncommittedChanges().at(0).status(), QStringLiteral("??"));
        // Only the readable prefix is compared.
        QVERIFY(result.repository->uncommittedChanges().at(0).filePath().startsWith(QLatin1String("bad")));
        QVERIFY(!result.repository->isClean());
    }

    void tildePathIsExpanded()
    {
        // The repository is made under HomePath::home, so "~/tilde-repo" names it, and path() must
        // hold the expanded form.
        GitFixture repo(QStringLiteral("tilde-repo"), HomePath::home());
        const ScanResult result = scan(QStringLiteral("~/tilde-repo"));
        QVERIFY(result.repository);
        QCOMPARE(result.repository->path(), HomePath::home() + QStringLiteral("/tilde-repo"));
        QCOMPARE(result.repository->name(), QStringLiteral("tilde-repo"));
    }

    void pathWithoutGitGivesNothing()
    {
        installGitWrapper(); // records the command lines only
        QTemporaryDir plain;
        const ScanResult result = scan(plain.path());
        QVERIFY(!result.repository);
        // The scan decides there is no repository before it runs any git, and it logs nothing.
        QVERIFY(commands().isEmpty());
        QVERIFY(logLines().isEmpty());
        // A path that does not exist also yields no repository.
        QVERIFY(!scan(plain.filePath(QStringLiteral("missing"))).repository);
    }

    // Three cases of a HEAD that names a branch without commits: a fresh init with files and one
    // without, on another branch, and an orphan branch next to a branch that has commits. In the
    // orphan case, the README.md from main shows as added.
    void unbornHead_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("new repository with staged and untracked files")
            << QStringLiteral("init") << QStringLiteral("main") << QStringList { QStringLiteral("*main") }
            << QStringList { QStringLiteral("A|staged.txt"), QStringLiteral("??|sub/untracked.txt") };
        QTest::newRow("empty new repository on another branch")
            << QStringLiteral("init") << QStringLiteral("trunk") << QStringList { QStringLiteral("*trunk") }
            << QStringList();
        QTest::newRow("orphan branch beside one with commits")
            << QStringLiteral("orphan") << QStringLiteral("site")
            << QStringList { QStringLiteral("main"), QStringLiteral("*site") }
            << QStringList { QStringLiteral("A|README.md"), QStringLiteral("A|staged.txt"),
                             QStringLiteral("??|sub/untracked.txt") };
    }

    void unbornHead()
    {
        QFETCH(QString, setup);
        QFETCH(QString, branch);
        QFETCH(QStringList, branches);
        QFETCH(QStringList, changes);
        QTemporaryDir dir;
        std::optional<GitFixture> orphan;
        QString path;
        if (setup == QLatin1String("init")) {
            path = dir.filePath(QStringLiteral("unborn"));
            // m_cleanRepo only runs git here. The new repository is made at path inside this
            // test's own temporary folder.
            m_cleanRepo->git(
                { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), branch, path });
            if (!changes.isEmpty()) {
                m_cleanRepo->writeFile(QStringLiteral("staged.txt"), "s\n", path);
                m_cleanRepo->git({ QStringLiteral("add"), QStringLiteral("staged.txt") }, path);
                m_cleanRepo->writeFile(QStringLiteral("sub/untracked.txt"), "u\n", path);
            }
        } else {
            orphan.emplace();
            path = orphan->path();
            orphan->git(
                { QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--orphan"), branch });
            orphan->writeFile(QStringLiteral("staged.txt"));
            orphan->git({ QStringLiteral("add"), QStringLiteral("staged.txt") });
            orphan->writeFile(QStringLiteral("sub/untracked.txt"));
        }
        installGitWrapper(); // records the command lines only

        const ScanResult result = scan(path);
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        QCOMPARE(r.currentBranch(), std::optional<QString>(branch));
        QVERIFY(!r.isDetachedHead());
        QCOMPARE(describe(r.branches()), branches);
        QCOMPARE(describe(r.uncommittedChanges()), changes);
        QCOMPARE(r.syncStatus(), GitSyncStatus::noUpstream());
        // No upstream gives no sync label in the summary.
        QVERIFY(r.syncStatus().summaryLabel() == std::nullopt);
        QCOMPARE(r.worktrees().size(), 1);
        QCOMPARE(r.worktrees().at(0).branch(), std::optional<QString>(branch));
        // A normal state: no retry, no warning, and one git run more than a repository with
        // commits needs, to ask HEAD for the branch it names.
        QVERIFY(result.delays.isEmpty());
        // The only log line allowed is the exit-128 failure of rev-parse on an unborn HEAD. The
        // scan then asks symbolic-ref for the branch instead of retrying.
        for (const QString &line : logLines())
            QVERIFY2(line.startsWith(QLatin1String("FAIL(128) git rev-parse --abbrev-ref HEAD at ")),
                     qPrintable(line));
        const QStringList ran = commands();
        // Thirteen runs: the twelve at rest plus symbolic-ref, which reads the branch that HEAD
        // names.
        QCOMPARE(ran.size(), 13);
        QCOMPARE(ran.filter(QStringLiteral("symbolic-ref --short HEAD")).size(), 1);
    }

    // Each row fails one retry point. pattern selects the command, skip is how many matches pass
    // first, failures is how many matches fail, and reason is the text of the RETRY line.
    void retryPoints_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("reason");

        const QString head = QStringLiteral("rev-parse --abbrev-ref HEAD");
        QTest::newRow("HEAD once") << false << head << 0 << 1 << QStringLiteral("HEAD resolution failed");
        // Two failures use up the single retry, so the scan yields nothing.
        QTest::newRow("HEAD twice") << false << head << 0 << 2 << QStringLiteral("HEAD resolution failed");
        QTest::newRow("short hash") << true << QStringLiteral("rev-parse --short HEAD") << 0 << 1
                                    << QStringLiteral("detached HEAD short hash resolution failed");
        QTest::newRow("branches") << false << QStringLiteral("branch --format") << 0 << 1
                                  << QStringLiteral("branch enumeration failed");
        // The third bare test is the scan's own; the first two only pick the command form.
        QTest::newRow("bare detection") << false << QStringLiteral("rev-parse --is-bare-repository") << 2 << 1
                                        << QStringLiteral("bare repository detection failed");
        QTest::newRow("working tree status") << false << QStringLiteral("status --porcelain -uall") << 0 << 1
                                             << QStringLiteral("working tree status failed");
    }

    void retryPoints()
    {
        QFETCH(bool, detached);
        QFETCH(QString, pattern);
        QFETCH(int, skip);
        QFETCH(int, failures);
        QFETCH(QString, reason);

        std::optional<GitFixture> detachedRepo;
        if (detached) {
            detachedRepo.emplace();
            detachedRepo->detachHead();
        }
        installGitWrapper({ pattern }, failures, skip);
        // Each row scans the shared clean repository, except the short-hash row, which scans a
        // detached repository because only that state asks for the short hash.
        const ScanResult result = scan(detached ? detachedRepo->path() : m_cleanRepo->path());

        QCOMPARE(bool(result.repository), failures < 2);
        // Every row retries once after 250ms, even when the second attempt also fails.
        QCOMPARE(result.delays, QList<std::chrono::milliseconds> { 250ms });
        // Expected lines are prefixes, because a FAIL line carries more after the command, such as
        // the path where the command ran.
        QStringList expected { QStringLiteral("FAIL(1) git ") + pattern }, actual = logLines();
        expected << QStringLiteral("RETRY repo: ") + reason + kDash
                + QStringLiteral("retrying in 250ms (attempt 1)");
        // The second failure logs a second FAIL line but no second RETRY line.
        if (failures == 2)
            expected << expected.first();
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(actual.at(i).startsWith(expected.at(i)), qPrintable(actual.at(i)));
        if (result.repository)
            QCOMPARE(result.repository->isDetachedHead(), detached);
    }

    // runs is how many git runs the log must hold when the scan ends. The last run must be the
    // hung one.
    void timedOutCommandEndsTheScanWithoutRetry_data()
    {
        QTest::addColumn<bool>("hangingFsmonitor");
        QTest::addColumn<QString>("hangingCommand");
        QTest::addColumn<int>("runs");
        // The fsmonitor hook holds up every status query, as a hung hook does in real use.
        QTest::newRow("fsmonitor hook holds status") << true << QStringLiteral("status --porcelain=v2") << 8;
        QTest::newRow("HEAD query at a retry point")
            << false << QStringLiteral("rev-parse --abbrev-ref HEAD") << 3;
    }

    void timedOutCommandEndsTheScanWithoutRetry()
    {
        QFETCH(bool, hangingFsmonitor);
        QFETCH(QString, hangingCommand);
        QFETCH(int, runs);
        GitFixture repo;
        repo.writeFile(QStringLiteral("dirty.txt"));
        if (hangingFsmonitor) {
            const QString hook = m_dir->filePath(QStringLiteral("fsmonitor-hook"));
            QFile file(hook);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexec sleep 60\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            repo.git({ QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });
            installGitWrapper(); // records the command lines only
        } else {
            // The wrapper makes every matching HEAD query hang, so the scan hits its timeout at
            // that retry point.
            installGitWrapper({ hangingCommand }, 99, 0, {}, true);
        }

        const ScanResult result = scan(repo.path(), 2.0);

        // A timeout ends the scan at once: no snapshot, no delay requested, and a single TIMEOUT
        // line naming the command and the path.
        QVERIFY(!result.repository);
        QVERIFY(result.delays.isEmpty());
        const QStringList ran = commands();
        QCOMPARE(ran.size(), runs);
        QVERIFY2(ran.last().contains(hangingCommand), qPrintable(ran.last()));
        // In the fsmonitor row the log line holds the full status command, with --branch -u after
        // the pattern.
        QCOMPARE(logLines(),
                 QStringList { QStringLiteral("TIMEOUT git ") + hangingCommand
                               + (hangingFsmonitor ? QStringLiteral(" --branch -u") : QString())
                               + QStringLiteral(" at ") + repo.path() });
    }

    // Quitting ends the git of a running scan (here held up by its fsmonitor hook): that is no
    // failure to log, and no reason to scan again.
    void quittingEndsTheScanWithoutFailureOrRetry()
    {
        GitFixture repo;
        repo.writeFile(QStringLiteral("dirty.txt"));
        // The hook creates this file when git starts it, which tells the test that the scan is
        // waiting on git.
        const QString started = m_dir->filePath(QStringLiteral("hook-started"));
        const QString hook = m_dir->filePath(QStringLiteral("fsmonitor-hook"));
        QFile file(hook);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nsleep 60\n").arg(started).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        repo.git({ QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });

        QList<std::chrono::milliseconds> delays;
        // The scan gets a much larger gitTimeout than the timeout test uses, so it is shutDown,
        // not the timeout, that ends git.
        auto scanning = std::async(std::launch::async, [&] {
            return RepositorySnapshotScan::scanRepositoryImpl(
                repo.path(), 0, [&delays](std::chrono::milliseconds d) { delays.append(d); }, 60.0);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);
        // ChildProcessGroups::shutDown ends git while the scan waits on it. reopenForTesting is
        // called before any check that could return early, so later tests can start processes
        // again even if a check fails.
        ChildProcessGroups::shutDown(std::chrono::seconds(5));
        const std::optional<GitRepository> result = scanning.get();
        ChildProcessGroups::reopenForTesting();

        QVERIFY(!result);
        QVERIFY(delays.isEmpty());
        // A cancelled run logs only CANCELLED, not TIMEOUT or FAIL.
        QCOMPARE(logLines(),
                 QStringList { QStringLiteral("CANCELLED git status --porcelain=v2 --branch -u at ")
                               + repo.path() });
    }

    void failedListingsLeaveValuesEmpty()
    {
        GitFixture repo;
        repo.tag(QStringLiteral("v1"), QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC));
        repo.stash(QStringLiteral("kept"));
        const QString worktree = repo.addWorktree(QStringLiteral("wt"));
        repo.writeFile(QStringLiteral("linked.txt"), "x\n", worktree);
        repo.writeFile(QStringLiteral("main.txt"));
        // Five listings fail on every run: tags, stashes, remotes, remote branches, and the linked
        // worktree's status. The last pattern matches the -C path of the worktree by its canonical
        // form.
        installGitWrapper({ QStringLiteral("tag --sort"), QStringLiteral("stash list"),
                            QStringLiteral("remote -v"), QStringLiteral("branch -r"),
                            QStringLiteral("-C ") + canonical(worktree) + QStringLiteral(" status") },
                          99);
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        const GitRepository &r = *result.repository;
        // None of these listings is a retry point. Each failed listing leaves its value empty and
        // logs one FAIL(1) line, and the scan carries on.
        QVERIFY(result.delays.isEmpty());
        QVERIFY(r.tags().isEmpty());
        QVERIFY(r.stashes().isEmpty());
        QCOMPARE(r.stashCount(), 0);
        QVERIFY(r.remoteBranches().isEmpty());
        QCOMPARE(r.worktrees().size(), 2);
        QVERIFY(r.worktrees().at(1).changes().isEmpty());
        QCOMPARE(describe(r.uncommittedChanges()), QStringList { QStringLiteral("??|main.txt") });
        QCOMPARE(logLines().filter(QStringLiteral("RETRY")).size(), 0);
        QCOMPARE(logLines().filter(QStringLiteral("FAIL(1)")).size(), 5);
    }

    // Whether origin is on GitHub is known from the scan itself, before any issue scan.
    void gitHubOriginMissingIsKnownAtOnce_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("missing");
        QTest::newRow("github https") << QStringLiteral("https://github.com/Acme/Widget.git") << false;
        QTest::newRow("github scp-like") << QStringLiteral("git@github.com:acme/widget.git") << false;
        QTest::newRow("other host") << QStringLiteral("git@gitlab.com:acme/widget.git") << true;
        // An empty value leaves the fixture's own origin, which is a local path.
        QTest::newRow("local path") << QString() << true;
        // The "-" row renames origin and adds a GitHub remote under another name, so no remote
        // named origin is left.
        QTest::newRow("no origin, another remote on GitHub") << QStringLiteral("-") << true;
    }

    void gitHubOriginMissingIsKnownAtOnce()
    {
        QFETCH(QString, origin);
        QFETCH(bool, missing);
        GitFixture repo;
        if (origin == QLatin1String("-")) {
            repo.git({ QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("origin"),
                       QStringLiteral("local") });
            repo.git({ QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("upstream"),
                       QStringLiteral("https://github.com/acme/widget") });
        } else if (!origin.isEmpty()) {
            repo.git(
                { QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), origin });
        }
        const ScanResult result = scan(repo.path());
        QVERIFY(result.repository);
        QCOMPARE(result.repository->gitHubOriginMissing(), missing);
    }

    // originOwnerRepo reads lines of name, URL and (fetch) or (push), and takes only origin's
    // fetch URL. The owner and repository keep their case as written.
    void originOwnerRepo_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fetch URL, not push URL")
            << QStringLiteral("origin\tgit@github.com:Acme/Widget.git (fetch)\n"
                              "origin\thttps://gitlab.com/a/b (push)")
            << QStringLiteral("Acme/Widget");
        QTest::newRow("push URL only on GitHub")
            << QStringLiteral("origin\t/srv/widget.git (fetch)\norigin\thttps://github.com/a/b (push)")
            << QString();
        QTest::newRow("other remote")
            << QStringLiteral("upstream\thttps://github.com/a/b (fetch)") << QString();
        // Blanks of any length separate the words, and the .git suffix is dropped from the name.
        QTest::newRow("blanks between words")
            << QStringLiteral("  origin    ssh://git@github.com/A/B.git   (fetch)") << QStringLiteral("A/B");
        QTest::newRow("empty") << QString() << QString();
    }

    void originOwnerRepo()
    {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(RepositorySnapshotScan::originOwnerRepo(output),
                 expected.isEmpty() ? std::nullopt : std::optional(expected));
    }

    // gitHubOwnerRepos reads the fetch and push lines of every remote and lower-cases owner and
    // repository, so duplicates collapse into one set entry.
    void gitHubOwnerRepos_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("scp-like fetch and push") << QStringLiteral(
            "origin\tgit@github.com:Acme/Widget.git (fetch)\norigin\tgit@github.com:Acme/Widget.git (push)")
                                                 << QStringList { QStringLiteral("acme/widget") };
        QTest::newRow("https, every remote")
            << QStringLiteral("origin\thttps://github.com/Acme/Widget.git (fetch)\n"
                              "upstream\thttps://github.com/Other/Thing (fetch)")
            << QStringList { QStringLiteral("acme/widget"), QStringLiteral("other/thing") };
        QTest::newRow("other host") << QStringLiteral("origin\tgit@gitlab.com:acme/widget.git (fetch)")
                                    << QStringList();
        QTest::newRow("local path") << QStringLiteral("origin\t/srv/git/widget.git (fetch)") << QStringList();
        // A line with one word, and blank lines, hold no remote and yield nothing.
        QTest::newRow("one word skipped") << QStringLiteral("https://github.com/a/b\n\n") << QStringList();
        QTest::newRow("blanks between words")
            << QStringLiteral("  origin    ssh://git@github.com/A/B.git   (push)")
            << QStringList { QStringLiteral("a/b") };
        QTest::newRow("empty") << QString() << QStringList();
    }

    void gitHubOwnerRepos()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(RepositorySnapshotScan::gitHubOwnerRepos(output),
                 QSet<QString>(expected.begin(), expected.end()));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRepositorySnapshotScan)
#include "tst_repositorysnapshotscan.moc"
