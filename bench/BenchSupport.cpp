/*
 * Provides the shared plumbing for the benchmarks: running git with a fixed identity, writing
 * files, preparing a private home and environment for the app, starting and stopping it, and
 * reading /proc to see when it has fallen quiet. The expected order is writeAppHome, then
 * startInHome with the same home, then waitUntilSettled on the started pid with a clock started
 * before the launch, then stop. waitUntilSettled combines ownCpuTicks and childProcesses, and
 * median reduces the per-round numbers.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace BenchSupport {

bool git(const QString &dir, const QStringList &args, const QByteArray &committerDate)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing the global config at /dev/null and disabling the system one keeps the user's
    // aliases, hooks and defaults from changing what the benchmark measures.
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Bench"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("bench@quorvane.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Bench"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("bench@quorvane.invalid"));
    // With an empty date git stamps commits with the current time.
    if (!committerDate.isEmpty())
        env.insert(QStringLiteral("GIT_COMMITTER_DATE"), QString::fromLatin1(committerDate));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    // The -c options come before `args`, so they apply to whichever subcommand is run.
    process.start(QStringLiteral("git"),
                  QStringList { QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main"),
                                QStringLiteral("-c"), QStringLiteral("commit.gpgsign=false") }
                      + args);
    process.waitForFinished(-1);
    // A crash and a non-zero exit both count as failure, and both print git's standard error.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    std::fprintf(stderr, "git %s failed in %s: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                 qPrintable(dir), process.readAllStandardError().constData());
    return false;
}

void writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write is treated as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    // Permissions are set after close and grant the owner only read, write and execute; group and
    // other bits are cleared.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment appEnvironment(const QString &home)
{
    const QDir dir(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    // Offscreen lets the app run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QJsonObject scanOnlyConfig(const QStringList &repositories)
{
    return {
        { QStringLiteral("repoPaths"), QJsonArray::fromStringList(repositories) },
        { QStringLiteral("appMode"), QStringLiteral("regular") },
        { QStringLiteral("keepAwakeOnLaunch"), false },
        { QStringLiteral("showIssues"), false },
        { QStringLiteral("showRunnerMonitoring"), false },
    };
}

void writeAppHome(const QString &home, const QJsonObject &config)
{
    // Qt wants the runtime folder private to its owner.
    const QString runtime = QDir(home).filePath(QStringLiteral("run"));
    // This must be the same folder that appEnvironment sets as XDG_RUNTIME_DIR; the permissions
    // leave only the owner's read, write and execute bits.
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The file lands under the .config folder that appEnvironment sets as XDG_CONFIG_HOME.
    writeFile(QDir(home).filePath(QStringLiteral(".config/quorvane/config.json")),
              QJsonDocument(config).toJson());
}

void startInHome(QProcess &process, const QString &home, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(appEnvironment(home));
    // Errors stay visible in the benchmark's output while the app's standard output is thrown
    // away.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
}

void stop(QProcess &process)
{
    process.terminate();
    // The process gets 10 s to end after the termination request before it is killed.
    if (!process.waitForFinished(10000))
        process.kill();
}

QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> result;
    // Each thread has its own children file, so reading every task collects the children of all
    // threads; unreadable entries are skipped.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QLatin1String("/children")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : file.readAll().split(' ')) {
            // The file separates pids with blanks and ends with one, so empty pieces are dropped.
            if (!child.trimmed().isEmpty())
                result.append(child.trimmed().toLongLong());
        }
    }
    return result;
}

long long ownCpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; the fields we need follow its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

double tickSeconds(long long ticks)
{
    // With a typical rate of 100 ticks per second, 250 ticks gives 2.5 s.
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

Settled waitUntilSettled(qint64 pid, const QElapsedTimer &clock)
{
    long long ticks = ownCpuTicks(pid);
    qint64 quietSince = -1;
    while (true) {
        // Any CPU tick or any live child restarts the quiet window. quietSince records when the
        // first quiet poll happened, so the reported time excludes the 1.5 s wait. For example,
        // quiet from 4200 ms means the function returns at about 5700 ms with quietSince 4200.
        QThread::msleep(100);
        const long long now = ownCpuTicks(pid);
        // Once stat cannot be read, the process is gone.
        if (now < 0)
            qFatal("the app ended on its own");
        if (now != ticks || !childProcesses(pid).isEmpty()) {
            ticks = now;
            quietSince = -1;
            continue;
        }
        if (quietSince < 0)
            quietSince = clock.elapsed();
        else if (clock.elapsed() - quietSince >= 1500)
            return { ticks, quietSince };
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For four values this takes index 2, the upper of the two middle values. An empty vector
    // makes at() throw.
    return values.at(values.size() / 2);
}

} // namespace BenchSupport
