#include "services/github/GitHubRepositoryResolver.h"

#include "services/GitCommand.h"
#include "services/github/RepositorySlug.h"

#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

namespace {

constexpr double RemoteLookupTimeout = 15.0;

bool isGitHubHost(const QString &host)
{
    return host.compare(QLatin1String("github.com"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("www.github.com"), Qt::CaseInsensitive) == 0;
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
    const QString slug = owner + u'/' + repo;
    if (!RepositorySlug::isValid(slug))
        return std::nullopt;
    return slug;
}

bool isRemoteScheme(const QString &scheme)
{
    static const QStringList schemes
        = { QStringLiteral("https"), QStringLiteral("http"),    QStringLiteral("ssh"),
            QStringLiteral("git"),   QStringLiteral("git+ssh"), QStringLiteral("ssh+git") };
    return schemes.contains(scheme, Qt::CaseInsensitive);
}

} // namespace

std::optional<QString> GitHubRepositoryResolver::parseOwnerRepo(const QString &remoteUrl)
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

std::optional<QString> GitHubRepositoryResolver::ownerRepo(const QString &repositoryPath)
{
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_memo.constFind(repositoryPath);
        if (found != m_memo.constEnd())
            return *found;
    }

    // git runs outside the lock: a slow repository must not hold up lookups of the others.
    const QStringList logicalArgs { QStringLiteral("remote"), QStringLiteral("get-url"),
                                    QStringLiteral("origin") };
    const std::optional<QString> url
        = GitCommand::run(QStringList { QStringLiteral("-C"), repositoryPath } + logicalArgs, repositoryPath,
                          logicalArgs, RemoteLookupTimeout, false);
    if (!url)
        return std::nullopt;
    const std::optional<QString> slug = parseOwnerRepo(*url);
    if (!slug)
        return std::nullopt;

    QMutexLocker locker(&m_mutex);
    m_memo.insert(repositoryPath, *slug);
    return slug;
}

GitHubRepositoryResolver &GitHubRepositoryResolver::shared()
{
    static GitHubRepositoryResolver resolver;
    return resolver;
}
