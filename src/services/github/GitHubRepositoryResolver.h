#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// Finds the GitHub repository behind a local repository: the "owner/repo" its origin remote names.
// Thread-safe; every answer, found or not, is remembered per path together with the state of the
// repository's config file, and git is asked again only when that file changed. A git that timed
// out or was cancelled gave no answer and is asked again.
class GitHubRepositoryResolver
{
public:
    // The "owner/repo" that a remote URL names on github.com, letter case as written, or none.
    // Accepted forms: a URL with a scheme (https, http, ssh, git, git+ssh, ssh+git; user info and
    // a port are allowed and skipped) and the scp-like form "[user@]github.com:owner/repo". The
    // host must be github.com or www.github.com (the same site), compared without regard to case;
    // other hosts, hosts that merely end in "github.com" and local paths give none. A scp-like
    // remote whose first path piece is all digits ("github.com:22/repo") reads as a host and port
    // and gives none. The first two path pieces are owner and repository (extra pieces such as
    // "tree/main" are ignored); only a trailing ".git" is taken off the repository. A result that
    // is not a plain owner/repo name (see RepositorySlug) gives none.
    static std::optional<QString> parseOwnerRepo(const QString &remoteUrl);

    // The owner/repo of `repositoryPath`'s origin, from `git remote get-url origin` (15 s limit;
    // git's own failures go to the scan log). The answer is reused while the config file that
    // holds the origin keeps its path, size, modification time and inode, so a repository without
    // a GitHub origin runs git once per change of its config, not once per call. Blocking; call
    // it off the main thread.
    std::optional<QString> ownerRepo(const QString &repositoryPath);

    // The process-wide resolver, shared by the issue scan and the runner monitor.
    static GitHubRepositoryResolver &shared();

private:
    // Where a repository keeps its remotes and how that file stands now. The path follows a
    // ".git" file to its git directory and a linked worktree to its common directory.
    struct ConfigState
    {
        QString path;
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;

        bool operator==(const ConfigState &) const = default;
    };
    static ConfigState configState(const QString &repositoryPath);

    struct Answer
    {
        ConfigState state;
        std::optional<QString> slug;
    };

    QMutex m_mutex;
    QHash<QString, Answer> m_memo;
};
