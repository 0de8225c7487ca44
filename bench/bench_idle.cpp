// What the application costs while it sits idle with default settings (runner monitoring on,
// every 10 s) on repositories whose origin is not on GitHub.
//
//   bench_idle <quorvane executable> [repositories = 100] [seconds = 60]
//
// Generates the repositories (one commit each; every other one without an origin, the rest with
// an origin on another host), starts the app offscreen in a throw-away HOME under
// `strace -f --seccomp-bpf -e trace=execve`, so that only process starts stop it, and waits for
// the first scan to settle (no child and no CPU tick for 1.5 s). Then, over the given time, it
// counts the git processes the app started (from strace's execve record), the growth of the
// scan log and the app's own CPU time (from /proc).

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

using BenchSupport::ownCpuTicks;
using BenchSupport::tickSeconds;

void git(const QString &directory, const QStringList &arguments)
{
    if (!BenchSupport::git(directory, arguments))
        qFatal("cannot make the repositories");
}

QStringList makeRepositories(const QString &parent, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = parent + QStringLiteral("/repo%1").arg(i, 3, 10, QLatin1Char('0'));
        BenchSupport::writeFile(path + QLatin1String("/README"), "idle\n");
        git(path, { QStringLiteral("init"), QStringLiteral("-q") });
        git(path, { QStringLiteral("add"), QStringLiteral("README") });
        git(path,
            { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
              QStringLiteral("start") });
        if (i % 2 == 1)
            git(path,
                { QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                  QStringLiteral("https://git.example.invalid/team/repo%1.git").arg(i) });
        paths.append(path);
    }
    return paths;
}

qint64 gitStarts(const QString &traceFile)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count("execve(\"/usr/bin/git\"");
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: bench_idle <quorvane executable> [repositories] [seconds]\n");
        return 2;
    }
    const QString executable = QFileInfo(arguments.at(0)).absoluteFilePath();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 100;
    const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 60;

    QTemporaryDir home;
    QTemporaryDir repositories;
    const QStringList paths = makeRepositories(repositories.path(), count);
    // Default settings apart from the repositories and the window.
    BenchSupport::writeAppHome(home.path(),
                               {
                                   { QStringLiteral("repoPaths"), QJsonArray::fromStringList(paths) },
                                   { QStringLiteral("appMode"), QStringLiteral("regular") },
                               });

    const QString trace = home.filePath(QStringLiteral("execve.trace"));
    QProcess strace;
    QElapsedTimer clock;
    clock.start();
    BenchSupport::startInHome(strace, home.path(), QStringLiteral("strace"),
                              { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("--seccomp-bpf"),
                                QStringLiteral("-e"), QStringLiteral("trace=execve"), QStringLiteral("-e"),
                                QStringLiteral("signal=none"), QStringLiteral("-o"), trace, executable,
                                QStringLiteral("--app-mode=regular") });
    qint64 pid = -1;
    while (pid < 0 && clock.elapsed() < 10000) {
        QThread::msleep(20);
        const QList<qint64> started = BenchSupport::childProcesses(strace.processId());
        if (!started.isEmpty())
            pid = started.first();
    }
    if (pid < 0)
        qFatal("the app did not start");

    const BenchSupport::Settled settled = BenchSupport::waitUntilSettled(pid, clock);
    const QString log = home.filePath(QStringLiteral(".config/quorvane/scan.log"));
    std::printf("%d repositories: first scan settled after %.2f s, app CPU %.3f s so far, "
                "%lld git processes so far\n",
                count, double(settled.quietSince) / 1000.0, tickSeconds(settled.cpuTicks),
                static_cast<long long>(gitStarts(trace)));

    const long long cpuBefore = ownCpuTicks(pid);
    const qint64 gitBefore = gitStarts(trace);
    const qint64 logBefore = fileSize(log);
    QThread::sleep(seconds);
    const long long cpuAfter = ownCpuTicks(pid);
    const qint64 gitAfter = gitStarts(trace);
    const qint64 logAfter = fileSize(log);
    std::printf("idle %d s: %lld git processes, scan log +%lld bytes, app CPU %.3f s\n", seconds,
                static_cast<long long>(gitAfter - gitBefore), static_cast<long long>(logAfter - logBefore),
                tickSeconds(cpuAfter - cpuBefore));

    ::kill(pid_t(pid), SIGTERM);
    if (!strace.waitForFinished(10000))
        strace.kill();
    return 0;
}
