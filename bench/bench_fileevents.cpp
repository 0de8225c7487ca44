// File-event benchmark: what an editor that saves every few seconds costs the engine, with and
// without a full scan running, and how long each save takes to show.
//
//   bench_fileevents      (BENCH_REPOS=N makes N repositories, default 110; BENCH_SECONDS=N
//                          length of each run, default 60; BENCH_SAVE_MS=N time between saves,
//                          default 3000; BENCH_FETCH_DELAY_MS=N time each remote takes to
//                          answer a fetch, default 700; BENCH_FETCH_SAVE_MS=N time between
//                          saves during that Scan, default 8000, longer than the 5 s between
//                          file-system refreshes; BENCH_FETCH_ONLY=1 runs "scan with fetch" alone)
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
// Then "scan with fetch": every repository gets a remote that answers a fetch only after
// BENCH_FETCH_DELAY_MS and holds one commit the repository has not fetched, and Scan is pressed
// (a manual full scan that fetches every remote). Every BENCH_FETCH_SAVE_MS while the pass runs a
// tracked file is saved in another repository; the run reports the time from each save to its
// repository's targeted refresh (the scan log's "FSEVENT scoped refresh" line) and to the
// snapshot that lists it, and the full scans started after the Scan's own until the scanner
// fell idle.

#include "BenchSupport.h"
#include "models/GitRepository.h"
#include "services/core/GitCommand.h"
#include "services/core/ScanLog.h"
#include "services/scanning/RepositoryScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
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

