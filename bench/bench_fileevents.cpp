// File-event benchmark: what an editor that saves every few seconds costs the engine, with and
// without a full scan running, and how long each save takes to show.
//
//   bench_fileevents      (BENCH_REPOS=N makes N repositories, default 110; BENCH_SECONDS=N
//                          length of each run, default 60; BENCH_SAVE_MS=N time between saves,
//                          default 3000)
//
// Makes N small repositories and runs a live RepositoryScanner over them with the app's delays
// (file-watch debounce, 5 s between file-system refreshes), issues and periodic scans off. After
// the first full scan it runs twice for BENCH_SECONDS, saving a new file into the middle
// repository (the one a full scan reaches halfway) every BENCH_SAVE_MS:
// - "quiet": no full scan is asked for;
// - "full scan": a full scan (as the periodic timer asks for one) starts with the first save.
// Each run reports, for the time the editor saved, git processes (counted by a wrapper that then
// execs /usr/bin/git) and git CPU (user+system of the finished child processes, wrapper
// included) per minute, repository reads and full scans started; and the time from each save
// to the snapshot that lists it (waiting up to 5 minutes after the last save); then the same
// costs until the last save showed and the scanner fell idle.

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
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

using BenchSupport::git;
using BenchSupport::writeFile;

double childCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString makeRepository(const QString &root, int index)
{
    const QString path = QStringLiteral("%1/repo-%2").arg(root).arg(index, 3, 10, QLatin1Char('0'));
    QDir().mkpath(path);
    git(path, { QStringLiteral("init"), QStringLiteral("-q") });
    for (int f = 0; f < 5; ++f)
        writeFile(path + QStringLiteral("/src/m%1/file.txt").arg(f), QByteArray::number(f));
    git(path, { QStringLiteral("add"), QStringLiteral("-A") });
    git(path, { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("c") });
    return path;
}

qint64 counterSize(const QString &path)
{
    return QFileInfo(path).size();
}

struct RunResult
{
    double seconds = 0;
    qint64 gitRuns = 0;
    double gitCpu = 0;
    int reads = 0;
    int fullScans = 0;
    // The same from the first save until the last save showed and the scanner fell idle.
    double allSeconds = 0;
    qint64 allGitRuns = 0;
    double allGitCpu = 0;
    int allReads = 0;
    int allFullScans = 0;
    std::vector<double> latencies;
    int unseen = 0;
};

// Waits until the scanner has run no git scan for 6 s (longer than the 5 s between file-system
// refreshes and the wait before a queued full scan) and `done` holds, or `limitMs` has passed.
void waitUntilIdle(
    RepositoryScanner &scanner, const std::function<bool()> &done = [] { return true; },
    qint64 limitMs = 600000)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer idle;
    QElapsedTimer limit;
    idle.start();
    limit.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (scanner.isScanning() || !scanner.gitScanInProgressForRepo().isEmpty())
            idle.restart();
        else if ((idle.elapsed() >= 6000 && done()) || limit.elapsed() >= limitMs)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

