#include "services/github/GitHubRepoScanResult.h"

GitHubRepoScanResult GitHubRepoScanResult::success(GitHubRepositoryData data)
{
    return GitHubRepoScanResult(Kind::Success, std::move(data));
}

GitHubRepoScanResult GitHubRepoScanResult::skipped()
{
    return GitHubRepoScanResult(Kind::Skipped, {});
}

GitHubRepoScanResult GitHubRepoScanResult::failed()
{
    return GitHubRepoScanResult(Kind::Failed, {});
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
        debug << "failed";
        break;
    }
    return debug;
}
