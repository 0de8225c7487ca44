#pragma once

#include "models/DependencyUpdate.h"
#include "services/dependencies/NodeOutdatedPackage.h"
#include "services/dependencies/NodeOutdatedReconciliation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the JSON outdated reports of npm and pnpm, and turning them into updates and hints.
namespace DependencyScanner {

// The report from its first line that starts (after spaces and tabs) with "{" or "[" to the
// end; tools print progress and warnings before it. None when no line starts so.
std::optional<QString> extractLeadingJSON(const QString &text);

// The packages of a report in npm's object form or pnpm's array form. None when the report
// holds no JSON or unreadable JSON; empty when nothing is outdated.
std::optional<QList<NodeOutdatedPackage>> parseNodeOutdatedPackages(const QString &report);

// npm's failure report {"error": {"code", "summary", "detail"}}: its summary (else its detail,
// else its code). None for any other report, also for an outdated package named "error".
std::optional<QString> nodeOutdatedErrorSummary(const QString &report);

// The names of the packages the report lists without an installed version: declared in the
// manifest but missing from node_modules, as after a fresh clone. Sorted, without duplicates.
QStringList notInstalledNodePackages(const QString &report);

// Whether the report's JSON is an empty object or array.
bool isEmptyNodeOutdatedReport(const QString &report);

// Compares each package's installed, wanted and latest versions.
NodeOutdatedReconciliation reconcileNodeOutdatedPackages(const QList<NodeOutdatedPackage> &packages);

// The first two items joined with the separator, then the separator and "+N more" for the rest:
// "a | b | +3 more".
QString abbreviatedList(const QStringList &items, const QString &separator);

// About installed packages older than the manifest wants.
std::optional<QString> nodeSyncMessage(const QStringList &syncPackages);
// About declared packages missing from node_modules: "1 declared package not installed: a. Run
// install to sync.", "3 declared packages not installed: a, b, +1 more. Run install to sync.".
std::optional<QString> nodeNotInstalledMessage(const QStringList &notInstalledPackages);
std::optional<QString> nodeConstraintLimitedMessage(const QStringList &constrainedReasons);

// The present, non-empty parts joined with " • "; none when nothing is left.
std::optional<QString> joinDependencyMessages(const QList<std::optional<QString>> &parts);

// Keeps the first update of each package, and drops it when it leads to the same or a lower
// version, unless it is blocked.
QList<DependencyUpdate> normalizedNodeUpdates(const QList<DependencyUpdate> &updates);

} // namespace DependencyScanner
