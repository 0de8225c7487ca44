/*
 * Holds the package index's base address and runs the Python check that asks that index directly.
 * The address is one global guarded by a mutex, and scanPythonProjectViaAPI reads it once per run
 * to pass to the package-index script. A run first lists the installed packages as JSON with pip,
 * falling back to uv. It then gives that list to the script and turns the script's special exit
 * statuses into messages. The updates it reports go on to the Python update pipeline.
 */
#include "services/dependencies/PackageIndexCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/OutdatedListReader.h"
#include "services/dependencies/ProjectPaths.h"
#include "services/dependencies/PythonCheckScripts.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace DependencyScanner {

namespace {

// Listing gets a shorter limit than the script, which asks the index about each installed package
// in turn.
constexpr double listTimeout = 30;
constexpr double scriptTimeout = 120;
// The script's exit statuses when not one lookup reached the index, when the index answered
// them with error statuses only, and when it answered them with something that is no package's
// JSON (a login page, an error in JSON).
constexpr int indexUnreachableStatus = 3;
constexpr int indexRefusedStatus = 4;
constexpr int indexUnusableStatus = 5;
constexpr qsizetype longestAnswerPart = 300;

// Guards indexURL, which the setter and each scan may reach from different threads.
QMutex indexURLMutex;
QString indexURL = QStringLiteral("https://pypi.org");

DependencyEcosystemResult failure(const QString &project, const QString &manager, DependencyHealth status,
                                  const QString &message)
{
    return DependencyEcosystemResult(DependencyEcosystem::Python, project, manager, status, {}, message);
}

// Says which address the index answered with which status, so a wrong base address can be mended.
QString refusedMessage(const QString &output)
{
    const QJsonObject answer = QJsonDocument::fromJson(output.toUtf8()).object();
    // simplified() folds line breaks and runs of spaces in the script's output into single spaces,
    // so the message stays on one line.
    QString url = answer.value(QLatin1String("url")).toString().simplified();
    QString status = answer.value(QLatin1String("status")).toString().simplified();
    // Missing or non-string fields, or output that is not a JSON object, give the general message.
    if (url.isEmpty() || status.isEmpty())
        return QStringLiteral(
            "The package index answered no lookup with a package; check pythonPackageIndexURL");
    // Each part is cut to 300 characters, so a long address or status cannot swell the message.
    url.truncate(longestAnswerPart);
    status.truncate(longestAnswerPart);
    // A server error is the server's, not the address's.
    if (status.startsWith(QLatin1Char('5')))
        return QStringLiteral("The package index answered %1 for %2").arg(status, url);
    return QStringLiteral("The package index answered %1 for %2; check pythonPackageIndexURL")
        .arg(status, url);
}

// Builds the message from the script's url and reason fields, each cut to 300 characters.
// packageIndexNoUsableAnswerMessage then simplifies and cuts the joined reason again.
QString unusableMessage(const QString &output)
{
    const QJsonObject answer = QJsonDocument::fromJson(output.toUtf8()).object();
    const QString url = answer.value(QLatin1String("url")).toString().simplified().left(longestAnswerPart);
    const QString reason
        = answer.value(QLatin1String("reason")).toString().simplified().left(longestAnswerPart);
    if (url.isEmpty() || reason.isEmpty())
        return packageIndexNoUsableAnswerMessage(QStringLiteral("no lookup was answered with a package"));
    return packageIndexNoUsableAnswerMessage(url + QStringLiteral(" answered ") + reason);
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
    // A blank or whitespace-only address restores the default, so a check always has a base to
    // ask. Any other address is stored trimmed.
    indexURL = url.trimmed().isEmpty() ? QStringLiteral("https://pypi.org") : url.trimmed();
}

DependencyEcosystemResult scanPythonProjectViaAPI(const QString &pythonExecutable, const QString &projectPath,
                                                  const QString &project, PackageIndexAnswers *answers)
{
    QString manager = QStringLiteral("pip");
    CommandResult listed = runCommand(pythonExecutable,
                                      { QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("list"),
                                        QStringLiteral("--format=json") },
                                      projectPath, listTimeout);
    QString installed = listed.standardOutput.trimmed();
    // A pip listing that fails, times out or prints nothing switches to uv, pointed at the same
    // interpreter. The manager name changes with it, so the result names the tool that did the
    // listing.
    if (listed.terminationStatus != 0 || listed.timedOut || installed.isEmpty()) {
        const std::optional<QString> uv = DependencyInstaller::resolveUVExecutable();
        // When no uv is found, the error still names pip.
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

    // The base address is read here, under the mutex, once per scan, so a change made during a
    // scan affects only later scans.
    const CommandResult checked = PythonCheckScripts::run(
        pythonExecutable, PythonCheckScripts::Script::PackageIndex, installed.toUtf8(), projectPath,
        scriptTimeout, QJsonObject { { QStringLiteral("indexURL"), pythonPackageIndexURL() } });
    // The timeout is tested before the exit status, because a script that was stopped says nothing
    // about the index.
    if (checked.timedOut)
        return failure(project, manager, DependencyHealth::Error,
                       QStringLiteral("Timeout checking PyPI for updates"));
    const QString output = checked.standardOutput.trimmed();
    // Unreachable and unusable answers give unknown, as nothing was learned about the packages.
    // Refused answers give error, with the address and status named.
    if (checked.terminationStatus == indexUnreachableStatus)
        return failure(project, manager, DependencyHealth::Unknown,
                       QStringLiteral("Could not reach the package index to check for updates"));
    if (checked.terminationStatus == indexRefusedStatus)
        return failure(project, manager, DependencyHealth::Error, refusedMessage(output));
    if (checked.terminationStatus == indexUnusableStatus)
        return failure(project, manager, DependencyHealth::Unknown, unusableMessage(output));
    const QJsonObject answer = QJsonDocument::fromJson(output.toUtf8()).object();
    const QJsonValue updateList = answer.value(QLatin1String("updates"));
    // The updates array is serialised back to text so the shared outdated-list reader handles it.
    // A missing or non-array field gives none.
    const std::optional<QList<DependencyUpdate>> updates = updateList.isArray()
        ? parseOutdatedJSON(
            QString::fromUtf8(QJsonDocument(updateList.toArray()).toJson(QJsonDocument::Compact)),
            DependencyEcosystem::Python)
        : std::nullopt;
    // Not-found names are collected only when the updates parsed, and they are appended to
    // whatever the answers already hold.
    if (updates && answers) {
        for (const QJsonValue &name : answer.value(QLatin1String("notFound")).toArray()) {
            if (name.isString())
                answers->notFound.append(normalizedPythonPackageName(name.toString()));
        }
    }
    // Output that is not the script's answer tells nothing about updates, whatever the status.
    if (!updates)
        return failure(project, manager, DependencyHealth::Error,
                       QStringLiteral("Could not check PyPI for updates"));
    // The pipeline gets the manager that actually listed the packages, pip or uv.
    return runPythonUpdatePipeline(*updates, projectPath, project, pythonExecutable, manager);
}

} // namespace DependencyScanner
