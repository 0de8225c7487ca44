#include "services/dependencies/NodeProjectCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/ExpoCompatibilityCheck.h"
#include "services/dependencies/InstallFailureCause.h"
#include "services/dependencies/NodeManagerDetection.h"
#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/NodePackageManifest.h"
#include "services/dependencies/ProjectFileCheck.h"
#include "services/dependencies/ProjectPaths.h"

#include <algorithm>

namespace DependencyScanner {

namespace {

QString failureText(const CommandResult &run)
{
    if (!run.standardError.isEmpty())
        return run.standardError;
    return QStringLiteral("Command failed (%1)").arg(run.terminationStatus);
}

} // namespace

DependencyEcosystemResult scanNodeProject(const QString &repoPath, const QString &projectPath)
{
    return scanNodeProject(repoPath, projectPath, NodeCheckTiming());
}

DependencyEcosystemResult scanNodeProject(const QString &repoPath, const QString &projectPath,
                                          const NodeCheckTiming &timing)
{
    const QString project = relativeProjectPath(projectPath, repoPath);
    QString manager = detectNodeManager(projectPath);
    // Workspace members are installed, and so checked, by the workspace's pnpm.
    if (manager != QLatin1String("pnpm") && project != QLatin1String(".")
        && DependencyInstaller::isInsidePnpmWorkspace(repoPath))
        manager = QStringLiteral("pnpm");

    const auto outcome = [&](DependencyHealth status, const QString &message) {
        return DependencyEcosystemResult(DependencyEcosystem::Node, project, manager, status, {}, message);
    };
    const NodeOutdatedInvocation invocation = nodeOutdatedInvocation(manager, repoPath, projectPath, project);
    // A FIFO or a device in a manifest's place would hold the tool, or feed it, without end.
    if (const std::optional<QString> problem = nodeProjectFileProblem(projectPath, invocation.cwd))
        return outcome(DependencyHealth::Error, *problem);
    if (manager == QLatin1String("yarn"))
        return outcome(DependencyHealth::Unknown, QStringLiteral("Yarn support is not implemented yet"));
    if (manager == QLatin1String("bun"))
        return outcome(DependencyHealth::Unknown, QStringLiteral("Bun support is not implemented yet"));

    // npm answers "nothing outdated" for a package.json it cannot parse.
    if (const std::optional<QString> problem = nodePackageManifestProblem(projectPath))
        return outcome(DependencyHealth::Error, *problem);
    // The outdated report leaves out what the registry does not know, so what is missing from
    // node_modules is read from disk.
    const QJsonObject manifest = readNodePackageManifest(projectPath).value_or(QJsonObject());
    QStringList notInstalled = notInstalledNodeDependencies(repoPath, projectPath, manifest);

    const CommandResult run
        = runCommand(QStringLiteral("/usr/bin/env"), invocation.args, invocation.cwd, timing.outdatedTimeout);
    if (run.timedOut)
        return outcome(DependencyHealth::Error,
                       QStringLiteral("Timeout while checking %1 dependencies").arg(manager));
    if (run.launchError)
        return outcome(DependencyHealth::Unknown, *run.launchError);

    // npm and pnpm exit non-zero when something is outdated, so the exit status only matters
    // when the report itself says nothing.
    const bool failed = run.terminationStatus != 0;
    const QString report = run.standardOutput.trimmed();
    NodeOutdatedReconciliation reconciled;
    if (report.isEmpty() || !extractLeadingJSON(report)) {
        if (failed) {
            // pnpm prints its retry warnings before the error that ends the run.
            const QString cause = installFailureCause(run.standardError, run.standardOutput);
            return outcome(DependencyHealth::Error, cause.isEmpty() ? failureText(run) : cause);
        }
    } else {
        // npm reports a failure (an unreachable registry, say) as JSON too.
        if (failed) {
            if (const std::optional<QString> summary = nodeOutdatedErrorSummary(report))
                return outcome(DependencyHealth::Error, *summary);
        }
        const std::optional<QList<NodeOutdatedPackage>> packages = parseNodeOutdatedPackages(report);
        if (!packages)
            return outcome(DependencyHealth::Error,
                           QStringLiteral("Could not parse %1 outdated output").arg(manager));
        if (failed && isEmptyNodeOutdatedReport(report))
            return outcome(DependencyHealth::Error, failureText(run));
        reconciled = reconcileNodeOutdatedPackages(*packages);
        // Packages that are not installed at all carry no version to compare, but still need
        // an install; without this a project with no node_modules would read as up to date.
        notInstalled += notInstalledNodePackages(report);
        // The report lists an optional package that was never installed here (one for another
        // platform) like a missing one, while npm itself counts the install as complete.
        const QStringList optional = optionalNodeDependencies(manifest);
        notInstalled.removeIf([&optional](const QString &name) { return optional.contains(name); });
        notInstalled.removeDuplicates();
        notInstalled.sort(Qt::CaseSensitive);
    }
    // A package is either missing or behind, and is named once.
    reconciled.syncPackages.removeIf(
        [&notInstalled](const QString &name) { return notInstalled.contains(name); });

    const ExpoBlocking expo
        = markBlockedNodeUpdatesForExpo(reconciled.updates, projectPath, manager, timing.expoTimeout);
    const QList<DependencyUpdate> updates = normalizedNodeUpdates(expo.updates);

    DependencyHealth status = DependencyHealth::UpToDate;
    const bool anyActionable
        = std::any_of(updates.cbegin(), updates.cend(), [](const DependencyUpdate &update) {
              return update.updateType() != DependencyUpdateType::Blocked
                  && update.updateType() != DependencyUpdateType::Constrained;
          });
    if (anyActionable)
        status = DependencyHealth::UpdatesAvailable;
    else if (!updates.isEmpty())
        status = DependencyHealth::Constraints;
    else if (!notInstalled.isEmpty() || !reconciled.syncPackages.isEmpty())
        status = DependencyHealth::SyncNeeded;

    const std::optional<QString> message = joinDependencyMessages({
        nodeNotInstalledMessage(notInstalled),
        nodeSyncMessage(reconciled.syncPackages),
        nodeConstraintLimitedMessage(reconciled.constrainedReasons),
        expoBlockedUpdatesMessage(expo.blockedReasons),
    });
    return DependencyEcosystemResult(DependencyEcosystem::Node, project, manager, status, updates, message);
}

} // namespace DependencyScanner
