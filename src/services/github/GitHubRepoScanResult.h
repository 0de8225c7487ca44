#pragma once

#include "models/GitHubIssueFetchFailure.h"
#include "services/github/GitHubRepositoryData.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <optional>

// The outcome of one repository's issue scan.
class GitHubRepoScanResult
{
public:
    enum class Kind {
        // The repository's open issues and pull requests.
        Success,
        // Nothing to ask for: no GitHub repository behind it.
        Skipped,
        // One list or both did not arrive; failure() says which.
        Failed,
    };

    static GitHubRepoScanResult success(GitHubRepositoryData data);
    static GitHubRepoScanResult skipped();
    // `reason` says why, in words for the user; `kept` and `keptFetchedAt` are the lists last
    // fetched and when, if any were.
    static GitHubRepoScanResult failed(QString reason = {}, GitHubRepositoryData kept = {},
                                       std::optional<QDateTime> keptFetchedAt = std::nullopt);
    // Each list with its own outcome: `data` holds a list that arrived, and for one that failed
    // the items last fetched (at the time `failure` gives) or, with none, what could be read.
    static GitHubRepoScanResult failed(GitHubRepositoryData data, GitHubIssueFetchFailure failure);

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isSkipped() const { return m_kind == Kind::Skipped; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    // The fetched lists on a success; on a failure the lists that arrived and, for those that
    // did not, the lists last fetched, else empty.
    const GitHubRepositoryData &data() const { return m_data; }
    // Why the fetch failed (the first list that failed); empty unless it did.
    QString failureReason() const { return m_failure ? m_failure->reason() : QString(); }
    // When the lists a failure keeps were fetched (the first list that failed); none unless a
    // failure keeps some.
    std::optional<QDateTime> keptFetchedAt() const;
    // Each list's failure; none unless the fetch failed.
    const std::optional<GitHubIssueFetchFailure> &failure() const { return m_failure; }
    // For the log: "2 issues, 1 PRs", "skipped", or "failed: " and failureSummary().
    QString outcomeText() const;
    // The reason when both lists failed alike, else each list's own outcome:
    // "issues: <reason>; 1 PRs", "2 issues; PRs: <reason>", "issues: <reason>; PRs: <reason>".
    QString failureSummary() const;

    // Equal when the kind and everything it carries are.
    friend bool operator==(const GitHubRepoScanResult &, const GitHubRepoScanResult &) = default;

private:
    GitHubRepoScanResult(Kind kind, GitHubRepositoryData data)
        : m_kind(kind)
        , m_data(std::move(data))
    { }

    Kind m_kind;
    GitHubRepositoryData m_data;
    std::optional<GitHubIssueFetchFailure> m_failure;
};

QDebug operator<<(QDebug debug, const GitHubRepoScanResult &result);
