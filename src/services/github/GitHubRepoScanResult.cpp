#include "services/github/GitHubRepoScanResult.h"

GitHubRepoScanResult GitHubRepoScanResult::success(GitHubRepositoryData data)
{
    return GitHubRepoScanResult(Kind::Success, std::move(data));
}

GitHubRepoScanResult GitHubRepoScanResult::skipped()
{
    return GitHubRepoScanResult(Kind::Skipped, {});
}

GitHubRepoScanResult GitHubRepoScanResult::failed(QString reason, GitHubRepositoryData kept,
                                                  std::optional<QDateTime> keptFetchedAt)
{
    GitHubRepoScanResult result(Kind::Failed, keptFetchedAt ? std::move(kept) : GitHubRepositoryData {});
    result.m_failureReason = std::move(reason);
    result.m_keptFetchedAt = std::move(keptFetchedAt);
    return result;
}

QDebug operator<<(QDebug debug, const GitHubRepoScanResult &result)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    switch (result.kind()) {
    case GitHubRepoScanResult::Kind::Success:
        debug << "success(" << result.data().issues.size() << " issues, " << result.data().pullRequests.size()
              << " pull requests)";
        break;
    case GitHubRepoScanResult::Kind::Skipped:
        debug << "skipped";
        break;
    case GitHubRepoScanResult::Kind::Failed:
        debug << "failed(" << result.failureReason();
        if (result.keptFetchedAt())
            debug << ", kept " << result.data().issues.size() << " issues, "
                  << result.data().pullRequests.size() << " pull requests of " << *result.keptFetchedAt();
        debug << ")";
        break;
    }
    return debug;
}
