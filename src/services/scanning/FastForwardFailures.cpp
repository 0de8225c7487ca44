#include "services/scanning/FastForwardFailures.h"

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
    for (const GitRepository &repository : repositories)
        cleared = noteSnapshot(repository) || cleared;
    return cleared;
}

QString FastForwardFailures::reason(const QString &path) const
{
    const auto it = m_failures.constFind(path);
    return it == m_failures.cend() ? QString() : it->reason;
}
