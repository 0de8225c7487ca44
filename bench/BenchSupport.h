#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

// Small helpers the benchmarks share: making test repositories and reading their timings.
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

// utime + stime of the process itself, in clock ticks; -1 once it is gone.
long long ownCpuTicks(qint64 pid);

// The middle value (the upper one of an even count); `values` must not be empty.
double median(std::vector<double> values);

} // namespace BenchSupport
