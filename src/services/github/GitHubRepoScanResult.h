#pragma once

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
        // The fetch failed.
        Failed,
    };

    static GitHubRepoScanResult success(GitHubRepositoryData data);
    static GitHubRepoScanResult skipped();
    // `reason` says why, in words for the user; `kept` and `keptFetchedAt` are the lists last
    // fetched and when, if any were.
    static GitHubRepoScanResult failed(QString reason = {}, GitHubRepositoryData kept = {},
                                       std::optional<QDateTime> keptFetchedAt = std::nullopt);

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isSkipped() const { return m_kind == Kind::Skipped; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    // The fetched lists on a success; on a failure the lists last fetched, else empty.
    const GitHubRepositoryData &data() const { return m_data; }
    // Why the fetch failed; empty unless it did.
    const QString &failureReason() const { return m_failureReason; }
    // When the lists a failure keeps were fetched; none unless a failure keeps some.
    const std::optional<QDateTime> &keptFetchedAt() const { return m_keptFetchedAt; }

    // Equal when the kind and everything it carries are.
    friend bool operator==(const GitHubRepoScanResult &, const GitHubRepoScanResult &) = default;

private:
    GitHubRepoScanResult(Kind kind, GitHubRepositoryData data)
        : m_kind(kind)
        , m_data(std::move(data))
    { }

    Kind m_kind;
    GitHubRepositoryData m_data;
    QString m_failureReason;
    std::optional<QDateTime> m_keptFetchedAt;
};

QDebug operator<<(QDebug debug, const GitHubRepoScanResult &result);
