#pragma once

#include "models/DependencyEcosystemResult.h"
#include "models/DependencyUpdate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// The outdated list after the blocked step, with one reason line per blocked package.
struct BlockedPythonUpdates
{
    QList<DependencyUpdate> updates;
    QStringList blockedReasons;
};

// requirements.txt, requirements-dev.txt and requirements-housekeeping.txt of the project, those
// that exist, in that order.
QStringList pythonConstraintFiles(const QString &projectPath);

// Asks the project's interpreter which updates another installed distribution does not allow and
// marks them blocked. Any failure of the script leaves the updates as they were, with no reasons.
BlockedPythonUpdates markBlockedPythonUpdates(const QList<DependencyUpdate> &updates,
                                              const QString &projectPath, const QString &pythonExecutable);

// The blocked-updates script's output as normalised name -> "package==latest blocked: reason".
std::optional<QHash<QString, QString>> parsePythonBlockedPackagesJSON(const QString &text);

// Where each update comes from, by normalised name; empty when the script fails.
QHash<QString, DependencyUpdateOrigin> classifyPythonUpdateOrigins(const QList<DependencyUpdate> &updates,
                                                                   const QString &projectPath,
                                                                   const QString &pythonExecutable);

// The update-origin script's output; none unless it is an object of strings.
std::optional<QHash<QString, DependencyUpdateOrigin>> parsePythonOriginMapJSON(const QString &text);

QList<DependencyUpdate> applyPythonUpdateOrigins(const QList<DependencyUpdate> &updates,
                                                 const QHash<QString, DependencyUpdateOrigin> &origins);

// Drops updates whose versions are equal, or whose newer version is lower than the installed one.
QList<DependencyUpdate> normalizedPythonUpdates(const QList<DependencyUpdate> &updates);

std::optional<QString> pythonBlockedUpdatesMessage(const QStringList &blockedReasons);

// The drift message and the blocked message, joined with " • ".
std::optional<QString> pythonCompositeMessage(int driftedPackages, const QStringList &blockedReasons,
                                              const QList<DependencyUpdate> &updates);

// The one chain every outdated Python list goes through: drift, blocked, origins, normalisation,
// then status and message. Updates whose package name is not a valid Python name are dropped
// first, so no such name can ever reach an install command line.
DependencyEcosystemResult runPythonUpdatePipeline(const QList<DependencyUpdate> &updates,
                                                  const QString &projectPath, const QString &project,
                                                  const QString &pythonExecutable, const QString &manager);

} // namespace DependencyScanner
