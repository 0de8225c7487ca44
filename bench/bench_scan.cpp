// Full-scan benchmark: how much the engine adds to the git processes it runs.
//
//   bench_scan [repository paths...]      (BENCH_REPOS=N makes N, BENCH_ROUNDS=N rounds,
//                                          BENCH_KEEP=1 keeps the made repositories,
//                                          BENCH_MEMORY=N only runs N engine full scans and
//                                          prints the resident size after each)
//
// Without arguments it makes 100 repositories in a temporary directory (a few branches and
// tags, a stash, dirty files and one linked worktree each). It runs one full scan through
// RepositoryScanner, prints one line per repository (name and summary) and the time per
// repository, then runs the same git command lines back to back with a bare posix_spawn +
// waitpid loop and prints the ratio of the two.

#include "BenchSupport.h"
#include "models/GitRepository.h"
#include "services/core/GitCommand.h"
#include "services/scanning/RepositoryScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using BenchSupport::git;
using BenchSupport::median;
using BenchSupport::writeFile;

QString makeRepository(const QString &root, int index)
{
    const QString path = QStringLiteral("%1/repo-%2").arg(root).arg(index, 3, 10, QLatin1Char('0'));
    QDir().mkpath(path);
    git(path, { QStringLiteral("init"), QStringLiteral("-q") });
    for (int c = 0; c < 3; ++c) {
        writeFile(path + QStringLiteral("/src/file%1.txt").arg(c), QByteArray::number(c));
        git(path, { QStringLiteral("add"), QStringLiteral("-A") });
        git(path,
            { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
              QStringLiteral("c%1").arg(c) });
        git(path,
            { QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v0.%1").arg(c),
              QStringLiteral("-m"), QStringLiteral("t") },
            QByteArray("2026-01-0") + QByteArray::number(c + 1) + "T00:00:00Z");
    }
    git(path, { QStringLiteral("branch"), QStringLiteral("feature/a") });
    git(path, { QStringLiteral("branch"), QStringLiteral("feature/b") });
    writeFile(path + QStringLiteral("/src/file0.txt"), "stashed");
    git(path,
        { QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
          QStringLiteral("wip") });
    git(path,
        { QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
          QStringLiteral("wt"), path + QStringLiteral("-wt") });
    writeFile(path + QStringLiteral("-wt/wt-change.txt"), "w");
    writeFile(path + QStringLiteral("/src/file1.txt"), "dirty");
    writeFile(path + QStringLiteral("/untracked.txt"), "u");
    return path;
}

