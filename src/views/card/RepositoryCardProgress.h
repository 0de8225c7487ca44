#pragma once

#include <QString>

class RepositoryScanner;

// The work running for one card's repository, as the scanner publishes it. The card only shows
// it; it never tracks work itself.
struct RepositoryCardProgress
{
    // The scanner's issue scan over all repositories.
    bool issueScanInProgress = false;
    // A targeted issue scan of this repository.
    bool issueReloadInProgress = false;
    // A targeted dependency scan of this repository.
    bool dependencyReloadInProgress = false;
    // A targeted git refresh (or a fast-forward) of this repository.
    bool gitReloadInProgress = false;
    // Why the last fast-forward of this repository failed, in git's words; empty when it did not.
    QString fastForwardFailure;

    // The scanner's flags for `path`; a path missing from a map counts as false.
    static RepositoryCardProgress forRepository(const RepositoryScanner &scanner, const QString &path);

    friend bool operator==(const RepositoryCardProgress &, const RepositoryCardProgress &) = default;
};
