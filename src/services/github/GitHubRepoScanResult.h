#pragma once

#include "services/github/GitHubRepositoryData.h"

#include <QDebug>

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
    static GitHubRepoScanResult failed();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isSkipped() const { return m_kind == Kind::Skipped; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    // The fetched lists; empty unless the result is a success.
    const GitHubRepositoryData &data() const { return m_data; }

    // Two successes are equal when both lists are; skipped and failed equal only themselves.
    friend bool operator==(const GitHubRepoScanResult &, const GitHubRepoScanResult &) = default;

private:
    GitHubRepoScanResult(Kind kind, GitHubRepositoryData data)
        : m_kind(kind)
        , m_data(std::move(data))
    { }

    Kind m_kind;
    GitHubRepositoryData m_data;
};

QDebug operator<<(QDebug debug, const GitHubRepoScanResult &result);
