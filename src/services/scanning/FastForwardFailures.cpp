/*
 * Remembers, per repository path, why its last fast-forward failed and the repository entry as
 * that failure left it. finished sets or clears an entry, and the snapshot methods drop it once
 * the git state moves on or the path leaves the scanned list.
 */
#include "services/scanning/FastForwardFailures.h"

#include <QSet>

void FastForwardFailures::finished(const QString &path, const std::optional<QString> &failure,
                                   const GitRepository &repository)
{
    if (failure)
        m_failures.insert(path, { *failure, repository });
    else
        m_failures.remove(path);
}

bool FastForwardFailures::noteSnapshot(const GitRepository &repository)
{
    const auto it = m_failures.find(repository.path());
    // A snapshot still in the git state the failure left keeps the reason, so refreshes that
    // follow the failure at once do not clear it.
    if (it == m_failures.end() || repository.hasSameGitState(it->state))
        return false;
    m_failures.erase(it);
    return true;
}

bool FastForwardFailures::noteSnapshots(const QList<GitRepository> &repositories)
{
    if (m_failures.isEmpty())
        return false;
    bool cleared = false;
    QSet<QString> listed;
    for (const GitRepository &repository : repositories) {
        listed.insert(repository.path());
        // noteSnapshot sits left of || so it runs for every repository, even after one has already
        // cleared a reason.
        cleared = noteSnapshot(repository) || cleared;
    }
    cleared = m_failures.removeIf([&listed](const auto &entry) { return !listed.contains(entry.key()); }) > 0
        || cleared;
    return cleared;
}

bool FastForwardFailures::forget(const QString &path)
{
    return m_failures.remove(path);
}

QString FastForwardFailures::reason(const QString &path) const
{
    const auto it = m_failures.constFind(path);
    return it == m_failures.cend() ? QString() : it->reason;
}
