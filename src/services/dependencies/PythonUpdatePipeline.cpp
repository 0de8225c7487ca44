/*
 * Turns the outdated Python packages reported for a project into one ecosystem result.
 * runPythonUpdatePipeline drives the chain: it keeps only valid package names and reconciles
 * drift. It then asks the project's interpreter, through PythonCheckScripts, which updates other
 * installed distributions block, and which requirement file each package comes from. It stamps
 * those origins onto the updates and drops anything that is not an upgrade. Both script steps send
 * a JSON object in and read a JSON object back, and a failing script degrades to the unchanged
 * list or to Unknown origins instead of failing the scan.
 */
#include "services/dependencies/PythonUpdatePipeline.h"

#include "models/DependencyVersion.h"
#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/ProjectPaths.h"
#include "services/dependencies/PythonCheckScripts.h"
#include "services/dependencies/PythonRequirements.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace DependencyScanner {

namespace {

// Timeouts handed to PythonCheckScripts::run; a run that exceeds one counts as timed out and its
// step falls back as on any other failure.
constexpr double blockedScriptTimeout = 25;
constexpr double originScriptTimeout = 20;

// Yields the root object only when the whole text is valid JSON with an object at the top; an
// array, a bare value, trailing garbage or empty text give none.
std::optional<QJsonObject> parseObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QStringList pythonConstraintFiles(const QString &projectPath)
{
    QStringList files;
    const QDir dir(projectPath);
    // A fixed order keeps the scripts' file list the same on every run; missing files are skipped,
    // so a project with none of them yields an empty list.
    for (const char *name : { "requirements.txt", "requirements-dev.txt", "requirements-housekeeping.txt" }) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            files.append(path);
    }
    return files;
}

BlockedPythonUpdates markBlockedPythonUpdates(const QList<DependencyUpdate> &updates,
                                              const QString &projectPath, const QString &pythonExecutable)
{
    // With nothing to check the script is not started at all.
    if (updates.isEmpty())
        return { updates, {} };
    QJsonArray candidates;
    for (const DependencyUpdate &update : updates) {
        candidates.append(QJsonObject { { QStringLiteral("package"), update.package() },
                                        { QStringLiteral("latest"), update.latestVersion() } });
    }
    const QJsonObject input { { QStringLiteral("candidates"), candidates },
                              { QStringLiteral("requirementFiles"),
                                QJsonArray::fromStringList(pythonConstraintFiles(projectPath)) } };
    const CommandResult result
        = PythonCheckScripts::run(pythonExecutable, PythonCheckScripts::Script::BlockedUpdates,
                                  QJsonDocument(input), projectPath, blockedScriptTimeout);
    // A non-zero exit, a timeout or blank output counts as nothing blocked, so the updates pass
    // through unchanged with no reasons.
    if (result.terminationStatus != 0 || result.timedOut || result.standardOutput.trimmed().isEmpty())
        return { updates, {} };
    const std::optional<QHash<QString, QString>> blocked
        = parsePythonBlockedPackagesJSON(result.standardOutput);
    if (!blocked)
        return { updates, {} };

    BlockedPythonUpdates marked;
    for (const DependencyUpdate &update : updates) {
        // Both sides are compared as normalised names, because parsePythonBlockedPackagesJSON
        // already normalised the script's keys.
        if (blocked->contains(normalizedPythonPackageName(update.package()))) {
            // Rebuilt as Blocked with origin Unknown; the origin is replaced later, when
            // applyPythonUpdateOrigins rebuilds every update.
            marked.updates.append(DependencyUpdate(
                update.ecosystem(), update.package(), update.currentVersion(), update.latestVersion(),
                DependencyUpdateType::Blocked, DependencyUpdateOrigin::Unknown));
        } else {
            marked.updates.append(update);
        }
    }
    // Passing through a set drops repeated reasons, and sorting makes the message independent of
    // hash order.
    const QList<QString> reasons = blocked->values();
    marked.blockedReasons = QSet<QString>(reasons.cbegin(), reasons.cend()).values();
    std::sort(marked.blockedReasons.begin(), marked.blockedReasons.end());
    return marked;
}

