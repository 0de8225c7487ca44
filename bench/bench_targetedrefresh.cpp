// Targeted refresh benchmark: the main thread's share of one repository's refresh
// (RepositoryScanner::refreshGitForRepo) when many repositories are configured.
//
//   bench_targetedrefresh      (BENCH_REPOS=N configures N repositories, 300 by default;
//                               BENCH_ROUNDS=N refreshes N times, 300 by default)
//
// The repositories are empty folders nested like a home's projects, watched as the application
// watches them, and the read itself is a stand-in that answers at once: what is left is the
// engine's own work on the main thread, before the read and when its result is applied. It prints the median
// and mean main-thread CPU time per refresh. Under `strace -f -c -e trace=readlink,statx` one sees the system
// calls.

#include "BenchSupport.h"
#include "models/GitRepository.h"
#include "services/scanning/RepositoryScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

GitRepository snapshotOf(const QString &path)
{
    return GitRepository(path, path.section(QLatin1Char('/'), -1), QStringLiteral("main"), false,
                         { GitBranch(QStringLiteral("main"), true) }, {}, {}, {}, {}, {}, 0, {},
                         GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop until `done` holds.
template<typename Done> void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir workspace;
    const int count
        = qEnvironmentVariableIntValue("BENCH_REPOS") > 0 ? qEnvironmentVariableIntValue("BENCH_REPOS") : 300;
    const int rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("BENCH_ROUNDS")
        : 300;
    // Keep the benchmark's log and settings out of the user's home.
    qputenv("HOME", workspace.path().toLocal8Bit());

    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/code/group-%2/repo-%3")
                                 .arg(workspace.path())
                                 .arg(i % 10)
                                 .arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        paths.append(path);
    }

    AppConfiguration configuration;
    configuration.repoPaths = paths;
    configuration.showIssues = false;
    configuration.scanIntervalMinutes = 0;
    configuration.gitHubBridgeMonitoringEnabled = false;
    // Started as the application starts it: its first full scan and file watching.
    RepositoryScanner scanner(
        configuration, true, [](const QString &path) { return RepositoryRead(snapshotOf(path)); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    // No dependency checks: only the git refresh is measured.
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });

    spinUntil([&] { return !scanner.isScanning(); });
    if (scanner.repositories().size() != paths.size()) {
        std::fprintf(stderr, "full scan shows %d of %d repositories\n", int(scanner.repositories().size()),
                     int(paths.size()));
        return 1;
    }
    // Whatever the scan left queued settles first.
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    app.exec();

    std::vector<double> perRefresh;
    for (int round = 0; round < rounds; ++round) {
        const QString &path = paths.at(round % paths.size());
        const double start = threadCpuSeconds();
        scanner.refreshGitForRepo(path);
        spinUntil([&] { return scanner.gitScanInProgressForRepo().isEmpty(); });
        perRefresh.push_back(threadCpuSeconds() - start);
    }
    const double mean = std::accumulate(perRefresh.cbegin(), perRefresh.cend(), 0.0) / double(rounds);
    std::printf("repositories: %d, refreshes: %d\n", count, rounds);
    std::printf("main-thread CPU per targeted refresh: median %.3f ms, mean %.3f ms\n",
                BenchSupport::median(perRefresh) * 1000, mean * 1000);
    return 0;
}
