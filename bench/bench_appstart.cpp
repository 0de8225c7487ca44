// The application's own CPU time for start-up plus its first scan, git's excluded.
//
//   bench_appstart <quorvane executable> <repository paths...>   (BENCH_ROUNDS=N rounds)
//
// Each round starts the app offscreen in a throw-away HOME whose configuration lists the given
// repositories, waits until it has no child process left and its CPU time has stood still for
// 1.5 s (the first scan, watching included, is then over), and reads the app's own user+system
// time from /proc before ending it. The repositories of bench_scan (BENCH_KEEP=1) fit well.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using BenchSupport::ownCpuTicks;

using BenchSupport::median;

bool hasChildren(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QLatin1String("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

struct Round
{
    double cpuSeconds = 0;
    double settleSeconds = 0;
};

Round runOnce(const QString &executable, const QStringList &repositories)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".config/quorvane"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    const QJsonObject config {
        { QStringLiteral("repoPaths"), QJsonArray::fromStringList(repositories) },
        { QStringLiteral("appMode"), QStringLiteral("regular") },
        { QStringLiteral("keepAwakeOnLaunch"), false },
        { QStringLiteral("showIssues"), false },
        { QStringLiteral("showRunnerMonitoring"), false },
    };
    QFile file(home.filePath(QStringLiteral(".config/quorvane/config.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
        qFatal("cannot write the configuration");
    file.close();

    const QProcessEnvironment environment = BenchSupport::appEnvironment(home.path());

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    app.start(executable, { QStringLiteral("--app-mode=regular") });
    if (!app.waitForStarted())
        qFatal("cannot start %s", qPrintable(executable));
    const qint64 pid = app.processId();

    // Settled: no child for 1.5 s and no CPU tick in that time.
    long long ticks = ownCpuTicks(pid);
    qint64 quietSince = -1;
    while (true) {
        QThread::msleep(100);
        const long long now = ownCpuTicks(pid);
        if (now < 0)
            qFatal("the app ended on its own");
        if (now != ticks || hasChildren(pid)) {
            ticks = now;
            quietSince = -1;
            continue;
        }
        if (quietSince < 0)
            quietSince = clock.elapsed();
        else if (clock.elapsed() - quietSince >= 1500)
            break;
    }
    Round round;
    round.cpuSeconds = double(ticks) / double(sysconf(_SC_CLK_TCK));
    round.settleSeconds = double(quietSince) / 1000.0;
    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_appstart <quorvane executable> <repository paths...>\n");
        return 2;
    }
    const QString executable = arguments.takeFirst();
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS") ?: 3);

    std::vector<double> cpu, settle;
    for (int i = 0; i < rounds; ++i) {
        const Round round = runOnce(executable, arguments);
        std::printf("round %d: app CPU %.3f s, settled after %.2f s\n", i + 1, round.cpuSeconds,
                    round.settleSeconds);
        cpu.push_back(round.cpuSeconds);
        settle.push_back(round.settleSeconds);
    }
    std::printf("%lld repositories: median app CPU %.3f s, settled after %.2f s\n",
                static_cast<long long>(arguments.size()), median(cpu), median(settle));
    return 0;
}
