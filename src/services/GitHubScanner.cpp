#include "services/GitHubScanner.h"

#include <QStringList>
#include <QUrl>

namespace {

const QLatin1String gitHubHost("github.com");

bool isGitHubHost(const QString &host)
{
    return host.compare(gitHubHost, Qt::CaseInsensitive) == 0;
}

bool isAllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Owner and repository from the path part of a remote: its first two non-empty pieces.
std::optional<QString> ownerRepoFromPath(const QString &path)
{
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    const QString &owner = pieces.at(0);
    QString repo = pieces.at(1);
    if (repo.endsWith(QLatin1String(".git")))
        repo.chop(4);
    if (repo.isEmpty())
        return std::nullopt;
    return owner + u'/' + repo;
}

bool isRemoteScheme(const QString &scheme)
{
    static const QStringList schemes
        = { QStringLiteral("https"), QStringLiteral("http"),    QStringLiteral("ssh"),
            QStringLiteral("git"),   QStringLiteral("git+ssh"), QStringLiteral("ssh+git") };
    return schemes.contains(scheme, Qt::CaseInsensitive);
}

} // namespace

namespace GitHubScanner {

std::optional<QString> parseOwnerRepo(const QString &remoteUrl)
{
    const QString text = remoteUrl.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (text.contains(QLatin1String("://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !isRemoteScheme(url.scheme()) || !isGitHubHost(url.host()))
            return std::nullopt;
        return ownerRepoFromPath(url.path());
    }

    // git's scp-like syntax: a colon before any slash separates "[user@]host" from the path.
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    if (colon <= 0 || (slash >= 0 && slash < colon))
        return std::nullopt;
    const QString userAndHost = text.left(colon);
    const QString host = userAndHost.mid(userAndHost.lastIndexOf(u'@') + 1);
    if (!isGitHubHost(host))
        return std::nullopt;
    const QString path = text.mid(colon + 1);
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && isAllDigits(pieces.first()))
        return std::nullopt;
    return ownerRepoFromPath(path);
}

GitHubRepoScanResult scan(const QString &path, GitHubIssueRefreshPolicy policy)
{
    Q_UNUSED(path);
    Q_UNUSED(policy);
    return GitHubRepoScanResult::skipped();
}

std::optional<QDateTime> lastKnownIssueFetchDate(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

} // namespace GitHubScanner
