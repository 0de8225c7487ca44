// Dependency scan benchmark: what a scan costs when nothing changed.
//
//   bench_dependencies [repository paths...]   (BENCH_REPOS=N makes N, BENCH_ROUNDS=N rounds,
//                                               BENCH_KEEP=1 keeps the made repositories)
//
// Without arguments it makes 100 repositories in a temporary directory, each a small monorepo:
// a Node root with two workspace packages, a Python service with a working virtual environment
// (a hard-linked copy of one made with pip, which asks no index), node_modules and build output
// that the project search skips, and some source folders. A cold
// pass scans every repository once (the project checks run); then, per round, a warm pass
// (summary and markers cached), a pass that rediscovers the projects (markers dropped, summary
// cached) and the first-paint summaries. It prints the time per repository (median over the
// rounds) and how many project checks and child processes each pass started.

#include "BenchSupport.h"
#include "platform/ChildProcessGroups.h"
#include "services/dependencies/DependencyCache.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/dependencies/NodeProjectCheck.h"
#include "services/dependencies/ProjectMarkersCache.h"
#include "services/dependencies/PythonProjectCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::writeFile;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))));
    return false;
}

// A real environment, so that the Python check runs in full and its result can be cached; a
// broken one reads as an error and is checked again at every scan.
void addEnvironment(const QString &venvTemplate, const QString &venv)
{
    if (!QDir().mkpath(QFileInfo(venv).path())
        || !run(QStringLiteral("cp"), { QStringLiteral("-al"), venvTemplate, venv }))
        std::exit(1);
    // pip finds no candidates and prints "[]": nothing outdated, and nothing asked of a network.
    writeFile(venv + QStringLiteral("/pip.conf"), "[global]\nno-index = true\n");
    const QStringList versions
        = QDir(venv + QStringLiteral("/lib"))
              .entryList({ QStringLiteral("python3*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    if (versions.isEmpty()) {
        std::fprintf(stderr, "%s has no lib/python3*\n", qPrintable(venv));
        std::exit(1);
    }
    writeFile(venv + QStringLiteral("/lib/") + versions.first()
                  + QStringLiteral("/site-packages/requests-2.31.0.dist-info/METADATA"),
              "Metadata-Version: 2.1\nName: requests\nVersion: 2.31.0\n");
}

QString makeRepository(const QString &root, int index, const QString &venvTemplate)
{
    const QString path = QStringLiteral("%1/repo-%2").arg(root).arg(index, 3, 10, QLatin1Char('0'));
    writeFile(path + QStringLiteral("/package.json"), "{\"name\":\"root\",\"private\":true}");
    writeFile(path + QStringLiteral("/pnpm-lock.yaml"), "lockfileVersion: '9.0'\n");
    writeFile(path + QStringLiteral("/pnpm-workspace.yaml"), "packages:\n  - 'packages/*'\n");
    for (const char *package : { "ui", "core" }) {
        const QString dir = path + QStringLiteral("/packages/") + QLatin1String(package);
        writeFile(dir + QStringLiteral("/package.json"), "{\"name\":\"pkg\"}");
        for (int f = 0; f < 5; ++f)
            writeFile(dir + QStringLiteral("/src/file%1.ts").arg(f), "export {};\n");
    }
    writeFile(path + QStringLiteral("/scratch/package.json"), "{}"); // outside the workspace
    for (int m = 0; m < 20; ++m)
        writeFile(path + QStringLiteral("/node_modules/mod%1/package.json").arg(m), "{}");
    writeFile(path + QStringLiteral("/dist/package.json"), "{}");
    writeFile(path + QStringLiteral("/services/api/pyproject.toml"), "[project]\nname = \"api\"\n");
    writeFile(path + QStringLiteral("/services/api/requirements.txt"), "requests\n");
    addEnvironment(venvTemplate, path + QStringLiteral("/services/api/.venv"));
    for (int d = 0; d < 10; ++d)
        writeFile(path + QStringLiteral("/docs/section%1/index.md").arg(d), "# doc\n");
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir workspace;
    workspace.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    QStringList paths = app.arguments().mid(1);
    if (paths.isEmpty()) {
        const int count = qEnvironmentVariableIntValue("BENCH_REPOS") > 0
            ? qEnvironmentVariableIntValue("BENCH_REPOS")
            : 100;
        std::printf("Making %d repositories in %s …\n", count, qPrintable(workspace.path()));
        std::fflush(stdout);
        const QString venvTemplate = workspace.filePath(QStringLiteral("venv-template"));
        if (!run(QStringLiteral("python3"), { QStringLiteral("-m"), QStringLiteral("venv"), venvTemplate }))
            return 1;
        for (int i = 0; i < count; ++i)
            paths.append(makeRepository(workspace.path(), i, venvTemplate));
    }
    // Keep the cache file out of the user's home.
    qputenv("HOME", workspace.path().toLocal8Bit());

    // The real project checks, counted; the caches are the real classes on a file of our own.
    std::atomic<int> checks = 0;
    DependencyCache cache(workspace.filePath(QStringLiteral("dependency-cache.json")));
    std::unique_ptr<ProjectMarkersCache> markers = std::make_unique<ProjectMarkersCache>();
    const auto install = [&] {
        DependencyScanner::ScanSeams seams;
        seams.nodeCheck = [&checks](const QString &repoPath, const QString &projectPath) {
            ++checks;
            return DependencyScanner::scanNodeProject(repoPath, projectPath);
        };
        seams.pythonCheck = [&checks](const QString &repoPath, const QString &projectPath) {
            ++checks;
            return DependencyScanner::checkPythonProject(repoPath, projectPath);
        };
        seams.cache = &cache;
        seams.markersCache = markers.get();
        DependencyScanner::setScanSeamsForTesting(seams);
    };
    install();

    struct Pass
    {
        const char *name;
        std::vector<double> seconds;
        int checks = 0;
        int children = 0;
    };
    const auto timed = [&](Pass &pass, const std::function<void(const QString &)> &perRepository) {
        const int checksBefore = checks;
        const int childrenBefore = ChildProcessGroups::addedCountForTesting();
        QElapsedTimer timer;
        timer.start();
        for (const QString &path : std::as_const(paths))
            perRepository(path);
        pass.seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        pass.checks += checks - checksBefore;
        pass.children += ChildProcessGroups::addedCountForTesting() - childrenBefore;
    };

    Pass cold { "cold scan (checks run)", {}, 0, 0 };
    int projects = 0;
    // A summary with errors or unknown results is checked at every scan: the warm passes would
    // then measure checks, not the cache.
    int unsettled = 0;
    timed(cold, [&](const QString &path) {
        const DependencySummary summary = DependencyScanner::scan(path, false);
        projects += int(summary.ecosystems().size());
        unsettled += summary.hasErrors() || summary.hasUnknown() ? 1 : 0;
    });

    const int rounds
        = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 5;
    Pass warm { "warm scan", {}, 0, 0 };
    Pass rediscover { "warm, projects rediscovered", {}, 0, 0 };
    Pass initial { "first-paint summary", {}, 0, 0 };
    for (int round = 0; round < rounds; ++round) {
        timed(warm, [](const QString &path) { DependencyScanner::scan(path, false); });
        // A fresh markers cache: the tree walk and the workspace filter run again.
        markers = std::make_unique<ProjectMarkersCache>();
        install();
        timed(rediscover, [](const QString &path) { DependencyScanner::scan(path, false); });
        timed(initial, [](const QString &path) { DependencyScanner::initialSummary(path); });
    }
    cache.flush();
    DependencyScanner::setScanSeamsForTesting({});

    const double count = double(paths.size());
    std::printf("\nrepositories: %d, projects: %d (%.1f per repository), rounds: %d\n", int(paths.size()),
                projects, projects / count, rounds);
    std::printf("repositories with an error or unknown result after the cold pass: %d\n", unsettled);
    std::printf("%-30s %10s %12s %8s %10s\n", "pass", "total ms", "ms per repo", "checks", "children");
    for (const Pass *pass : { &cold, &warm, &rediscover, &initial }) {
        const double seconds = median(pass->seconds);
        std::printf("%-30s %10.2f %12.4f %8d %10d\n", pass->name, seconds * 1000, seconds * 1000 / count,
                    pass->checks, pass->children);
    }
    std::printf("(checks and children are summed over all rounds; 0 expected for every warm pass)\n");
    return 0;
}
