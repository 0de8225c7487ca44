/*
 * Builds a card's five actions for one repository path. Each action is a closure over a QPointer
 * to the scanner and checks that the scanner still exists before calling it.
 */
#include "views/card/RepositoryCardActions.h"

#include "services/scanning/RepositoryRefreshRequest.h"
#include "services/scanning/RepositoryScanner.h"

#include <QPointer>

RepositoryCardActions RepositoryCardActions::forRepository(RepositoryScanner *scanner, const QString &path)
{
    // QPointer turns null once the scanner is destroyed, so any of these closures called after
    // that does nothing.
    const QPointer<RepositoryScanner> guarded(scanner);
    RepositoryCardActions actions;
    actions.onRequestRefresh = [guarded] {
        if (!guarded)
            return;
        guarded->requestRefresh(RepositoryRefreshRequest::manualFull());
    };
    actions.onRefreshIssues = [guarded, path] {
        if (guarded)
            guarded->refreshIssuesForRepo(path);
    };
    actions.onRefreshDependencies = [guarded, path] {
        if (guarded)
            guarded->refreshDependenciesForRepo(path);
    };
    actions.onRefreshGit = [guarded, path] {
        if (guarded)
            guarded->refreshGitForRepo(path);
    };
    actions.onSyncRepo = [guarded, path] {
        if (guarded)
            guarded->syncRepo(path);
    };
    return actions;
}
