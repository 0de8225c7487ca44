/*
 * Copies the scanner's global issue-scan flag, its per-path reload flags and the last fast-forward
 * failure for one repository into a plain value the card compares and draws.
 */
#include "views/card/RepositoryCardProgress.h"

#include "services/scanning/RepositoryScanner.h"

RepositoryCardProgress RepositoryCardProgress::forRepository(const RepositoryScanner &scanner,
                                                             const QString &path)
{
    RepositoryCardProgress progress;
    progress.issueScanInProgress = scanner.issueScanInProgress();
    // value(path, false) yields false for any path the scanner's map has no entry for.
    progress.issueReloadInProgress = scanner.issueScanInProgressForRepo().value(path, false);
    progress.dependencyReloadInProgress = scanner.dependencyScanInProgressForRepo().value(path, false);
    progress.gitReloadInProgress = scanner.gitScanInProgressForRepo().value(path, false);
    progress.fastForwardFailure = scanner.fastForwardFailure(path);
    return progress;
}