void print(const char *name, const RunResult &result)
{
    const double perMinute = 60.0 / result.seconds;
    std::vector<double> sorted = result.latencies;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted.at(sorted.size() / 2);
    const double worst = sorted.empty() ? 0 : sorted.back();
    std::printf("%-10s git runs %6.0f/min, git CPU %6.2f s/min, reads %4d, full scans %d, save shown "
                "after median %.2f s, max %.2f s (%zu saves, %d never shown)\n",
                name, double(result.gitRuns) * perMinute, result.gitCpu * perMinute, result.reads,
                result.fullScans, median, worst, result.latencies.size() + result.unseen, result.unseen);
    std::printf("%-10s until idle: %.0f s, git runs %lld, git CPU %.2f s, reads %d, full scans %d\n", "",
                result.allSeconds, result.allGitRuns, result.allGitCpu, result.allReads, result.allFullScans);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count
        = qEnvironmentVariableIntValue("BENCH_REPOS") > 0 ? qEnvironmentVariableIntValue("BENCH_REPOS") : 110;
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
        ? qEnvironmentVariableIntValue("BENCH_SECONDS")
        : 60;
    const int saveMs = qEnvironmentVariableIntValue("BENCH_SAVE_MS") > 0
        ? qEnvironmentVariableIntValue("BENCH_SAVE_MS")
        : 3000;

    QTemporaryDir workspace;
    std::printf("Making %d repositories in %s …\n", count, qPrintable(workspace.path()));
    std::fflush(stdout);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(makeRepository(workspace.filePath(QStringLiteral("repos")), i));
    // Keep the benchmark's log and settings out of the user's home.
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, workspace.filePath(QStringLiteral("home")).toLocal8Bit());

    const QString counter = workspace.filePath(QStringLiteral("git-runs"));
    const QString wrapper = workspace.filePath(QStringLiteral("git"));
    writeFile(wrapper,
              "#!/bin/sh\nprintf x >>'" + QFile::encodeName(counter) + "'\nexec /usr/bin/git \"$@\"\n", true);
    writeFile(counter, {});
    GitCommand::setExecutableForTesting(wrapper);

    AppConfiguration configuration;
    configuration.repoPaths = paths;
    configuration.showIssues = false;
    configuration.scanIntervalMinutes = 0;
    std::atomic<int> reads { 0 };
    RepositoryScanner scanner(
        configuration, true,
        [&reads](const QString &path) {
            ++reads;
            return RepositoryScanner::scanRepositoryImpl(path, 0);
        },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    int fullScans = 0;
    QObject::connect(&scanner, &RepositoryScanner::isScanningChanged, &scanner, [&] {
        if (scanner.isScanning())
            ++fullScans;
    });

    QElapsedTimer clock;
    clock.start();
    waitUntilIdle(scanner);
    std::printf("first full scan: %.1f s\n", double(clock.elapsed()) / 1000.0);
    std::fflush(stdout);

    const QString edited = paths.at(paths.size() / 2);
    int saveNumber = 0;
    const auto run = [&](bool withFullScan) {
        // Let the first scan's or the last run's work settle.
        waitUntilIdle(scanner);

        RunResult result;
        QHash<QString, qint64> savedAt; // file name -> ms on the run clock
        QElapsedTimer runClock;
        const auto check = [&] {
            const auto &repositories = scanner.repositories();
            const auto it = std::find_if(repositories.cbegin(), repositories.cend(),
                                         [&](const GitRepository &repo) { return repo.path() == edited; });
            if (it == repositories.cend())
                return;
            for (const FileChange &change : it->uncommittedChanges()) {
                const auto saved = savedAt.constFind(change.filePath());
                if (saved != savedAt.cend()) {
                    result.latencies.push_back(double(runClock.elapsed() - *saved) / 1000.0);
                    savedAt.erase(saved);
                }
            }
        };
        const QMetaObject::Connection watching
            = QObject::connect(&scanner, &RepositoryScanner::repositoriesChanged, &scanner, check);

        const int readsBefore = reads;
        const int scansBefore = fullScans;
        const qint64 runsBefore = counterSize(counter);
        const double cpuBefore = childCpuSeconds();
        runClock.start();
        QEventLoop loop;
        QTimer saver;
        const auto save = [&] {
            if (runClock.elapsed() >= qint64(seconds) * 1000) {
                saver.stop();
                loop.quit();
                return;
            }
            const QString name = QStringLiteral("edit-%1.txt").arg(++saveNumber);
            savedAt.insert(name, runClock.elapsed());
            writeFile(edited + QLatin1Char('/') + name, "saved\n");
        };
        QObject::connect(&saver, &QTimer::timeout, &loop, save);
        save();
        if (withFullScan)
            scanner.requestRefresh({ RepositoryRefreshTrigger::Periodic, false, false, false, false });
        saver.start(saveMs);
        loop.exec();
        // The costs are those of the time the editor saved; the last saves may show later.
        result.seconds = double(runClock.elapsed()) / 1000.0;
        result.gitRuns = counterSize(counter) - runsBefore;
        result.gitCpu = childCpuSeconds() - cpuBefore;
        result.reads = reads - readsBefore;
        result.fullScans = fullScans - scansBefore;
        waitUntilIdle(
            scanner, [&] { return savedAt.isEmpty(); }, 300000);
        QObject::disconnect(watching);
        result.allSeconds = double(runClock.elapsed()) / 1000.0;
        result.allGitRuns = counterSize(counter) - runsBefore;
        result.allGitCpu = childCpuSeconds() - cpuBefore;
        result.allReads = reads - readsBefore;
        result.allFullScans = fullScans - scansBefore;
        result.unseen = int(savedAt.size());
        return result;
    };

    print("quiet", run(false));
    print("full scan", run(true));
    return 0;
}
