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
constexpr qsizetype longestLine = 120;

PythonMissingRequirements failed(QString reason)
{
    reason = reason.simplified();
    if (reason.size() > longestReason)
        reason = reason.left(longestReason - 1) + QChar(0x2026);
    PythonMissingRequirements check;
    check.failure = QStringLiteral("Could not check for missing requirements: ") + reason;
    return check;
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

// A file the check names, as the user finds it from the project directory.
QString shownFile(const QDir &project, const QString &path)
{
    return project.relativeFilePath(QDir::cleanPath(project.absoluteFilePath(path)));
}

// The string values of `keys` in each object of the array under `key` (an absent key is an empty
// array; a value that is absent or null gives an empty string); none unless every element is an
// object whose values for `keys` are strings, whole numbers or absent.
std::optional<QList<QStringList>> objectFields(const QJsonObject &object, QLatin1String key,
                                               const QList<QLatin1String> &keys)
{
    if (JsonRead::isAbsent(object, key))
        return QList<QStringList>();
    if (!object.value(key).isArray())
        return std::nullopt;
    QList<QStringList> rows;
    for (const QJsonValue &element : object.value(key).toArray()) {
        if (!element.isObject())
            return std::nullopt;
        QStringList row;
        for (const QLatin1String field : keys) {
            const QJsonValue value = element.toObject().value(field);
            if (value.isString())
                row.append(value.toString());
            else if (const std::optional<qint64> number = JsonRead::integer(value))
                row.append(QString::number(*number));
            else if (value.isUndefined() || value.isNull())
                row.append(QString());
            else
                return std::nullopt;
        }
        rows.append(row);
    }
    return rows;
}

// "six 1.17.0 installed, requirements.txt wants ==1.16.0" for each unmet requirement.
std::optional<QStringList> unmetTexts(const QJsonObject &object, const QDir &project)
{
    const auto rows = objectFields(
        object, QLatin1String("unmet"),
        { QLatin1String("name"), QLatin1String("installed"), QLatin1String("wants"), QLatin1String("file") });
    if (!rows)
        return std::nullopt;
    QStringList texts;
    for (const QStringList &row : *rows) {
        if (row.at(0).isEmpty() || row.at(3).isEmpty())
            return std::nullopt;
        texts.append(QStringLiteral("%1 %2 installed, %3 wants %4")
                         .arg(row.at(0), row.at(1), shownFile(project, row.at(3)), row.at(2)));
    }
    return texts;
}

// One text for each thing that "pip install" would stop at.
std::optional<QStringList> unreadableTexts(const QJsonObject &object, const QDir &project)
{
    const auto rows = objectFields(object, QLatin1String("unreadable"),
                                   { QLatin1String("file"), QLatin1String("line"), QLatin1String("text"),
                                     QLatin1String("included"), QLatin1String("reason") });
    if (!rows)
        return std::nullopt;
    QStringList texts;
    for (const QStringList &row : *rows) {
        if (row.at(0).isEmpty())
            return std::nullopt;
        QString where = shownFile(project, row.at(0));
        if (!row.at(1).isEmpty())
            where += QStringLiteral(" line ") + row.at(1);
        if (!row.at(3).isEmpty()) {
            const QString included = shownFile(project, QFileInfo(row.at(0)).dir().filePath(row.at(3)));
            texts.append(QStringLiteral("%1: %2 could not be read (%3)").arg(where, included, row.at(4)));
        } else if (!row.at(2).isEmpty()) {
            const QString line = row.at(2).size() > longestLine
                ? row.at(2).left(longestLine - 1) + QChar(0x2026)
                : row.at(2);
            texts.append(QStringLiteral("%1: \"%2\" is not a valid requirement").arg(where, line));
        } else {
            texts.append(QStringLiteral("%1 could not be read (%2)").arg(where, row.at(4)));
        }
    }
    return texts;
}

} // namespace

std::optional<PythonMissingRequirements> missingPythonRequirements(const QString &projectPath,
                                                                   const QString &pythonExecutable)
{
    // What the install step installs: the requirement files, else the project itself, and what
    // pipenv installs from a Pipfile.
    const QStringList files = pythonConstraintFiles(projectPath);
    QJsonObject input { { QStringLiteral("requirementFiles"), QJsonArray::fromStringList(files) } };
    if (files.isEmpty()) {
        const QDir project(projectPath);
        const QString pyproject = project.filePath(QStringLiteral("pyproject.toml"));
        const QString pipfile = project.filePath(QStringLiteral("Pipfile"));
        if (QFileInfo::exists(pyproject))
            input.insert(QStringLiteral("pyprojectFile"), pyproject);
        if (QFileInfo::exists(pipfile))
            input.insert(QStringLiteral("pipfile"), pipfile);
        if (input.size() == 1)
            return std::nullopt;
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
    const std::optional<QStringList> unmet = unmetTexts(document.object(), QDir(projectPath));
    const std::optional<QStringList> unreadable = unreadableTexts(document.object(), QDir(projectPath));
    if (!unmet || !unreadable)
        return failed(QStringLiteral("the check printed no list"));
    check.unmet = *unmet;
    check.unreadable = *unreadable;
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

std::optional<QString> pythonUnmetRequirementsMessage(const QStringList &unmet)
{
    if (unmet.isEmpty())
        return std::nullopt;
    return QStringLiteral("Local virtualenv does not meet %1 requirement(s): %2. Run install to sync.")
        .arg(QString::number(unmet.size()), abbreviatedList(unmet, QStringLiteral("; ")));
}

std::optional<QString> pythonUnreadableRequirementsMessage(const QStringList &unreadable)
{
    if (unreadable.isEmpty())
        return std::nullopt;
    return QStringLiteral("Could not read the requirements: ")
        + abbreviatedList(unreadable, QStringLiteral("; "));
}

DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const PythonMissingRequirements &check)
{
    const DependencyHealth status = result.status();
    // An install would stop at what it cannot read, so no sync is offered for the rest.
    const std::optional<QString> failure
        = check.failure ? check.failure : pythonUnreadableRequirementsMessage(check.unreadable);
    if (failure) {
        return DependencyEcosystemResult(result.ecosystem(), result.project(), result.manager(),
                                         DependencyHealth::Error, result.updates(),
                                         joinDependencyMessages({ failure, result.message() }));
    }
    if (check.missing.isEmpty() && check.unmet.isEmpty())
        return result;
    // Unknown only ever means that the package index could not be reached; its message says so.
    const bool needsSync = status == DependencyHealth::UpToDate || status == DependencyHealth::Unknown;
    return DependencyEcosystemResult(
        result.ecosystem(), result.project(), result.manager(),
        needsSync ? DependencyHealth::SyncNeeded : status, result.updates(),
        joinDependencyMessages({ pythonMissingRequirementsMessage(check.missing),
                                 pythonUnmetRequirementsMessage(check.unmet), result.message() }));
}

} // namespace DependencyScanner
