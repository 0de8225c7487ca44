#include "services/dependencies/PythonMissingRequirements.h"

#include "models/JsonRead.h"
#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/PythonCheckScripts.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace DependencyScanner {

namespace {

constexpr double scriptTimeout = 20;
constexpr qsizetype longestReason = 300;

PythonMissingRequirements failed(QString reason)
{
    reason = reason.simplified();
    if (reason.size() > longestReason)
        reason = reason.left(longestReason - 1) + QChar(0x2026);
    return { {}, QStringLiteral("Could not check for missing requirements: ") + reason, {} };
}

// The last line of the script's standard error: the exception of a traceback, or the reason the
// script gave itself.
QString failureReason(const CommandResult &result)
{
    if (result.launchError)
        return *result.launchError;
    if (result.timedOut)
        return QStringLiteral("the check timed out");
    // Standard error comes without white space at its ends, so its last line is never blank.
    const QString last = result.standardError.section(QLatin1Char('\n'), -1).trimmed();
    if (!last.isEmpty())
        return last;
    return QStringLiteral("the interpreter exited with status %1").arg(result.terminationStatus);
}

} // namespace

std::optional<PythonMissingRequirements> missingPythonRequirements(const QString &projectPath,
                                                                   const QString &pythonExecutable)
{
    // What the install step installs: the requirement files, else the project itself.
    const QStringList files = pythonConstraintFiles(projectPath);
    QJsonObject input { { QStringLiteral("requirementFiles"), QJsonArray::fromStringList(files) } };
    if (files.isEmpty()) {
        const QString pyproject = QDir(projectPath).filePath(QStringLiteral("pyproject.toml"));
        if (!QFileInfo::exists(pyproject))
            return std::nullopt;
        input.insert(QStringLiteral("pyprojectFile"), pyproject);
    }
    const CommandResult result
        = PythonCheckScripts::run(pythonExecutable, PythonCheckScripts::Script::MissingRequirements,
                                  QJsonDocument(input), projectPath, scriptTimeout);
    if (result.terminationStatus != 0 || result.timedOut || result.launchError)
        return failed(failureReason(result));
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput.trimmed().toUtf8());
    PythonMissingRequirements check;
    std::optional<QStringList> read;
    std::optional<QStringList> required;
    if (!JsonRead::required(document.object(), QLatin1String("missing"), check.missing)
        || !JsonRead::optional(document.object(), QLatin1String("read"), read)
        || !JsonRead::optional(document.object(), QLatin1String("required"), required))
        return failed(QStringLiteral("the check printed no list"));
    check.required = required.value_or(QStringList());
    // The files given are read whatever the script reports; included ones are relative to the
    // directory of the file that names them.
    check.filesRead = files;
    for (const QString &path : read.value_or(QStringList()))
        check.filesRead.append(QDir::cleanPath(QDir(projectPath).absoluteFilePath(path)));
    check.filesRead.removeDuplicates();
    std::sort(check.missing.begin(), check.missing.end(), [](const QString &left, const QString &right) {
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    });
    return check;
}

std::optional<QString> pythonMissingRequirementsMessage(const QStringList &missing)
{
    if (missing.isEmpty())
        return std::nullopt;
    return QStringLiteral("Local virtualenv is missing %1 required package(s): %2. Run install to sync.")
        .arg(QString::number(missing.size()), abbreviatedList(missing, QStringLiteral(", ")));
}

DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const PythonMissingRequirements &check)
{
    const DependencyHealth status = result.status();
    if (check.failure) {
        return DependencyEcosystemResult(result.ecosystem(), result.project(), result.manager(),
                                         DependencyHealth::Error, result.updates(),
                                         joinDependencyMessages({ check.failure, result.message() }));
    }
    if (check.missing.isEmpty())
        return result;
    // Unknown only ever means that the package index could not be reached; its message says so.
    const bool needsSync = status == DependencyHealth::UpToDate || status == DependencyHealth::Unknown;
    return DependencyEcosystemResult(
        result.ecosystem(), result.project(), result.manager(),
        needsSync ? DependencyHealth::SyncNeeded : status, result.updates(),
        joinDependencyMessages({ pythonMissingRequirementsMessage(check.missing), result.message() }));
}

} // namespace DependencyScanner
