#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

class QElapsedTimer;
class QProcess;

// Small helpers the benchmarks share: making test repositories, running the app in a throw-away
// home and reading its timings.
namespace BenchSupport {

// Runs git in `dir` with a fixed identity, no user or system configuration, "main" as the first
// branch and no signing; `committerDate` sets GIT_COMMITTER_DATE when given. A failure is printed
// to standard error and returns false.
bool git(const QString &dir, const QStringList &args, const QByteArray &committerDate = {});

// Writes `content` to `path`, creating its folder first; an `executable` file is made runnable
// by its owner. Stops the benchmark when the file cannot be written.
void writeFile(const QString &path, const QByteArray &content, bool executable = false);

// The environment the app runs with in a benchmark: this one, with HOME, the XDG folders and
// the runtime folder inside `home` and the offscreen platform.
QProcessEnvironment appEnvironment(const QString &home);

// A configuration for the app in its window with only scanning at work: issues, runner
// monitoring and keep-awake off.
QJsonObject scanOnlyConfig(const QStringList &repositories);

// Prepares `home` for the app: its runtime folder and `config` as its configuration file.
void writeAppHome(const QString &home, const QJsonObject &config);

// Starts `program` with the app environment of `home`, its output discarded and its errors
// passed on. Stops the benchmark when it cannot start.
void startInHome(QProcess &process, const QString &home, const QString &program,
                 const QStringList &arguments);

// Ends a process started with startInHome, by force if it is still there after 10 s.
void stop(QProcess &process);

// The processes `pid` has started that are still there (or not yet reaped).
QList<qint64> childProcesses(qint64 pid);

// utime + stime of the process itself, in clock ticks; -1 once it is gone.
long long ownCpuTicks(qint64 pid);

// Clock ticks as seconds.
double tickSeconds(long long ticks);

struct Settled
{
    long long cpuTicks = 0; // the app's own CPU time when it fell quiet
    qint64 quietSince = 0; // milliseconds on the launch clock
};

// Waits until the app `pid` has had no child and no CPU tick for 1.5 s: its first scan, watching
// included, is then over. `clock` was started at the launch. Stops the benchmark if the app ends.
Settled waitUntilSettled(qint64 pid, const QElapsedTimer &clock);

// The middle value (the upper one of an even count); `values` must not be empty.
double median(std::vector<double> values);

} // namespace BenchSupport
