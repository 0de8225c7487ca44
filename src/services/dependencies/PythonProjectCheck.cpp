#include "services/dependencies/PythonProjectCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/OutdatedListReader.h"
#include "services/dependencies/PackageIndexAnswers.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/dependencies/ProjectFileCheck.h"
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
bool pipLogShowsNoIndexReached(const QByteArray &log)
{
    return log.contains("Could not fetch URL") && !log.contains("Fetched page");
}

QByteArray readLog(const QString &logPath)
{
    QFile log(logPath);
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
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

// pip's list, then uv's, then the package index; `answers` gets what the index that gave the
// result answered besides packages.
DependencyEcosystemResult outdatedResult(const QString &python, const QString &projectPath,
                                         const QString &project, PackageIndexAnswers &answers)
{
    QTemporaryFile pipLog(QDir(QDir::tempPath()).filePath(QStringLiteral("quorvane-pip-log-XXXXXX.txt")));
    const bool logged = pipLog.open();
    pipLog.close();
    QStringList pipArguments { QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("list"),
                               QStringLiteral("--outdated"), QStringLiteral("--format=json") };
    if (logged)
        pipArguments << QStringLiteral("--log") << pipLog.fileName();
    const CommandResult pip = runCommand(python, pipArguments, projectPath, outdatedTimeout);
    const QByteArray log = logged ? readLog(pipLog.fileName()) : QByteArray();
    const PackageIndexAnswers pipAnswers = packageIndexAnswersFromPipLog(log);
    // pip skips a package its index failed on; the server's error is the result, whatever else
    // the list holds.
    if (pipAnswers.serverError)
        return DependencyEcosystemResult(DependencyEcosystem::Python, project, QStringLiteral("pip"),
                                         DependencyHealth::Error, {}, *pipAnswers.serverError);
    // An index that gave nothing usable leaves pip's "[]" as empty as one that was not reached.
    const bool noIndexAnswer = pipLogShowsNoIndexReached(log) || pipAnswers.noUsableAnswer.has_value();
    if (auto result
        = readOutdatedListing(pip, noIndexAnswer, QStringLiteral("pip"), projectPath, project, python)) {
        answers = pipAnswers;
        return *result;
    }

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

    DependencyEcosystemResult checked = scanPythonProjectViaAPI(python, projectPath, project, &answers);
    // Nothing else knew more: what pip's index answered is the reason to show.
    if (pipAnswers.noUsableAnswer && checked.status() == DependencyHealth::Unknown)
        return DependencyEcosystemResult(DependencyEcosystem::Python, project, QStringLiteral("pip"),
                                         DependencyHealth::Unknown, {}, *pipAnswers.noUsableAnswer);
    return checked;
}

} // namespace

ProjectCheckOutcome checkPythonProject(const QString &repoPath, const QString &projectPath)
{
    const QString project = relativeProjectPath(projectPath, repoPath);
    // A FIFO or a device in a requirement file's place would hold the check scripts and pip.
    if (const std::optional<QString> problem = pythonProjectFileProblem(projectPath))
        return DependencyEcosystemResult(DependencyEcosystem::Python, project, QStringLiteral("pip"),
                                         DependencyHealth::Error, {}, *problem);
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

    PackageIndexAnswers answers;
    const DependencyEcosystemResult result = outdatedResult(*python, projectPath, project, answers);
    // An outdated listing only covers what is installed; a requirement that never was is
    // invisible to it. That needs no index, so it holds when the index could not be reached.
    const std::optional<PythonMissingRequirements> missing = missingPythonRequirements(projectPath, *python);
    ProjectCheckOutcome outcome(missing ? withMissingPythonRequirements(result, *missing) : result);
    if (missing) {
        outcome.filesRead = missing->filesRead;
        // The listing skips an installed requirement the index does not have, a private or
        // mistyped name, as if it were current.
        outcome.result = withRequirementsTheIndexLacks(outcome.result, missing->required, answers.notFound);
    }
    // Unknown only ever means that no index answered; the missing packages may hide that status.
    outcome.inconclusive = result.status() == DependencyHealth::Unknown;
    return outcome;
}

} // namespace DependencyScanner
