// `npm outdated --json` and `pnpm outdated --format json` output, progress lines included.
#include "FuzzInput.h"
#include "services/dependencies/NodeOutdatedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString report = fuzzText(data, size);
    // These helpers are called only to catch crashes, and their results go unchecked.
    DependencyScanner::extractLeadingJSON(report);
    DependencyScanner::nodeOutdatedErrorSummary(report);
    DependencyScanner::isEmptyNodeOutdatedReport(report);
    // Each package may be listed at most once, because removeDuplicates returns how many entries
    // it dropped.
    QStringList missing = DependencyScanner::notInstalledNodePackages(report);
    FUZZ_CHECK(missing.removeDuplicates() == 0);
    const std::optional<QList<DependencyScanner::NodeOutdatedPackage>> packages
        = DependencyScanner::parseNodeOutdatedPackages(report);
    // Reconciliation runs only on a report that parsed as a package list. Its updates, sync
    // packages and constraint reasons then feed the message builders.
    if (!packages)
        return 0;
    const DependencyScanner::NodeOutdatedReconciliation reconciliation
        = DependencyScanner::reconcileNodeOutdatedPackages(*packages);
    DependencyScanner::normalizedNodeUpdates(reconciliation.updates);
    DependencyScanner::joinDependencyMessages(
        { DependencyScanner::nodeSyncMessage(reconciliation.syncPackages),
          DependencyScanner::nodeConstraintLimitedMessage(reconciliation.constrainedReasons) });
    return 0;
}
