#pragma once

#include <QString>

#include <functional>

class RepositoryScanner;

// The five things a card can ask of the scanning engine. Each may be empty (absent): an absent
// action is skipped, and the controls that would only call it are not shown. All of them
// return at once; the work runs under the scanner's control.
struct RepositoryCardActions
{
    using Action = std::function<void()>;

    // A full manual refresh of every repository (not of this one alone); run after a file's
    // changes were discarded.
    Action onRequestRefresh;
    // Targeted issue and pull-request refresh of this repository.
    Action onRefreshIssues;
    // Targeted dependency refresh of this repository.
    Action onRefreshDependencies;
    // Targeted git refresh of this repository.
    Action onRefreshGit;
    // Fetch and fast-forward of this repository.
    Action onSyncRepo;

    // All five wired to `scanner` for `path`: a manual request with every flag set, and the
    // scanner's targeted refreshes and sync bound to the path. The closures do nothing once
    // the scanner is gone.
    static RepositoryCardActions forRepository(RepositoryScanner *scanner, const QString &path);
};
