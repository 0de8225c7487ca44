// File-watcher start-up benchmark: the CPU time the process spends arming the watcher the way
// the app does at start, first on the configured repositories, then again once the first scan
// has found their linked worktrees.
//
//   bench_watcher      (BENCH_REPOS=N makes N repositories, default 100; BENCH_ROUNDS=N rounds,
//                       default 3)
//
// Each repository is a plain directory tree shaped like a small checkout (about 70 directories,
// a third of them in .git) with a linked worktree of about 50 directories beside it; the watcher
// does not care whether git made them. Reports user+system CPU of the whole process (all
// threads, from getrusage) and wall time per step.

#include "services/scanning/FileSystemWatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void makeCheckout(const QString &root)
{
    QDir dir;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 7; ++b)
            dir.mkpath(QStringLiteral("%1/src/m%2/p%3").arg(root).arg(a).arg(b));
    }
    // Never entered by the watcher, as in a real project.
    dir.mkpath(root + QStringLiteral("/node_modules/pkg/lib"));
    dir.mkpath(root + QStringLiteral("/build/obj"));
    QFile file(root + QStringLiteral("/src/main.cpp"));
    if (file.open(QIODevice::WriteOnly))
        file.write("int main() {}\n");
}

void makeRepository(const QString &path, const QString &worktree)
{
    makeCheckout(path);
    QDir dir;
    for (const char *sub : { "hooks", "info", "logs/refs/heads", "refs/heads", "refs/tags", "objects/info",
                             "objects/pack", "refs/remotes/origin" })
        dir.mkpath(path + QStringLiteral("/.git/") + QLatin1String(sub));
    for (int i = 0; i < 12; ++i)
        dir.mkpath(path + QStringLiteral("/.git/objects/%1").arg(i, 2, 16, QLatin1Char('0')));
    makeCheckout(worktree);
    QFile gitFile(worktree + QStringLiteral("/.git"));
    if (gitFile.open(QIODevice::WriteOnly))
        gitFile.write("gitdir: " + QFile::encodeName(path) + "/.git/worktrees/wt\n");
}

// Directories the watcher arms below the roots: everything but excluded names and links.
int directoriesBelow(const QStringList &roots)
{
    int count = 0;
    for (const QString &root : roots) {
        QStringList pending { root };
        while (!pending.isEmpty()) {
            const QString dir = pending.takeLast();
            ++count;
            const auto entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                                         | QDir::NoSymLinks);
            for (const QFileInfo &entry : entries) {
                if (!FileSystemWatcher::defaultExcludes().contains(entry.fileName()))
                    pending.append(entry.filePath());
            }
        }
    }
    return count;
}

// Arming happens on the watcher's thread; waits until it has armed `expected` directories.
bool waitForArmed(const FileSystemWatcher &watcher, int expected)
{
    QElapsedTimer timer;
    timer.start();
    while (watcher.watchedDirectoryCount() != expected) {
        if (timer.elapsed() > 120000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

int main()
{
    const int repositories
        = qEnvironmentVariableIntValue("BENCH_REPOS") > 0 ? qEnvironmentVariableIntValue("BENCH_REPOS") : 100;
    const int rounds
        = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 3;

    QTemporaryDir workspace;
    QStringList configured;
    QStringList worktrees;
    for (int i = 0; i < repositories; ++i) {
        configured.append(workspace.filePath(QStringLiteral("repo-%1").arg(i, 4, 10, QLatin1Char('0'))));
        worktrees.append(workspace.filePath(QStringLiteral("repo-%1-wt").arg(i, 4, 10, QLatin1Char('0'))));
        makeRepository(configured.last(), worktrees.last());
    }
    QStringList all = configured + worktrees;
    all.sort();
    const int configuredDirs = directoriesBelow(configured);
    const int allDirs = directoriesBelow(all);
    std::printf("%d repositories: %d directories, %d with worktrees\n", repositories, configuredDirs,
                allDirs);

    double totalCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        FileSystemWatcher watcher(1.5, FileSystemWatcher::defaultExcludes(), [](const QStringList &) {});
        QElapsedTimer wall;

        wall.start();
        const double cpuStart = processCpuSeconds();
        watcher.watch(configured);
        if (!waitForArmed(watcher, configuredDirs)) {
            std::fprintf(stderr, "watcher did not arm %d directories (has %d)\n", configuredDirs,
                         watcher.watchedDirectoryCount());
            return 1;
        }
        const double cpuArmed = processCpuSeconds();
        const qint64 wallArmed = wall.restart();

        // What the first scan's result does: the linked worktrees become roots too.
        watcher.watch(all);
        if (!waitForArmed(watcher, allDirs)) {
            std::fprintf(stderr, "watcher did not arm %d directories (has %d)\n", allDirs,
                         watcher.watchedDirectoryCount());
            return 1;
        }
        const double cpuRearmed = processCpuSeconds();
        const qint64 wallRearmed = wall.elapsed();

        std::printf(
            "round %d: arm %.3f s CPU (%lld ms), add worktrees %.3f s CPU (%lld ms), total %.3f s CPU\n",
            round + 1, cpuArmed - cpuStart, wallArmed, cpuRearmed - cpuArmed, wallRearmed,
            cpuRearmed - cpuStart);
        totalCpu += cpuRearmed - cpuStart;
    }
    std::printf("mean CPU for arming plus adding worktrees: %.3f s\n", totalCpu / rounds);
    return 0;
}
