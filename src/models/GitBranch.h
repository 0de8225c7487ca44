#pragma once

#include <QHashFunctions>
#include <QString>

// One local branch as git lists it.
class GitBranch
{
public:
    GitBranch() = default;
    GitBranch(QString name, bool isCurrent, QString upstream = {}, bool isUpstreamGone = false)
        : m_name(std::move(name))
        , m_isCurrent(isCurrent)
        , m_upstream(std::move(upstream))
        , m_isUpstreamGone(isUpstreamGone)
    { }

    QString id() const { return m_name; }
    const QString &name() const { return m_name; }
    // HEAD is on this branch.
    bool isCurrent() const { return m_isCurrent; }
    // "main" or "master": the names treated as a repository's default branch.
    bool isDefault() const { return m_name == QLatin1String("main") || m_name == QLatin1String("master"); }
    // The configured upstream as git shortens it ("origin/topic"); empty when none is set.
    const QString &upstream() const { return m_upstream; }
    // An upstream is configured but no longer exists, as after its remote branch was deleted
    // and pruned: git says "the upstream is gone".
    bool isUpstreamGone() const { return m_isUpstreamGone; }
    void setUpstreamGone(bool gone) { m_isUpstreamGone = gone; }

    friend bool operator==(const GitBranch &, const GitBranch &) = default;

private:
    QString m_name;
    bool m_isCurrent = false;
    QString m_upstream;
    bool m_isUpstreamGone = false;
};

inline size_t qHash(const GitBranch &branch, size_t seed = 0)
{
    return qHashMulti(seed, branch.name(), branch.isCurrent(), branch.upstream(), branch.isUpstreamGone());
}
