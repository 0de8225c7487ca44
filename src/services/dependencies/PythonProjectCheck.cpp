#include "services/dependencies/PythonProjectCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/OutdatedListReader.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/dependencies/ProjectPaths.h"
#include "services/dependencies/PythonInterpreterDetection.h"
#include "services/dependencies/PythonMissingRequirements.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace DependencyScanner {

namespace {

constexpr double outdatedTimeout = 90;

// pip answers "nothing outdated" (exit status 0) even when it reached no index at all, and says so
// only in its log: a page it could not fetch is logged, one it fetched is too.
bool pipLogShowsNoIndexReached(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = log.readAll();
    return text.contains("Could not fetch URL") && !text.contains("Fetched page");
}

// The result of one outdated listing, or none when the next source has to be tried.
std::optional<DependencyEcosystemResult>
readOutdatedListing(const CommandResult &listed, bool reachedNoIndex, const QString &manager,
                    const QString &projectPath, const QString &project, const QString &pythonExecutable)
{
    const QString output = listed.standardOutput.trimmed();
    if (output.isEmpty()) {
        if (listed.terminationStatus != 0 || listed.timedOut || reachedNoIndex)
            return std::nullopt;
        return DependencyEcosystemResult(DependencyEcosystem::Python, project, manager,
                                         DependencyHealth::UpToDate, {}, std::nullopt);
    }
    const std::optional<QList<DependencyUpdate>> updates
        = parseOutdatedJSON(output, DependencyEcosystem::Python);
    if (!updates || (updates->isEmpty() && reachedNoIndex))
        return std::nullopt;
    return runPythonUpdatePipeline(*updates, projectPath, project, pythonExecutable, manager);
}

// pip's list, then uv's, then the package index.
DependencyEcosystemResult outdatedResult(const QString &python, const QString &projectPath,
                                         const QString &project)
{
    QTemporaryFile pipLog(QDir(QDir::tempPath()).filePath(QStringLiteral("quorvane-pip-log-XXXXXX.txt")));
    const bool logged = pipLog.open();
    pipLog.close();
    QStringList pipArguments { QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("list"),
                               QStringLiteral("--outdated"), QStringLiteral("--format=json") };
    if (logged)
        pipArguments << QStringLiteral("--log") << pipLog.fileName();
    const CommandResult pip = runCommand(python, pipArguments, projectPath, outdatedTimeout);
    const bool pipReachedNoIndex = logged && pipLogShowsNoIndexReached(pipLog.fileName());
    if (auto result
        = readOutdatedListing(pip, pipReachedNoIndex, QStringLiteral("pip"), projectPath, project, python))
        return *result;

    if (const std::optional<QString> uv = DependencyInstaller::resolveUVExecutable()) {
        const CommandResult listed
            = runCommand(*uv,
                         { QStringLiteral("pip"), QStringLiteral("list"), QStringLiteral("--outdated"),
                           QStringLiteral("--format=json"), QStringLiteral("--python"), python },
                         projectPath, outdatedTimeout);
        if (auto result
            = readOutdatedListing(listed, false, QStringLiteral("uv"), projectPath, project, python))
            return *result;
    }

    return scanPythonProjectViaAPI(python, projectPath, project);
}

} // namespace

ProjectCheckOutcome checkPythonProject(const QString &repoPath, const QString &projectPath)
{
    const QString project = relativeProjectPath(projectPath, repoPath);
    const std::optional<QString> python = detectPythonExecutable(projectPath, repoPath);
    if (!python) {
        // An environment whose interpreter is gone is there all the same, and an install into it
        // cannot mend it.
        if (const auto broken = findBrokenPythonEnvironment(projectPath, repoPath)) {
            return DependencyEcosystemResult(DependencyEcosystem::Python, project, QStringLiteral("pip"),
                                             DependencyHealth::Error, {},
                                             broken->description() + QStringLiteral(" Recreate it to sync."));
        }
        return DependencyEcosystemResult(
            DependencyEcosystem::Python, project, QStringLiteral("pip"), DependencyHealth::SyncNeeded, {},
            QStringLiteral("No local virtualenv found (.venv/ or venv/). Install to sync."));
    }

    const DependencyEcosystemResult result = outdatedResult(*python, projectPath, project);
    // An outdated listing only covers what is installed; a requirement that never was is
    // invisible to it. That needs no index, so it holds when the index could not be reached.
    const std::optional<PythonMissingRequirements> missing = missingPythonRequirements(projectPath, *python);
    ProjectCheckOutcome outcome(missing ? withMissingPythonRequirements(result, *missing) : result);
    if (missing)
        outcome.filesRead = missing->filesRead;
    // Unknown only ever means that no index answered; the missing packages may hide that status.
    outcome.inconclusive = result.status() == DependencyHealth::Unknown;
    return outcome;
}

} // namespace DependencyScanner
