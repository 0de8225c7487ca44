#include "services/dependencies/PythonMissingRequirements.h"

#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/PythonCheckScripts.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace DependencyScanner {

namespace {

constexpr double scriptTimeout = 20;

} // namespace

std::optional<QStringList> missingPythonRequirements(const QString &projectPath,
                                                     const QString &pythonExecutable)
{
    const QStringList files = pythonConstraintFiles(projectPath);
    if (files.isEmpty())
        return std::nullopt;
    const QJsonObject input { { QStringLiteral("requirementFiles"), QJsonArray::fromStringList(files) } };
    const CommandResult result
        = PythonCheckScripts::run(pythonExecutable, PythonCheckScripts::Script::MissingRequirements,
                                  QJsonDocument(input), projectPath, scriptTimeout);
    if (result.terminationStatus != 0 || result.timedOut || result.launchError)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput.trimmed().toUtf8());
    if (!document.isArray())
        return std::nullopt;
    QStringList missing;
    for (const QJsonValue &name : document.array()) {
        if (!name.isString())
            return std::nullopt;
        missing.append(name.toString());
    }
    std::sort(missing.begin(), missing.end(), [](const QString &left, const QString &right) {
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    });
    return missing;
}

std::optional<QString> pythonMissingRequirementsMessage(const QStringList &missing)
{
    if (missing.isEmpty())
        return std::nullopt;
    QString names = missing.mid(0, 2).join(QStringLiteral(", "));
    if (missing.size() > 2)
        names += QStringLiteral(", +%1 more").arg(missing.size() - 2);
    return QStringLiteral("Local virtualenv is missing %1 required package(s): %2. Run install to sync.")
        .arg(QString::number(missing.size()), names);
}

DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const QStringList &missing)
{
    const DependencyHealth status = result.status();
    if (missing.isEmpty()
        || (status != DependencyHealth::UpToDate && status != DependencyHealth::UpdatesAvailable
            && status != DependencyHealth::Constraints))
        return result;
    return DependencyEcosystemResult(
        result.ecosystem(), result.project(), result.manager(),
        status == DependencyHealth::UpToDate ? DependencyHealth::SyncNeeded : status, result.updates(),
        joinDependencyMessages({ pythonMissingRequirementsMessage(missing), result.message() }));
}

} // namespace DependencyScanner
