#pragma once

#include <QHashFunctions>
#include <QString>

// One local branch as git lists it.
class GitBranch
{
public:
    GitBranch() = default;
    GitBranch(QString name, bool isCurrent)
        : m_name(std::move(name))
        , m_isCurrent(isCurrent)
    { }

    QString id() const { return m_name; }
    const QString &name() const { return m_name; }
    // HEAD is on this branch.
    bool isCurrent() const { return m_isCurrent; }
    // "main" or "master": the names treated as a repository's default branch.
    bool isDefault() const { return m_name == QLatin1String("main") || m_name == QLatin1String("master"); }

    friend bool operator==(const GitBranch &, const GitBranch &) = default;

private:
    QString m_name;
    bool m_isCurrent = false;
};

inline size_t qHash(const GitBranch &branch, size_t seed = 0)
{
    return qHashMulti(seed, branch.name(), branch.isCurrent());
}
