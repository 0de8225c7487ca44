/*
 * Collects test settings through chained setters, each returning the builder, and turns them into
 * one GitRepository in build(). Most setters replace their value, while linkedWorktree, renamed,
 * issue and pullRequest append. build() can be called any number of times, since it changes
 * nothing.
 */
#include "common/RepositoryBuilder.h"

RepositoryBuilder::RepositoryBuilder(const QString &name, const QString &path)
    : m_name(name)
    , m_path(path.isEmpty() ? QStringLiteral("/repos/") + name : path)
{ }

RepositoryBuilder &RepositoryBuilder::branches(const QStringList &names)
{
    m_branches = names;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::remoteBranches(const QStringList &names)
{
    m_remoteBranches = names;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::worktrees(const QList<GitWorktree> &worktrees)
{
    m_worktrees = worktrees;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::linkedWorktree(const QString &path,
                                                     const std::optional<QString> &branch)
{
    // Each linked worktree gets the fixed head "abc123", and the argument given as !branch is true
    // only when no branch is named.
    m_linkedWorktrees.append(GitWorktree(path, branch, QStringLiteral("abc123"), false, !branch, false));
    return *this;
}

RepositoryBuilder &RepositoryBuilder::tags(const QStringList &tags)
{
    m_tags = tags;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::changes(const QStringList &filePaths)
{
    m_changes = filePaths;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::renamed(const QString &from, const QString &to)
{
    m_renames.append({ from, to });
    return *this;
}

RepositoryBuilder &RepositoryBuilder::stashCount(int count)
{
    m_stashCount = count;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::detached(bool detached)
{
    m_detached = detached;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::sync(const GitSyncStatus &status)
{
    m_sync = status;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::configurationIssue()
{
    m_configurationIssue = true;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::dependencies(const DependencySummary &summary)
{
    m_dependencies = summary;
    return *this;
}

RepositoryBuilder &RepositoryBuilder::issue(const QString &title, const QStringList &labels,
                                            const QString &createdAt, const std::optional<QString> &updatedAt)
{
    // Numbers start at 1 in order of addition, so the third issue is 3, with the URL
    // ".../issues/3".
    const qint64 number = m_issues.size() + 1;
    m_issues.append(GitHubIssue(number, number, title, QStringLiteral("OPEN"), labels,
                                QStringLiteral("octocat"), createdAt, updatedAt,
                                QStringLiteral("https://github.com/o/r/issues/%1").arg(number)));
    return *this;
}

RepositoryBuilder &RepositoryBuilder::pullRequest(const QString &title, const QStringList &labels,
                                                  const QString &createdAt,
                                                  const std::optional<QString> &updatedAt)
{
    // Numbered separately from issues, so the first pull request is 1 even after issues were
    // added.
    const qint64 number = m_pullRequests.size() + 1;
    m_pullRequests.append(GitHubPullRequest(number, number, title, QStringLiteral("OPEN"), labels,
                                            QStringLiteral("octocat"), createdAt, updatedAt, false,
                                            QStringLiteral("https://github.com/o/r/pull/%1").arg(number)));
    return *this;
}

GitRepository RepositoryBuilder::build() const
{
    QList<GitBranch> branches;
    for (const QString &name : m_branches)
        branches.append(GitBranch(name, branches.isEmpty()));
    // An explicit worktrees() list replaces the default main worktree; linked worktrees are
    // appended in either case.
    QList<GitWorktree> worktrees = m_worktrees.value_or(QList<GitWorktree> {
        GitWorktree(m_path, m_branches.isEmpty() ? std::nullopt : std::optional<QString>(m_branches.first()),
                    QStringLiteral("abc123"), false, m_detached, true),
    });
    worktrees += m_linkedWorktrees;
    QList<FileChange> changes;
    for (const QString &filePath : m_changes)
        changes.append(FileChange(QStringLiteral("M"), filePath));
    // Renames follow the modified files, with status "R", the new path, then the old one.
    for (const auto &[from, to] : m_renames)
        changes.append(FileChange(QStringLiteral("R"), to, from));
    QList<GitStash> stashes;
    // A count of 2 gives "stash@{0}"/"WIP 0" and "stash@{1}"/"WIP 1"; zero or a negative count
    // gives none.
    for (int i = 0; i < m_stashCount; ++i)
        stashes.append(GitStash(QStringLiteral("stash@{%1}").arg(i), QStringLiteral("WIP %1").arg(i)));
    std::optional<GitConfigurationIssue> issue;
    if (m_configurationIssue)
        issue = GitConfigurationIssue::CoreBareWorktreeMismatch;
    std::optional<QString> current;
    // A detached head names the commit "abc123"; otherwise the first branch, or nothing when there
    // are no branches.
    if (m_detached)
        current = QStringLiteral("abc123");
    else if (!m_branches.isEmpty())
        current = m_branches.first();
    GitRepository repository(m_path, m_name, current, m_detached, branches, m_remoteBranches, {}, worktrees,
                             m_tags, changes, m_stashCount, stashes, m_sync, issue, m_dependencies, {}, {});
    // Issues and pull requests are set after construction rather than passed to it.
    repository.setIssues(m_issues);
    repository.setPullRequests(m_pullRequests);
    return repository;
}

DependencySummary RepositoryBuilder::dependencySummary(DependencyHealth status,
                                                       const QList<DependencyUpdate> &updates,
                                                       const std::optional<QString> &message)
{
    // A single Node result with the manager "npm" and no sub-path.
    return DependencySummary({ DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt,
                                                         QStringLiteral("npm"), status, updates, message) },
                             std::nullopt);
}

DependencyUpdate RepositoryBuilder::update(const QString &package, DependencyUpdateType type)
{
    // Every update goes from 1.0.0 to 2.0.0 as a direct manifest dependency; only the package and
    // type vary.
    return DependencyUpdate(DependencyEcosystem::Node, package, QStringLiteral("1.0.0"),
                            QStringLiteral("2.0.0"), type, DependencyUpdateOrigin::ManifestDirect);
}
