/*
 * Builds the three kinds of scan result and describes them in text. success and skipped set no
 * failure, while both failed overloads set one. outcomeText, failureSummary and the QDebug
 * operator read that failure list by list, giving the reason of each failed list and the item
 * count of each list that arrived.
 */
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
    // Without a fetch time the kept data is discarded, so items of unknown age are not shown; both
    // lists share the one reason and time.
    GitHubRepoScanResult result(Kind::Failed, keptFetchedAt ? std::move(kept) : GitHubRepositoryData {});
    result.m_failure = GitHubIssueFetchFailure::both(reason, keptFetchedAt);
    return result;
}

GitHubRepoScanResult GitHubRepoScanResult::failed(GitHubRepositoryData data, GitHubIssueFetchFailure failure)
{
    GitHubRepoScanResult result(Kind::Failed, std::move(data));
    result.m_failure = std::move(failure);
    return result;
}

std::optional<QDateTime> GitHubRepoScanResult::keptFetchedAt() const
{
    // None when there is no failure or firstFailed gives none; otherwise the fetch time of the
    // list it gives.
    if (!m_failure || !m_failure->firstFailed())
        return std::nullopt;
    return m_failure->firstFailed()->lastFetchedAt;
}

QString GitHubRepoScanResult::outcomeText() const
{
    const auto counts = [](qsizetype count, const char *noun) -> QString {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(noun);
    };
    switch (m_kind) {
    case Kind::Success:
        return counts(m_data.issues.size(), "issues") + QStringLiteral(", ")
            + counts(m_data.pullRequests.size(), "PRs");
    case Kind::Skipped:
        return QStringLiteral("skipped");
    case Kind::Failed:
        break;
    }
    const QString summary = failureSummary();
    // An empty summary, as when the result holds no failure, gives plain "failed".
    return summary.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed: ") + summary;
}

QString GitHubRepoScanResult::failureSummary() const
{
    if (!m_failure)
        return QString();
    const GitHubIssueFetchFailure &failure = *m_failure;
    // When both lists failed for the same reason, it is given once rather than once per list.
    if (failure.issues && failure.pullRequests && failure.issues->reason == failure.pullRequests->reason)
        return failure.issues->reason;
    // Otherwise each list gives its reason or, if it arrived, its count: issues failing with "gh
    // did not answer in time" and 3 PRs arriving gives "issues: gh did not answer in time; 3 PRs".
    const QString issues = failure.issues ? QStringLiteral("issues: ") + failure.issues->reason
                                          : QString::number(m_data.issues.size()) + QStringLiteral(" issues");
    const QString pullRequests = failure.pullRequests
        ? QStringLiteral("PRs: ") + failure.pullRequests->reason
        : QString::number(m_data.pullRequests.size()) + QStringLiteral(" PRs");
    return issues + QStringLiteral("; ") + pullRequests;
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
    case GitHubRepoScanResult::Kind::Failed: {
        debug << result.outcomeText();
        const GitHubIssueFetchFailure failure = result.failure().value_or(GitHubIssueFetchFailure {});
        // Adds, for each failed list that has a last fetch time, when its shown items were
        // fetched.
        for (const auto &[name, list] :
             { std::pair("issues", failure.issues), std::pair("pull requests", failure.pullRequests) }) {
            if (list && list->lastFetchedAt)
                debug << " (" << name << " of " << *list->lastFetchedAt << ")";
        }
        debug << " [" << result.data().issues.size() << " issues, " << result.data().pullRequests.size()
              << " pull requests shown]";
        break;
    }
    }
    return debug;
}