// The command lines the snapshot scan runs for one repository, in its order.
QList<QStringList> scanCommandLines(const QString &path)
{
    const QString tab = QStringLiteral("\t");
    QList<QStringList> lines;
    const auto repo = [&](const QStringList &args) {
        lines.append(QStringList { QStringLiteral("-C"), path } + args);
    };
    repo({ QStringLiteral("rev-parse"), QStringLiteral("--is-bare-repository") });
    if (QFileInfo(path + QStringLiteral("/.git")).isDir())
        lines.append({ QStringLiteral("--git-dir"), path + QStringLiteral("/.git"),
                       QStringLiteral("--work-tree"), path, QStringLiteral("rev-parse"),
                       QStringLiteral("--is-bare-repository") });
    repo({ QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD") });
    repo({ QStringLiteral("branch"),
           QStringLiteral("--format=%(refname:short)") + tab + QStringLiteral("%(HEAD)") + tab
               + QStringLiteral("%(upstream:short)") });
    repo({ QStringLiteral("rev-parse"), QStringLiteral("--is-bare-repository") });
    repo({ QStringLiteral("remote"), QStringLiteral("-v") });
    repo({ QStringLiteral("branch"), QStringLiteral("-r"), QStringLiteral("--format=%(refname:short)") });
    repo({ QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
           QStringLiteral("-u") });
    repo({ QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain") });
    if (QFileInfo::exists(path + QStringLiteral("-wt")))
        lines.append({ QStringLiteral("-C"), path + QStringLiteral("-wt"), QStringLiteral("status"),
                       QStringLiteral("--porcelain"), QStringLiteral("-uall"), QStringLiteral("-z") });
    repo({ QStringLiteral("tag"), QStringLiteral("--sort=-creatordate") });
    repo({ QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall"),
           QStringLiteral("-z") });
    repo({ QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x1f%gs") });
    return lines;
}

// The floor: spawn git with the same arguments and environment, output to /dev/null, wait.
// With `capture`, standard output and error go to one pipe that is read to its end first, as
// any runner that uses the output must do.
double bareLoopSeconds(const QList<QStringList> &commandLines, bool capture = false)
{
    const QByteArray home = "HOME=" + QDir::homePath().toLocal8Bit();
    std::vector<char *> envp { const_cast<char *>(home.constData()),
                               const_cast<char *>("GIT_TERMINAL_PROMPT=0"),
                               const_cast<char *>("GIT_OPTIONAL_LOCKS=0"),
                               const_cast<char *>("LC_ALL=C"),
                               const_cast<char *>(
                                   "PATH=/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/homebrew/bin"),
                               nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    QElapsedTimer timer;
    timer.start();
    for (const QStringList &line : commandLines) {
        std::vector<QByteArray> storage;
        storage.push_back("/usr/bin/git");
        for (const QString &arg : line)
            storage.push_back(arg.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (!capture) {
            if (posix_spawn(&pid, "/usr/bin/git", &actions, nullptr, argv.data(), envp.data()) == 0) {
                int status = 0;
                waitpid(pid, &status, 0);
            }
            continue;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            continue;
        posix_spawn_file_actions_t piped;
        posix_spawn_file_actions_init(&piped);
        posix_spawn_file_actions_addopen(&piped, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&piped, fds[1], 1);
        posix_spawn_file_actions_adddup2(&piped, fds[1], 2);
        const int spawned = posix_spawn(&pid, "/usr/bin/git", &piped, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&piped);
        close(fds[1]);
        char buffer[65536];
        while (spawned == 0 && read(fds[0], buffer, sizeof buffer) > 0) { }
        close(fds[0]);
        if (spawned == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return double(timer.nsecsElapsed()) / 1e9;
}

// The same command lines through our git runner, one after another on this thread: what the
// runner costs without the engine around it.
double runnerLoopSeconds(const QList<QStringList> &commandLines)
{
    QElapsedTimer timer;
    timer.start();
    for (const QStringList &line : commandLines)
        GitCommand::run(line, QString(), QStringList(), 15.0, true);
    return double(timer.nsecsElapsed()) / 1e9;
}

// One full scan through the engine, waited for the way the application does: in the event loop,
// woken only by the result.
void fullScan(RepositoryScanner &scanner)
{
    QEventLoop loop;
    const QMetaObject::Connection done
        = QObject::connect(&scanner, &RepositoryScanner::isScanningChanged, &loop, [&] {
              if (!scanner.isScanning())
                  loop.quit();
          });
    scanner.requestRefresh({ RepositoryRefreshTrigger::Manual, false, false, false, false });
    if (scanner.isScanning())
        loop.exec();
    QObject::disconnect(done);
}

// Resident size of this process in MB, from /proc.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir workspace;
    workspace.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    QStringList paths = app.arguments().mid(1);
    if (paths.isEmpty()) {
        const int count = qEnvironmentVariableIntValue("BENCH_REPOS") > 0
            ? qEnvironmentVariableIntValue("BENCH_REPOS")
            : 100;
        std::printf("Making %d repositories in %s …\n", count, qPrintable(workspace.path()));
        std::fflush(stdout);
        for (int i = 0; i < count; ++i)
            paths.append(makeRepository(workspace.path(), i));
    }
    // Keep the benchmark's log and settings out of the user's home.
    qputenv("HOME", workspace.path().toLocal8Bit());

    AppConfiguration configuration;
    configuration.repoPaths = paths;
    configuration.showIssues = false;
    RepositoryScanner scanner(
        configuration, false,
        [](const QString &path) { return RepositoryScanner::scanRepositoryImpl(path, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);

    // Whether anything is kept per full scan: the resident size and the heap in use after each.
    if (const int scans = qEnvironmentVariableIntValue("BENCH_MEMORY"); scans > 0) {
        for (int scan = 1; scan <= scans; ++scan) {
            fullScan(scanner);
            // Let deferred deletions and queued results run before measuring.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            const struct mallinfo2 heap = mallinfo2();
            std::printf("full scan %2d: resident %6.1f MB, heap in use %6.1f MB, heap held %6.1f MB\n", scan,
                        residentMegabytes(), double(heap.uordblks + heap.hblkhd) / 1048576.0,
                        double(heap.arena + heap.hblkhd) / 1048576.0);
            std::fflush(stdout);
        }
        return 0;
    }

    // Warm the page cache and git's own files once, so both runs below see the same state.
    QList<QStringList> commandLines;
    for (const QString &path : std::as_const(paths))
        commandLines += scanCommandLines(path);
    bareLoopSeconds(commandLines);

    // Alternate the two so that load from elsewhere on the machine hits both alike; compare
    // the medians.
    const int rounds
        = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 5;
    std::vector<double> engine;
    std::vector<double> bare;
    std::vector<double> captured;
    std::vector<double> runner;
    std::vector<double> direct;
    for (int round = 0; round < rounds; ++round) {
        // The order rotates, so that no method always runs right after the same one.
        const auto engineRun = [&] {
            QElapsedTimer timer;
            timer.start();
            fullScan(scanner);
            engine.push_back(double(timer.nsecsElapsed()) / 1e9);
        };
        const std::function<void()> steps[] = {
            engineRun,
            [&] { bare.push_back(bareLoopSeconds(commandLines)); },
            [&] { captured.push_back(bareLoopSeconds(commandLines, true)); },
            [&] { runner.push_back(runnerLoopSeconds(commandLines)); },
            [&] {
                QElapsedTimer timer;
                timer.start();
                for (const QString &path : std::as_const(paths))
                    RepositoryScanner::scanRepositoryImpl(path, 0);
                direct.push_back(double(timer.nsecsElapsed()) / 1e9);
            },
        };
        for (int step = 0; step < 5; ++step)
            steps[(step + round) % 5]();
    }
    const double engineSeconds = median(engine);
    const double bareSeconds = median(bare);

    for (const GitRepository &repo : scanner.repositories())
        std::printf("%-12s %s\n", qPrintable(repo.name()),
                    qPrintable(repo.summaryParts().join(QStringLiteral(" \u00b7 "))));

    const double count = double(paths.size());
    std::printf("\nrepositories: %d, git runs per scan: %d, rounds: %d\n", int(paths.size()),
                int(commandLines.size()), rounds);
    std::printf("engine full scan:   %8.2f ms total, %6.2f ms per repository (median)\n",
                engineSeconds * 1000, engineSeconds * 1000 / count);
    std::printf("bare posix_spawn:   %8.2f ms total, %6.2f ms per repository (median)\n", bareSeconds * 1000,
                bareSeconds * 1000 / count);
    const double capturedSeconds = median(captured);
    std::printf("bare, output piped: %8.2f ms total, %6.2f ms per repository (median)\n",
                capturedSeconds * 1000, capturedSeconds * 1000 / count);
    const double runnerSeconds = median(runner);
    std::printf("runner loop:        %8.2f ms total, %6.2f ms per repository (median)\n",
                runnerSeconds * 1000, runnerSeconds * 1000 / count);
    const double directSeconds = median(direct);
    std::printf("snapshot scans:     %8.2f ms total, %6.2f ms per repository (median, on this thread)\n",
                directSeconds * 1000, directSeconds * 1000 / count);
    std::printf("ratio engine/bare:  %8.3f\n", engineSeconds / bareSeconds);
    std::printf("ratio scans/bare:   %8.3f\n", directSeconds / bareSeconds);
    std::printf("ratio engine/piped: %8.3f\n", engineSeconds / capturedSeconds);
    return 0;
}
