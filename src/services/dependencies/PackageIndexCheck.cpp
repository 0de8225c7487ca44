#include "services/dependencies/PackageIndexCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/OutdatedListReader.h"
#include "services/dependencies/PythonCheckScripts.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace DependencyScanner {

namespace {

constexpr double listTimeout = 30;
constexpr double scriptTimeout = 120;
// The script's exit status when not one lookup reached the index.
constexpr int indexUnreachableStatus = 3;

QMutex indexURLMutex;
QString indexURL = QStringLiteral("https://pypi.org");

DependencyEcosystemResult failure(const QString &project, const QString &manager, DependencyHealth status,
                                  const QString &message)
{
    return DependencyEcosystemResult(DependencyEcosystem::Python, project, manager, status, {}, message);
}

} // namespace

QString pythonPackageIndexURL()
{
    const QMutexLocker locker(&indexURLMutex);
    return indexURL;
}

void setPythonPackageIndexURL(const QString &url)
{
    const QMutexLocker locker(&indexURLMutex);
    indexURL = url.trimmed().isEmpty() ? QStringLiteral("https://pypi.org") : url.trimmed();
}

DependencyEcosystemResult scanPythonProjectViaAPI(const QString &pythonExecutable, const QString &projectPath,
                                                  const QString &project)
{
    QString manager = QStringLiteral("pip");
    CommandResult listed = runCommand(pythonExecutable,
                                      { QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("list"),
                                        QStringLiteral("--format=json") },
                                      projectPath, listTimeout);
    QString installed = listed.standardOutput.trimmed();
    if (listed.terminationStatus != 0 || listed.timedOut || installed.isEmpty()) {
        const std::optional<QString> uv = DependencyInstaller::resolveUVExecutable();
        if (!uv)
            return failure(project, manager, DependencyHealth::Error,
                           QStringLiteral("Could not list installed packages"));
        manager = QStringLiteral("uv");
        listed = runCommand(*uv,
                            { QStringLiteral("pip"), QStringLiteral("list"), QStringLiteral("--format=json"),
                              QStringLiteral("--python"), pythonExecutable },
                            projectPath, listTimeout);
        installed = listed.standardOutput.trimmed();
        if (listed.terminationStatus != 0 || listed.timedOut || installed.isEmpty())
            return failure(project, manager, DependencyHealth::Error,
                           QStringLiteral("Could not list installed packages"));
    }

    const CommandResult checked = PythonCheckScripts::run(
        pythonExecutable, PythonCheckScripts::Script::PackageIndex, installed.toUtf8(), projectPath,
        scriptTimeout, QJsonObject { { QStringLiteral("indexURL"), pythonPackageIndexURL() } });
    if (checked.timedOut)
        return failure(project, manager, DependencyHealth::Error,
                       QStringLiteral("Timeout checking PyPI for updates"));
    if (checked.terminationStatus == indexUnreachableStatus)
        return failure(project, manager, DependencyHealth::Unknown,
                       QStringLiteral("Could not reach the package index to check for updates"));
    const QString output = checked.standardOutput.trimmed();
    const std::optional<QList<DependencyUpdate>> updates
        = output.isEmpty() ? std::nullopt : parseOutdatedJSON(output, DependencyEcosystem::Python);
    if (!updates) {
        if (checked.terminationStatus != 0)
            return failure(project, manager, DependencyHealth::Error,
                           QStringLiteral("Could not check PyPI for updates"));
        return DependencyEcosystemResult(DependencyEcosystem::Python, project, manager,
                                         DependencyHealth::UpToDate, {}, std::nullopt);
    }
    return runPythonUpdatePipeline(*updates, projectPath, project, pythonExecutable, manager);
}

} // namespace DependencyScanner
