#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Why the last fetch of a repository's issues and pull requests failed, and when the lists still
// shown were fetched (none when none ever were).
struct GitHubIssueFetchFailure
{
    // In words for the user, e.g. "gh is not logged in — run gh auth login".
    QString reason;
    std::optional<QDateTime> lastFetchedAt;

    friend bool operator==(const GitHubIssueFetchFailure &, const GitHubIssueFetchFailure &) = default;
};