std::optional<QHash<QString, QString>> parsePythonBlockedPackagesJSON(const QString &text)
{
    const std::optional<QJsonObject> object = parseObject(text);
    if (!object || !object->value(QLatin1String("blocked")).isArray())
        return std::nullopt;
    const QJsonArray blocked = object->value(QLatin1String("blocked")).toArray();
    // This first pass rejects the whole result if any element is not an object, while the loop
    // below only skips single entries whose fields are not all strings.
    for (const QJsonValue &element : blocked) {
        if (!element.isObject())
            return std::nullopt;
    }
    QHash<QString, QString> map;
    for (const QJsonValue &element : blocked) {
        const QJsonObject entry = element.toObject();
        const QJsonValue package = entry.value(QLatin1String("package"));
        const QJsonValue latest = entry.value(QLatin1String("latest"));
        const QJsonValue reason = entry.value(QLatin1String("reason"));
        if (!package.isString() || !latest.isString() || !reason.isString())
            continue;
        // Example: {"package":"Foo","latest":"2.0","reason":"bar needs <2"} is stored under Foo's
        // normalised name as "Foo==2.0 blocked: bar needs <2"; a later entry with the same
        // normalised name replaces an earlier one.
        map.insert(normalizedPythonPackageName(package.toString()),
                   package.toString() + QStringLiteral("==") + latest.toString()
                       + QStringLiteral(" blocked: ") + reason.toString());
    }
    return map;
}

QHash<QString, DependencyUpdateOrigin> classifyPythonUpdateOrigins(const QList<DependencyUpdate> &updates,
                                                                   const QString &projectPath,
                                                                   const QString &pythonExecutable)
{
    QHash<QString, DependencyUpdateOrigin> origins;
    if (updates.isEmpty())
        return origins;
    const QStringList files = pythonConstraintFiles(projectPath);
    // Without any requirement file no manifest can list a package, so every update is VenvOnly and
    // the script is not run.
    if (files.isEmpty()) {
        for (const DependencyUpdate &update : updates)
            origins.insert(normalizedPythonPackageName(update.package()), DependencyUpdateOrigin::VenvOnly);
        return origins;
    }
    QStringList packages;
    for (const DependencyUpdate &update : updates)
        packages.append(update.package());
    const QJsonObject input { { QStringLiteral("packages"), QJsonArray::fromStringList(packages) },
                              { QStringLiteral("requirementFiles"), QJsonArray::fromStringList(files) } };
    const CommandResult result
        = PythonCheckScripts::run(pythonExecutable, PythonCheckScripts::Script::UpdateOrigins,
                                  QJsonDocument(input), projectPath, originScriptTimeout);
    // A failed run leaves the map empty, which applyPythonUpdateOrigins turns into Unknown for
    // every update; unparsable output falls back to the same empty map.
    if (result.terminationStatus != 0 || result.timedOut)
        return origins;
    return parsePythonOriginMapJSON(result.standardOutput).value_or(origins);
}

std::optional<QHash<QString, DependencyUpdateOrigin>> parsePythonOriginMapJSON(const QString &text)
{
    const std::optional<QJsonObject> object = parseObject(text);
    if (!object)
        return std::nullopt;
    QHash<QString, DependencyUpdateOrigin> origins;
    // Keys are kept exactly as the script sent them, while applyPythonUpdateOrigins looks them up
    // by normalised name, so only keys sent already normalised can match.
    for (auto it = object->begin(); it != object->end(); ++it) {
        // One non-string value rejects the whole map, not just that entry.
        if (!it.value().isString())
            return std::nullopt;
        const QString word = it.value().toString();
        // Unrecognised words stay Unknown: {"a":"manifestDirect","b":"other"} gives a ->
        // ManifestDirect and b -> Unknown.
        DependencyUpdateOrigin origin = DependencyUpdateOrigin::Unknown;
        if (word == QLatin1String("manifestDirect"))
            origin = DependencyUpdateOrigin::ManifestDirect;
        else if (word == QLatin1String("manifestTransitive"))
            origin = DependencyUpdateOrigin::ManifestTransitive;
        else if (word == QLatin1String("venvOnly"))
            origin = DependencyUpdateOrigin::VenvOnly;
        origins.insert(it.key(), origin);
    }
    return origins;
}

