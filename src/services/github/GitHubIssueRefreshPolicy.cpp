/*
 * Names each refresh policy in text; the QDebug operator prints that name unquoted and restores
 * the stream's settings afterwards.
 */
#include "services/github/GitHubIssueRefreshPolicy.h"

QString gitHubIssueRefreshPolicyName(GitHubIssueRefreshPolicy policy)
{
    switch (policy) {
    case GitHubIssueRefreshPolicy::UseCache:
        return QStringLiteral("useCache");
    case GitHubIssueRefreshPolicy::ForceRefresh:
        return QStringLiteral("forceRefresh");
    }
    // Reached only for a value outside the two enumerators.
    return QString();
}

QDebug operator<<(QDebug debug, GitHubIssueRefreshPolicy policy)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << gitHubIssueRefreshPolicyName(policy);
    return debug;
}
