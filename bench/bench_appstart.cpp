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
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using BenchSupport::median;

struct Round
{
    double cpuSeconds = 0;
    double settleSeconds = 0;
};

Round runOnce(const QString &executable, const QStringList &repositories)
{
    QTemporaryDir home;
    BenchSupport::writeAppHome(home.path(), BenchSupport::scanOnlyConfig(repositories));

    QProcess app;
    QElapsedTimer clock;
    clock.start();
    BenchSupport::startInHome(app, home.path(), executable, { QStringLiteral("--app-mode=regular") });
    const BenchSupport::Settled settled = BenchSupport::waitUntilSettled(app.processId(), clock);
    Round round;
    round.cpuSeconds = BenchSupport::tickSeconds(settled.cpuTicks);
    round.settleSeconds = double(settled.quietSince) / 1000.0;
    BenchSupport::stop(app);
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