QList<DependencyUpdate> applyPythonUpdateOrigins(const QList<DependencyUpdate> &updates,
                                                 const QHash<QString, DependencyUpdateOrigin> &origins)
{
    QList<DependencyUpdate> applied;
    applied.reserve(updates.size());
    for (const DependencyUpdate &update : updates) {
        // Order and update type are kept, so Blocked survives; only the origin comes from the map,
        // and a package missing from it gets Unknown.
        applied.append(DependencyUpdate(
            update.ecosystem(), update.package(), update.currentVersion(), update.latestVersion(),
            update.updateType(),
            origins.value(normalizedPythonPackageName(update.package()), DependencyUpdateOrigin::Unknown)));
    }
    return applied;
}

QList<DependencyUpdate> normalizedPythonUpdates(const QList<DependencyUpdate> &updates)
{
    QList<DependencyUpdate> kept;
    for (const DependencyUpdate &update : updates) {
        // Example: with current 2.0, a latest of 2.0 or 1.9 is dropped, while current 1.9 with
        // latest 2.0 is kept. Identical texts are caught before the version comparison runs.
        if (update.currentVersion() == update.latestVersion()
            || DependencyVersion::isVersionLowerThan(update.latestVersion(), update.currentVersion()))
            continue;
        kept.append(update);
    }
    return kept;
}

std::optional<QString> pythonBlockedUpdatesMessage(const QStringList &blockedReasons)
{
    if (blockedReasons.isEmpty())
        return std::nullopt;
    // The count is of distinct reason lines; with two reasons the text begins "2 update(s) blocked
    // by constraints: " and the list follows, abbreviated, with " | " between items.
    return QString::number(blockedReasons.size()) + QStringLiteral(" update(s) blocked by constraints: ")
        + abbreviatedList(blockedReasons, QStringLiteral(" | "));
}

std::optional<QString> pythonCompositeMessage(int driftedPackages, const QStringList &blockedReasons,
                                              const QList<DependencyUpdate> &updates)
{
    return joinDependencyMessages({ pythonManifestDriftMessage(driftedPackages, updates),
                                    pythonBlockedUpdatesMessage(blockedReasons) });
}

DependencyEcosystemResult runPythonUpdatePipeline(const QList<DependencyUpdate> &updates,
                                                  const QString &projectPath, const QString &project,
                                                  const QString &pythonExecutable, const QString &manager)
{
    QList<DependencyUpdate> named;
    // Filtering happens before any step, so neither the later stages nor the scripts ever receive
    // an invalid name.
    std::copy_if(updates.cbegin(), updates.cend(), std::back_inserter(named),
                 [](const DependencyUpdate &update) { return isValidPythonPackageName(update.package()); });
    const PythonDriftResult drift = reconcilePythonUpdates(named, projectPath);
    // Each step consumes the previous step's list; normalisation runs last, so it filters the
    // updates as rebuilt by the blocked and origin steps.
    const BlockedPythonUpdates blocked
        = markBlockedPythonUpdates(drift.updates, projectPath, pythonExecutable);
    const QHash<QString, DependencyUpdateOrigin> origins
        = classifyPythonUpdateOrigins(blocked.updates, projectPath, pythonExecutable);
    const QList<DependencyUpdate> final
        = normalizedPythonUpdates(applyPythonUpdateOrigins(blocked.updates, origins));

    // No update left gives UpToDate; if every remaining update is Blocked or Constrained the
    // status is Constraints, otherwise UpdatesAvailable. For example, one Blocked update plus one
    // ordinary update gives UpdatesAvailable.
    DependencyHealth status = DependencyHealth::UpToDate;
    if (!final.isEmpty()) {
        const bool actionable = std::any_of(final.cbegin(), final.cend(), [](const DependencyUpdate &update) {
            return update.updateType() != DependencyUpdateType::Blocked
                && update.updateType() != DependencyUpdateType::Constrained;
        });
        status = actionable ? DependencyHealth::UpdatesAvailable : DependencyHealth::Constraints;
    }
    return DependencyEcosystemResult(
        DependencyEcosystem::Python, project, manager, status, final,
        pythonCompositeMessage(drift.driftedPackages, blocked.blockedReasons, final));
}

} // namespace DependencyScanner
