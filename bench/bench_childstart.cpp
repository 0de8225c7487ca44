// Child start benchmark: what starting one short child costs the calling thread.
//
//   bench_childstart [ballast MiB...]   (BENCH_RUNS=N children per size, 300 by default)
//
// For each ballast size (0, 256 and 1024 MiB without arguments) it touches that much memory, so
// the process is as large as a busy application, then starts /bin/true N times through
// ChildProcess and waits for each to finish. It prints the median and 90th percentile of the
// launch alone (start() returning), of launch plus exit, and of the whole run through the reap
// (the object's end).

#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = { 0, 256, 1024 };
    const int runs
        = qEnvironmentVariableIsSet("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 300;

    for (const long mebibytes : sizes) {
        const size_t bytes = size_t(mebibytes) * 1024 * 1024;
        std::unique_ptr<char[]> ballast(new char[std::max<size_t>(bytes, 1)]);
        std::memset(ballast.get(), 1, bytes);

        std::vector<double> launch;
        std::vector<double> total;
        std::vector<double> whole;
        for (int i = 0; i < runs; ++i) {
            const auto begin = Clock::now();
            Clock::time_point started;
            Clock::time_point ended;
            {
                ChildProcess child;
                if (!child.start(QStringLiteral("/bin/true"), {}, {})) {
                    std::fprintf(stderr, "cannot start /bin/true: %s\n", qPrintable(child.errorString()));
                    return 1;
                }
                started = Clock::now();
                child.waitForFinished(Clock::now() + std::chrono::seconds(10));
                ended = Clock::now();
            }
            // The reap and what goes with it (the guard's record of the group) count too.
            const auto reaped = Clock::now();
            launch.push_back(std::chrono::duration<double, std::micro>(started - begin).count());
            total.push_back(std::chrono::duration<double, std::micro>(ended - begin).count());
            whole.push_back(std::chrono::duration<double, std::micro>(reaped - begin).count());
        }
        std::printf("ballast %5ld MiB: launch median %7.0f us p90 %7.0f us; launch+exit median %7.0f us p90 "
                    "%7.0f us; through the reap median %7.0f us p90 %7.0f us\n",
                    mebibytes, percentile(launch, 0.5), percentile(launch, 0.9), percentile(total, 0.5),
                    percentile(total, 0.9), percentile(whole, 0.5), percentile(whole, 0.9));
        std::fflush(stdout);
    }
    return 0;
}