// Gives the repository a bare remote "origin" holding its commit and one more it has not
// fetched; the remote answers fetches through `uploadPack`.
void addSlowRemote(const QString &path, const QString &originsDir, const QString &uploadPack)
{
    const QString origin = QStringLiteral("%1/%2.git").arg(originsDir, QFileInfo(path).fileName());
    QDir().mkpath(origin);
    git(origin, { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare") });
    git(path, { QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin });
    git(path,
        { QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
          QStringLiteral("main") });
    git(path, { QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"), uploadPack });
    // A commit on the remote's main made without a working tree.
    QProcess commit;
    commit.setWorkingDirectory(origin);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         { "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL" })
        environment.insert(QString::fromLatin1(name), QStringLiteral("bench"));
    commit.setProcessEnvironment(environment);
    commit.start(QStringLiteral("/bin/sh"),
                 { QStringLiteral("-c"),
                   QStringLiteral("c=$(git commit-tree -p main -m upstream main^{tree}) && git update-ref "
                                  "refs/heads/main \"$c\"") });
    commit.waitForFinished(-1);
}

struct FetchScanResult
{
    double passSeconds = 0;
    int saves = 0;
    std::vector<double> toRefresh;
    std::vector<double> toShown;
    int neverRefreshed = 0;
    int neverShown = 0;
    int fullScansAfter = 0;
};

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

void printFetchScan(const FetchScanResult &result)
{
    const auto line = [](const char *what, const std::vector<double> &values, int never) {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-10s save to %s: median %.2f s, max %.2f s (%d never)\n", "", what,
                    sorted.empty() ? 0 : sorted.at(sorted.size() / 2), sorted.empty() ? 0 : sorted.back(),
                    never);
    };
    std::printf("%-10s pass %.1f s, %d saves during it, full scans after the Scan's own: %d\n", "scan+fetch",
                result.passSeconds, result.saves, result.fullScansAfter);
    line("targeted refresh", result.toRefresh, result.neverRefreshed);
    line("card shows it", result.toShown, result.neverShown);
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
    const int fetchDelayMs = qEnvironmentVariableIsSet("BENCH_FETCH_DELAY_MS")
        ? qEnvironmentVariableIntValue("BENCH_FETCH_DELAY_MS")
        : 700;
    const int fetchSaveMs = qEnvironmentVariableIntValue("BENCH_FETCH_SAVE_MS") > 0
        ? qEnvironmentVariableIntValue("BENCH_FETCH_SAVE_MS")
        : 8000;
    const QString uploadPack = workspace.filePath(QStringLiteral("slow-upload-pack"));
    writeFile(uploadPack,
              "#!/bin/sh\nsleep " + QByteArray::number(fetchDelayMs / 1000.0, 'f', 3)
                  + "\nexec /usr/bin/git upload-pack \"$@\"\n",
              true);
    for (const QString &path : std::as_const(paths))
        addSlowRemote(path, workspace.filePath(QStringLiteral("origins")), uploadPack);
    // Keep the benchmark's log and settings out of the user's home.
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, workspace.filePath(QStringLiteral("home")).toLocal8Bit());
    const QString logPath = workspace.filePath(QStringLiteral("scan.log"));
    ScanLog::setLogFilePathForTesting(logPath);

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

    const auto fetchScan = [&] {
        waitUntilIdle(scanner);
        FetchScanResult result;
        QHash<QString, qint64> awaitingRefresh; // repository -> ms on the run clock
        QHash<QString, qint64> awaitingShown;
        QFile log(logPath);
        ScanLog::flush();
        qint64 logOffset = QFileInfo(logPath).size();
        const auto readLog = [&](qint64 now) {
            ScanLog::flush();
            if (!log.isOpen() && !log.open(QIODevice::ReadOnly))
                return;
            log.seek(logOffset);
            const QByteArray text = log.readAll();
            const qsizetype end = text.lastIndexOf('\n') + 1;
            logOffset += end;
            for (const QByteArray &line : text.left(end).split('\n')) {
                const int at = line.indexOf("FSEVENT scoped refresh repos=");
                if (at < 0)
                    continue;
                const QByteArray repos = line.mid(at + 29, line.indexOf(" paths[", at) - at - 29);
                for (const QByteArray &repo : repos.split(',')) {
                    const auto it = awaitingRefresh.find(QString::fromUtf8(repo));
                    if (it != awaitingRefresh.end()) {
                        result.toRefresh.push_back(double(now - *it) / 1000.0);
                        awaitingRefresh.erase(it);
                    }
                }
            }
        };
        const auto checkShown = [&](qint64 now) {
            for (const GitRepository &repo : scanner.repositories()) {
                const auto it = awaitingShown.find(repo.path());
                if (it != awaitingShown.end() && !repo.uncommittedChanges().isEmpty()) {
                    result.toShown.push_back(double(now - *it) / 1000.0);
                    awaitingShown.erase(it);
                }
            }
        };

        const int scansBefore = fullScans;
        QElapsedTimer runClock;
        runClock.start();
        scanner.requestRefresh(RepositoryRefreshRequest::manualFull());
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer sinceSave;
        sinceSave.start();
        bool passOver = false;
        QElapsedTimer idle;
        idle.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const qint64 now = runClock.elapsed();
            readLog(now);
            checkShown(now);
            const bool busy = scanner.isScanning() || !scanner.gitScanInProgressForRepo().isEmpty();
            if (!passOver && !scanner.isScanning()) {
                passOver = true;
                result.passSeconds = double(now) / 1000.0;
            }
            if (!passOver && sinceSave.elapsed() >= fetchSaveMs) {
                sinceSave.restart();
                const QString repo = paths.at((7 + 37 * result.saves++) % paths.size());
                writeFile(repo + QStringLiteral("/src/m0/file.txt"), "saved during the scan\n");
                awaitingRefresh.insert(repo, now);
                awaitingShown.insert(repo, now);
            }
            if (busy)
                idle.restart();
            // Idle for longer than the 5 s between file-system refreshes, or 5 minutes at most.
            if ((passOver && idle.elapsed() >= 6000 && awaitingShown.isEmpty())
                || now >= 300000 + qint64(result.passSeconds * 1000))
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        result.neverRefreshed = int(awaitingRefresh.size());
        result.neverShown = int(awaitingShown.size());
        result.fullScansAfter = fullScans - scansBefore - 1;
        return result;
    };

    if (!qEnvironmentVariableIsSet("BENCH_FETCH_ONLY")) {
        print("quiet", run(false));
        print("full scan", run(true));
    }
    printFetchScan(fetchScan());
    return 0;
}
