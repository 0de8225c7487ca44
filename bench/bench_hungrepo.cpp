// What one hung repository costs the real app: time to the first picture and length of the
// second full scan, with and without it.
//
//   bench_hungrepo <quorvane executable>     (BENCH_REPOS=N healthy repositories, 100 by default)
//
// Makes N small repositories and one more, in the middle of the list, whose core.fsmonitor hook
// sleeps 60 s, so that every status query in it hangs. Each run starts the app offscreen in a
// throw-away HOME with a 1-minute scan interval and issues, runners and keep-awake off, and
// measures from the launch:
// - the time until the scan log holds "SCAN first picture", and the N it names;
// - the second full scan (the periodic one, 60 s after start, or right after the first when
//   that took longer): from its first git process to its last, told apart by the order in
//   which a full scan visits the repositories.
// It runs once with the hung repository and once without, and prints both.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using BenchSupport::git;
using BenchSupport::writeFile;

QString makeRepository(const QString &path)
{
    QDir().mkpath(path + QStringLiteral("/src"));
    git(path, { QStringLiteral("init"), QStringLiteral("-q") });
    writeFile(path + QStringLiteral("/src/main.txt"), "x\n");
    git(path, { QStringLiteral("add"), QStringLiteral("-A") });
    git(path, { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("c") });
    writeFile(path + QStringLiteral("/dirty.txt"), "d\n");
    return path;
}

// The git processes the app runs now: pid and the index in `repositories` of the repository
// each one works in (-C or --work-tree), -1 for others.
QList<std::pair<qint64, int>> gitChildren(qint64 pid, const QStringList &repositories)
{
    QList<std::pair<qint64, int>> found;
    for (const qint64 child : BenchSupport::childProcesses(pid)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        int index = -1;
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            if (args.at(i) == "-C" || args.at(i) == "--work-tree")
                index = int(repositories.indexOf(QString::fromUtf8(args.at(i + 1))));
        }
        found.append({ child, index });
    }
    return found;
}

struct Run
{
    double firstPicture = -1;
    int firstPictureCount = -1;
    double secondScan = -1;
    int timeouts = 0;
};

Run runOnce(const QString &executable, const QStringList &repositories)
{
    QTemporaryDir home;
    QJsonObject config = BenchSupport::scanOnlyConfig(repositories);
    config.insert(QStringLiteral("scanIntervalMinutes"), 1);
    BenchSupport::writeAppHome(home.path(), config);
    const QString scanLog = home.filePath(QStringLiteral(".config/quorvane/scan.log"));

    QProcess app;
    QElapsedTimer clock;
    clock.start();
    BenchSupport::startInHome(app, home.path(), executable, { QStringLiteral("--app-mode=regular") });
    const qint64 pid = app.processId();

    Run run;
    static const QRegularExpression firstPicture(QStringLiteral("SCAN first picture: (\\d+) repositories"));
    // A full scan visits the repositories in order: it starts when a git process of the first
    // repository follows one of a later repository, and ends with the last process before that.
    struct Scan
    {
        qint64 start = -1;
        qint64 end = -1;
    };
    QList<Scan> scans;
    QSet<qint64> seen;
    int lastIndex = -1;
    while (clock.elapsed() < 600000 && scans.size() < 3) {
        QThread::msleep(5);
        const qint64 now = clock.elapsed();
        if (run.firstPicture < 0) {
            QFile log(scanLog);
            if (log.open(QIODevice::ReadOnly)) {
                const QRegularExpressionMatch match = firstPicture.match(QString::fromUtf8(log.readAll()));
                if (match.hasMatch()) {
                    run.firstPicture = double(now) / 1000.0;
                    run.firstPictureCount = match.captured(1).toInt();
                }
            }
        }
        for (const auto &[child, index] : gitChildren(pid, repositories)) {
            if (index < 0)
                continue;
            if (!seen.contains(child) && (scans.isEmpty() || index < lastIndex)) {
                scans.append({ now, now });
                std::fprintf(stderr, "full scan %lld started after %.2f s\n",
                             static_cast<long long>(scans.size()), double(now) / 1000.0);
            }
            seen.insert(child);
            lastIndex = index;
            scans.last().end = now;
        }
    }
    if (scans.size() >= 2)
        run.secondScan = double(scans.at(1).end - scans.at(1).start) / 1000.0;
    for (qsizetype i = 0; i + 1 < scans.size(); ++i)
        std::fprintf(stderr, "full scan %lld took %.2f s\n", static_cast<long long>(i + 1),
                     double(scans.at(i).end - scans.at(i).start) / 1000.0);
    QFile log(scanLog);
    if (log.open(QIODevice::ReadOnly))
        run.timeouts = int(log.readAll().count("] TIMEOUT git "));
    BenchSupport::stop(app);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_hungrepo <quorvane executable>\n");
        return 2;
    }
    const int count = qEnvironmentVariableIntValue("BENCH_REPOS") ?: 100;

    QTemporaryDir dir;
    QStringList healthy;
    for (int i = 0; i < count; ++i)
        healthy.append(
            makeRepository(dir.filePath(QStringLiteral("repo-%1").arg(i, 3, 10, QLatin1Char('0')))));
    const QString hung = makeRepository(dir.filePath(QStringLiteral("repo-hung")));
    const QString hook = dir.filePath(QStringLiteral("fsmonitor-hook"));
    writeFile(hook, "#!/bin/sh\nexec sleep 60\n", true);
    git(hung, { QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook });
    QStringList withHung = healthy;
    withHung.insert(count / 2, hung);

    std::printf("%d repositories, then the same with one hung repository in the middle\n", count);
    const Run base = runOnce(arguments.first(), healthy);
    std::printf(
        "without: first picture after %.2f s (%d repositories), second full scan %.2f s, %d time-outs\n",
        base.firstPicture, base.firstPictureCount, base.secondScan, base.timeouts);
    std::fflush(stdout);
    const Run slow = runOnce(arguments.first(), withHung);
    std::printf(
        "with:    first picture after %.2f s (%d repositories), second full scan %.2f s, %d time-outs\n",
        slow.firstPicture, slow.firstPictureCount, slow.secondScan, slow.timeouts);
    std::printf("the hung repository adds %.2f s to the first picture and %.2f s to the second full scan\n",
                slow.firstPicture - base.firstPicture, slow.secondScan - base.secondScan);
    return 0;
}
