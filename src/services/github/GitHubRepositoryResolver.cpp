#include "services/github/GitHubRepositoryResolver.h"

#include "services/core/GitBookkeepingFile.h"
#include "services/core/GitCommand.h"
#include "services/github/RepositorySlug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

namespace {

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

QString resolvedAgainst(const QString &directory, const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : directory + u'/' + path);
}

// The config file that holds the repository's remotes: a ".git" file leads to the git directory,
// and a linked worktree's git directory keeps its remotes in the common directory.
QString configPathOf(const QString &repositoryPath)
{
    const QString dotGit = repositoryPath + QLatin1String("/.git");
    const QFileInfo dotGitInfo(dotGit);
    QString gitDirectory = repositoryPath;
    if (dotGitInfo.isDir()) {
        gitDirectory = dotGit;
    } else if (dotGitInfo.isFile()) {
        const QString line = GitBookkeepingFile::firstLine(dotGit);
        if (line.startsWith(QLatin1String("gitdir:")))
            gitDirectory = resolvedAgainst(repositoryPath, line.mid(7).trimmed());
    }
    const QString common = GitBookkeepingFile::firstLine(gitDirectory + QLatin1String("/commondir"));
    if (!common.isEmpty())
        gitDirectory = resolvedAgainst(gitDirectory, common);
    return QDir::cleanPath(gitDirectory + QLatin1String("/config"));
}

} // namespace

GitHubRepositoryResolver::ConfigState GitHubRepositoryResolver::configState(const QString &repositoryPath)
{
    ConfigState state;
    state.path = configPathOf(repositoryPath);
    struct stat info;
    if (::stat(QFile::encodeName(state.path).constData(), &info) != 0)
        return state;
    state.exists = true;
    state.size = qint64(info.st_size);
    state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // git rewrites its config through a lock file and a rename, so a new inode means a new file.
    state.inode = quint64(info.st_ino);
    return state;
}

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
    const ConfigState state = configState(repositoryPath);
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_memo.constFind(repositoryPath);
        if (found != m_memo.constEnd() && found->state == state)
            return found->slug;
    }

    // git runs outside the lock: a slow repository must not hold up lookups of the others.
    const QStringList logicalArgs { QStringLiteral("remote"), QStringLiteral("get-url"),
                                    QStringLiteral("origin") };
    GitCommand::Interruption interruption = GitCommand::Interruption::None;
    const std::optional<QString> url = GitCommand::runInRepository(
        repositoryPath, logicalArgs, GitCommand::DefaultTimeout, false, &interruption);
    const std::optional<QString> slug = url ? parseOwnerRepo(*url) : std::nullopt;
    // A git that timed out or was cancelled gave no answer, so there is none to remember.
    if (interruption != GitCommand::Interruption::None)
        return slug;

    // Misses are remembered too: until the config changes, asking again gives the same answer.
    QMutexLocker locker(&m_mutex);
    m_memo.insert(repositoryPath, Answer { state, slug });
    return slug;
}

GitHubRepositoryResolver &GitHubRepositoryResolver::shared()
{
    static GitHubRepositoryResolver resolver;
    return resolver;
}
