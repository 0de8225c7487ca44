// Overhead of the process runners: runs of a trivial command through GitCommand (and runCommand)
// against a bare posix_spawn + waitpid loop of the same command with the same arguments and
// environment. Rounds alternate between the two so that drift of the machine hits both alike;
// the medians of the rounds are compared.
//
// Usage: bench_runner [runs per round = 200] [rounds = 9]

#include "BenchSupport.h"
#include "models/HomePath.h"
#include "services/core/CommandRunner.h"
#include "services/core/GitCommand.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using BenchSupport::median;

using Clock = std::chrono::steady_clock;

// Limit on the ratio of runner median to bare median; a comparison above it prints "OVER 1.15" and
// makes main exit with 1.
constexpr double Bound = 1.15;

// posix_spawn + waitpid of `argv` with `env`, output to /dev/null; returns the exit status.
int bareRun(const std::vector<std::string> &argv, const std::vector<std::string> &env, int devNull)
{
    // The pointers point into the caller's strings, so `argv` and `env` must outlive the spawn;
    // const_cast only fits posix_spawn's char *const[] parameters, which it does not write
    // through.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : env)
        envp.push_back(const_cast<char *>(entry.c_str()));
    // posix_spawn needs both arrays to end with a null pointer.
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto 1 and 2 clears close-on-exec on those copies, so the child keeps its output on
    // /dev/null even though `devNull` itself is opened O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so args[0] must be a full path; it returns an error number
    // rather than setting errno.
    const int result = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, as a failed spawn does, so callers that compare with 0
    // count both as failed runs.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Microseconds per run of `body`, one value per round.
double timeRound(int runs, const std::function<bool()> &body)
{
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (!body()) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(2);
        }
    }
    // Average over the round, e.g. 200 runs in 0.3 s give 1500 us per run.
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

bool compare(const char *name, int runs, int rounds, const std::function<bool()> &bare,
             const std::function<bool()> &runner)
{
    // Warm-up with a tenth of the runs, at least one (runs = 5 gives 5 / 10 = 0, raised to 1),
    // whose times are discarded.
    timeRound(std::max(1, runs / 10), bare);
    timeRound(std::max(1, runs / 10), runner);
    std::vector<double> bareTimes;
    std::vector<double> runnerTimes;
    // Bare and runner alternate inside every round rather than running as two separate blocks.
    for (int round = 0; round < rounds; ++round) {
        bareTimes.push_back(timeRound(runs, bare));
        runnerTimes.push_back(timeRound(runs, runner));
    }
    const double bareMedian = median(bareTimes);
    const double runnerMedian = median(runnerTimes);
    // E.g. a bare median of 1000 us and a runner median of 1120 us give 1.12, which passes; 1160
    // us would fail.
    const double ratio = runnerMedian / bareMedian;
    std::printf("%-34s bare %8.1f us/run   runner %8.1f us/run   ratio %.3f  %s\n", name, bareMedian,
                runnerMedian, ratio, ratio <= Bound ? "ok" : "OVER 1.15");
    return ratio <= Bound;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    // Opened once and shared by every bareRun; the descriptor is never closed before exit.
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);

    const std::string home = HomePath::home().toStdString();
    const std::vector<std::string> gitEnv {
        "HOME=" + home, "GIT_TERMINAL_PROMPT=0", "GIT_OPTIONAL_LOCKS=0", "LC_ALL=C",
        "PATH=/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/homebrew/bin"
    };
    const std::vector<std::string> toolEnv {
        "HOME=" + home,
        "PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:" + home + "/.local/bin",
        "LC_ALL=C", "CI=true", "COREPACK_ENABLE_NETWORK=0"
    };
    const QString cwd = QDir::currentPath();
    const QStringList version { QStringLiteral("--version") };

    std::printf("%d runs per round, %d rounds, medians of the rounds\n", runs, rounds);
    bool ok = true;

    ok &= compare(
        "GitCommand: git --version", runs, rounds,
        [&] {
            return bareRun({ "/usr/bin/git", "--version" }, gitEnv, devNull) == 0;
        },
        [&] { return GitCommand::run(version, cwd, version, 15, false).has_value(); });

    // With /bin/true in place of git, the child does almost nothing, so the time left is mostly
    // the runner's own cost; it ignores "--version" and exits 0.
    GitCommand::setExecutableForTesting(QStringLiteral("/bin/true"));
    ok &= compare(
        "GitCommand: /bin/true --version", runs, rounds,
        [&] {
            return bareRun({ "/bin/true", "--version" }, gitEnv, devNull) == 0;
        },
        [&] { return GitCommand::run(version, cwd, version, 15, true).has_value(); });
    // Reset here so that the later comparison and any other GitCommand use see the normal
    // executable again.
    GitCommand::setExecutableForTesting(QString());

    ok &= compare(
        "runCommand: /bin/true", runs, rounds,
        [&] { return bareRun({ "/bin/true" }, toolEnv, devNull) == 0; },
        [&] { return runCommand(QStringLiteral("/bin/true"), {}, cwd, 15).terminationStatus == 0; });

    // Exits 1 when any comparison exceeds Bound; a failed run has already exited with 2 inside
    // timeRound.
    return ok ? 0 : 1;
}
