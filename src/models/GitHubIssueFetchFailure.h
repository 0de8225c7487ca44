#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Why the last fetch of a repository's issues or pull requests failed. Each list has its own
// outcome: one that arrived whole is current (no entry here), whatever happened to the other.
struct GitHubIssueFetchFailure
{
    // Why one list did not arrive, and when the list still shown was fetched (none when it never
    // was).
    struct List
    {
        // In words for the user, e.g. "gh is not logged in — run gh auth login".
        QString reason;
        std::optional<QDateTime> lastFetchedAt;

        friend bool operator==(const List &, const List &) = default;
    };

    std::optional<List> issues;
    std::optional<List> pullRequests;

    // Both lists failed for `reason`; what is shown of both was fetched at `lastFetchedAt`.
    static GitHubIssueFetchFailure both(const QString &reason, const std::optional<QDateTime> &lastFetchedAt)
    {
        return { List { reason, lastFetchedAt }, List { reason, lastFetchedAt } };
    }

    // The first list that failed; none when neither did.
    const std::optional<List> &firstFailed() const { return issues ? issues : pullRequests; }

    // The reason of the first list that failed.
    QString reason() const
    {
        const std::optional<List> &first = firstFailed();
        return first ? first->reason : QString();
    }

    friend bool operator==(const GitHubIssueFetchFailure &, const GitHubIssueFetchFailure &) = default;
};
